#pragma once
// The host's natives: looked up by hash, each call checked against its contract (argument count
// and kinds) and recorded with its decoded arguments and what the host wrote back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/HostAbi.h"
#include "bridge/NativeCallContext.h"

namespace host {

// One letter per argument word of a native's contract.
enum class ArgKind : char {
    Int = 'i',
    Unsigned = 'u',  // model hashes
    Float = 'f',
    Bool = 'b',
    Text = 's',
    OutInt = 'I',
    OutFloat = 'F',
    InOutInt = 'H',  // address of the caller's handle slot, read and maybe written
};

struct NativeArg {
    ArgKind kind;
    NativeWord word;
    std::string text;  // Text only
    int32_t inValue;   // InOutInt only: the slot's value before the call
};

// A value the host wrote back: through an out-parameter (argIndex >= 0) or as the result (-1).
struct NativeWrite {
    int argIndex;
    ArgKind kind;  // OutInt, OutFloat, Int or Bool
    uint32_t bits;
};

struct NativeCallRecord {
    uint64_t frame;
    // The native's name, kept for the life of the process (see KeptName): recording a call copies
    // no name, and a record outlives the host that made it.
    std::string_view name;
    bool handled;  // false: the host lacks the native and the caller skipped it
    std::vector<NativeArg> args;
    std::vector<NativeWrite> writes;
    std::vector<std::string> violations;  // breaches of the contract
};

// What a handler sees of one call. What it writes back also goes into the call's record, if
// the host keeps one (`record` is null while it records nothing).
class NativeArgs {
public:
    NativeArgs(NativeCallContext& context, NativeCallRecord* record)
        : context_(context), record_(record) {}

    int32_t Int(int index) const { return native_word::ToInt(Word(index)); }
    uint32_t Unsigned(int index) const { return static_cast<uint32_t>(Word(index)); }
    float Float(int index) const { return native_word::ToFloat(Word(index)); }
    bool Bool(int index) const { return native_word::ToBool(Word(index)); }
    const char* Text(int index) const;
    int32_t InOut(int index) const;  // the caller's slot behind an InOutInt argument

    void WriteInt(int index, int32_t value) {  // OutInt and InOutInt
        *native_word::ToPointer<int32_t>(Word(index)) = value;
        Wrote({index, ArgKind::OutInt, static_cast<uint32_t>(value)});
    }
    void WriteFloat(int index, float value) {
        *native_word::ToPointer<float>(Word(index)) = value;
        Wrote({index, ArgKind::OutFloat, __builtin_bit_cast(uint32_t, value)});
    }
    void ReturnInt(int32_t value) {
        *context_.resultPtr = native_word::FromInt(value);
        Wrote({-1, ArgKind::Int, static_cast<uint32_t>(value)});
    }
    // Like the host: sets only the lowest byte of the first word.
    void ReturnBool(bool value) {
        reinterpret_cast<uint8_t*>(context_.resultPtr)[0] = value ? 1 : 0;
        Wrote({-1, ArgKind::Bool, value ? 1u : 0u});
    }

private:
    NativeWord Word(int index) const { return context_.argPtr[index]; }
    void Wrote(const NativeWrite& write) {
        if (record_) Record(write);
    }
    void Record(const NativeWrite& write);
    NativeCallContext& context_;
    NativeCallRecord* record_;
};

// A native's handler in this host: any callable of the call's arguments that holds no more than
// two pointers' worth of plain captures (`this`, references), kept inline. Every call the
// plug-in makes runs one, so it is called straight through one function pointer, without
// std::function's test for emptiness and its second indirection.
class NativeFunction {
public:
    NativeFunction() = default;
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, NativeFunction> &&
             std::is_invocable_v<std::decay_t<F>&, NativeArgs&>)
        NativeFunction(F&& function) {  // implicit, as std::function converts
        using Held = std::decay_t<F>;
        static_assert(sizeof(Held) <= sizeof(held_) && alignof(Held) <= alignof(void*),
                      "a native's handler captures at most two pointers");
        static_assert(std::is_trivially_copyable_v<Held> && std::is_trivially_destructible_v<Held>,
                      "a native's handler captures only pointers, references and plain values");
        ::new (static_cast<void*>(held_)) Held(std::forward<F>(function));
        call_ = [](void* held, NativeArgs& args) { (*static_cast<Held*>(held))(args); };
    }
    explicit operator bool() const { return call_ != nullptr; }
    void operator()(NativeArgs& args) const { call_(const_cast<unsigned char*>(held_), args); }

private:
    void (*call_)(void* held, NativeArgs& args) = nullptr;
    alignas(void*) unsigned char held_[2 * sizeof(void*)] = {};
};

class NativeRegistry {
public:
    static constexpr size_t kCapacity = 96;

