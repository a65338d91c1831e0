// A Windows console program's arguments and console text as UTF-8.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/Console.h"

// The C runtime's own reading of the command line, as UTF-16: the rules by which it makes main's
// arguments (quotes, backslashes) are the same, only the code page is gone.
struct CrtStartInfo {
    int newMode;
};
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                                      int expandWildcards, CrtStartInfo* info);

namespace platform {

namespace {

std::string ToUtf8(const wchar_t* wide) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string text(static_cast<size_t>(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    return text;
}

// How many bytes of `text` end in a whole UTF-8 sequence: a sequence cut at the end waits for
// the rest of it.
size_t WholeSequences(const std::string& text) {
    size_t end = text.size();
    for (size_t back = 1; back <= 3 && back <= end; ++back) {
        auto byte = static_cast<unsigned char>(text[end - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? end - back : end;
    }
    return end;
}

// What a stream writes, shown on a console as UTF-16. Held until the stream flushes (std::cerr
// flushes after every output, std::cout at its end or when it is asked to) or much has come.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}
    ~ConsoleBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        held_ += traits_type::to_char_type(c);
        return held_.size() < kHeldBytes || Show() ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        held_.append(text, static_cast<size_t>(count));
        return held_.size() < kHeldBytes || Show() ? count : 0;
    }
    int sync() override { return Show() ? 0 : -1; }

private:
    static constexpr size_t kHeldBytes = 1 << 16;

    bool Show() {
        size_t whole = WholeSequences(held_);
        if (whole == 0) return true;
        // Bytes that are no UTF-8 are shown as U+FFFD.
        int units =
            MultiByteToWideChar(CP_UTF8, 0, held_.data(), static_cast<int>(whole), nullptr, 0);
        std::wstring wide(static_cast<size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, held_.data(), static_cast<int>(whole), wide.data(), units);
        held_.erase(0, whole);
        for (size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            DWORD asked = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
            if (!WriteConsoleW(console_, wide.data() + done, asked, &written, nullptr) ||
                written == 0) {
                return false;
            }
            done += written;
        }
        return true;
    }

    HANDLE console_;
    std::string held_;
};

// Puts a console buffer under `stream` while `handle` is a console, and takes it away again.
class ConsoleStream {
public:
    ConsoleStream(std::ostream& stream, DWORD handle) : stream_(stream) {
        HANDLE console = GetStdHandle(handle);
        DWORD mode = 0;
        if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return;
        stream_.flush();
        buffer_ = std::make_unique<ConsoleBuffer>(console);
        previous_ = stream_.rdbuf(buffer_.get());
    }
    ~ConsoleStream() {
        if (!buffer_) return;
        stream_.flush();
        stream_.rdbuf(previous_);
    }
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

private:
    std::ostream& stream_;
    std::unique_ptr<ConsoleBuffer> buffer_;
    std::streambuf* previous_ = nullptr;
};

}  // namespace

struct Utf8Console::System {
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
    ConsoleStream out{std::cout, STD_OUTPUT_HANDLE};
    ConsoleStream err{std::cerr, STD_ERROR_HANDLE};
};

Utf8Console::Utf8Console(int argc, char** argv)
    : system_(std::make_unique<System>()), argc_(argc), argv_(argv) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    CrtStartInfo info{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) != 0 || !wide || count < 1) return;
    for (int index = 0; index < count; ++index) system_->arguments.push_back(ToUtf8(wide[index]));
    for (const std::string& argument : system_->arguments) {
        system_->pointers.push_back(argument.c_str());
    }
    system_->pointers.push_back(nullptr);
    argc_ = count;
    argv_ = system_->pointers.data();
}

Utf8Console::~Utf8Console() = default;

}  // namespace platform
