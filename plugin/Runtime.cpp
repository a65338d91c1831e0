// The pieces of the C++ runtime that the DLL's code calls, made here so that the static
// runtime's own, which throw, stay out of the DLL: with them would come the exception machinery,
// the unwinder and the default terminate handler's demangler, most of the library's size. The
// plug-in throws and catches nothing, so where the runtime would throw (memory exhausted, a
// container past its size limit), the process ends here at once, as an exception that nothing
// catches would end it. A call of any other of the runtime's throwing helpers links the
// runtime's set of them beside this one, and the link fails: add it here.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    std::abort();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace std {
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_bad_array_new_length() { std::abort(); }
}  // namespace std