    // Names are hashed with the host's string hash; `signature` holds one ArgKind letter per word.
    // A native added again replaces the earlier one.
    void Add(const char* name, const char* signature, NativeFunction function);
    // The host lacks this native from now on: its lookup gives 0.
    void Remove(const char* name);
    bool Has(const char* name) const;
    // From now on `handler`, a handler of the host's own form, serves the native, which keeps
    // its contract. While nothing records, the lookup hands the handler itself out, so the host
    // adds nothing to a call; while recording, each call is checked and recorded like any other
    // (without the values the handler writes). False when the host has no such native.
    bool Serve(const char* name, NativeHandler handler);
    // The natives the host has, in the order they were first added.
    std::vector<std::string> Names() const;

    NativeHandler Lookup(uint32_t nativeHash);
    // A call through the native's trampoline: checked, and recorded while recording.
    void Dispatch(int index, NativeCallContext* context);
    // A call the host neither checks nor records, carried out as it comes.
    void Carry(int index, NativeCallContext* context) {
        const Entry& entry = entries_[index];
        NativeArgs args(*context, nullptr);
        if (entry.handler) {
            entry.handler(context);
        } else {
            entry.function(args);
        }
    }

    // What the host does with each call besides carrying it out. While `recording`, it checks
    // the call against its contract and keeps a record of it in `calls`. While not, it checks
    // the call only while `checking`: a host whose calls are checked elsewhere (the plays a
    // generator makes, which the sandbox plays recorded; a benchmark of the host's own cost)
    // takes them as they come. A call that breaks the contract is not carried out.
    bool recording = true;
    bool checking = true;
    uint64_t frame = 0;
    std::vector<NativeCallRecord> calls;
    // Lets every record in `calls` go, keeping the records themselves, with their lists' room
    // and their arguments, for the calls to come: a host that records every call and lets the
    // records go each frame then allocates nothing and builds no list while its frames make the
    // same calls.
    void ClearCalls();
    // Every breach of a contract seen so far, as "NAME: what".
    std::vector<std::string> violations;

private:
    struct Entry {
        std::string_view name;  // kept for the life of the process
        uint32_t hash = 0;
        std::string signature;
        NativeFunction function;
        bool present = true;
        NativeHandler handler = nullptr;  // when set, serves the native instead of `function`
        // The words of each kind the check and the record look at, one bit per word of the
        // signature.
        uint32_t booleans = 0, pointers = 0, floats = 0, texts = 0, slots = 0;
        uint32_t wordCount = 0;  // the signature's length
    };
    // Where the native with this hash stands in entries_, or -1.
    int IndexOf(uint32_t hash) const;
    // False when the call breaks the native's contract; each breach goes into `violations` and
    // into the call's record, if there is one.
    bool Check(const Entry& entry, const NativeCallContext& context, NativeCallRecord* record);
    // Whether the call keeps the native's contract.
    static bool Kept(const Entry& entry, const NativeCallContext& context);
    // Tells each breach of the call one by one; true when there is none.
    bool ReportBreaches(const Entry& entry, const NativeCallContext& context,
                        NativeCallRecord* record);
    // Checks, records and carries out a call while the host records.
    void DispatchRecorded(const Entry& entry, NativeCallContext& context);
    // The record of the next call, a let-go one's if there is one.
    NativeCallRecord& NewRecord(const Entry& entry, bool handled);
    // The record of a call the caller skips, for a native the host lacks.
    void RecordSkipped(const Entry& entry);
    void Decode(const Entry& entry, const NativeCallContext& context, NativeCallRecord& record);
    void Run(const Entry& entry, NativeCallContext& context, NativeCallRecord* record);

    std::vector<Entry> entries_;
    // The records let go last (ClearCalls), taken in their order from `nextSpare_` on; those
    // before it were taken and are left empty.
    std::vector<NativeCallRecord> spareRecords_;
    size_t nextSpare_ = 0;
    // The entries by hash, open addressed: a table this much larger than the registry's capacity
    // finds a hash in its first slot or the next few.
    struct Slot {
        uint32_t hash;
        int32_t index;  // into entries_; -1: empty
    };
    static constexpr size_t kSlots = 256;
    static_assert(kSlots >= 2 * kCapacity && (kSlots & (kSlots - 1)) == 0);
    std::array<Slot, kSlots> slots_ = [] {
        std::array<Slot, kSlots> empty{};
        for (Slot& slot : empty) slot = {0, -1};
        return empty;
    }();
};

// The one copy of a name (a native's, a text key) that records and draw items name it by, made
// on first use and kept for the life of the process. Such names are few, so the copies are too.
std::string_view KeptName(std::string_view name);

// The host's string hash, shared by native names and thread names: 32-bit FNV-1a over the
// text's bytes, case-sensitive.
uint32_t HashString(const char* text);

}  // namespace host
