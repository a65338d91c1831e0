#pragma once
// The host's natives: looked up by hash, each call checked against its contract (argument count
// and kinds) and recorded with its decoded arguments and what the host wrote back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
    // `spareWrites`: emptied write lists with room, of which the record's first write takes one
    // (NativeRegistry::ClearCalls).
    NativeArgs(NativeCallContext& context, NativeCallRecord* record,
               std::vector<std::vector<NativeWrite>>* spareWrites = nullptr)
        : context_(context), record_(record), spareWrites_(spareWrites) {}

    int32_t Int(int index) const { return native_word::ToInt(Word(index)); }
    uint32_t Unsigned(int index) const { return static_cast<uint32_t>(Word(index)); }
    float Float(int index) const { return native_word::ToFloat(Word(index)); }
    bool Bool(int index) const { return native_word::ToBool(Word(index)); }
    const char* Text(int index) const;
    int32_t InOut(int index) const;  // the caller's slot behind an InOutInt argument

    void WriteInt(int index, int32_t value);  // OutInt and InOutInt
    void WriteFloat(int index, float value);
    void ReturnInt(int32_t value);
    // Like the host: sets only the lowest byte of the first word.
    void ReturnBool(bool value);

private:
    NativeWord Word(int index) const { return context_.argPtr[index]; }
    void Wrote(const NativeWrite& write) {
        if (record_) Record(write);
    }
    void Record(const NativeWrite& write);
    NativeCallContext& context_;
    NativeCallRecord* record_;
    std::vector<std::vector<NativeWrite>>* spareWrites_;
};

using NativeFunction = std::function<void(NativeArgs&)>;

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
    void Dispatch(int index, NativeCallContext* context);

    bool recording = true;
    uint64_t frame = 0;
    std::vector<NativeCallRecord> calls;
    // Lets every record in `calls` go, keeping the room of their lists for the records to come:
    // a host that records every call and lets the records go each frame then allocates nothing
    // for their arguments and writes once the first frames are over.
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
        // The words of each kind the check looks at, one bit per word of the signature.
        uint32_t booleans = 0, pointers = 0, floats = 0;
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
    // The record of a call the caller skips, for a native the host lacks.
    void RecordSkipped(const Entry& entry);
    void Decode(const Entry& entry, const NativeCallContext& context, NativeCallRecord& record);
    void Run(const Entry& entry, NativeCallContext& context, NativeCallRecord* record);

    std::vector<Entry> entries_;
    // Emptied lists of let-go records, with their room (ClearCalls).
    std::vector<std::vector<NativeArg>> spareArgs_;
    std::vector<std::vector<NativeWrite>> spareWrites_;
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
