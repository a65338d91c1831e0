#include "host/NativeRegistry.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace host {

uint32_t HashString(const char* text) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        hash = (hash ^ *p) * 16777619u;
    }
    return hash;
}

std::string_view KeptName(std::string_view name) {
    static std::mutex mutex;
    // Never freed, so no record outlives the copy it names, not even in a static's destructor.
    static auto* names = new std::set<std::string, std::less<>>;
    std::lock_guard<std::mutex> lock(mutex);
    auto kept = names->find(name);
    if (kept == names->end()) kept = names->emplace(name).first;
    return *kept;
}

namespace {

NativeRegistry* g_dispatchTarget = nullptr;

// Handlers are plain functions of the call record, so each native gets a trampoline of its own
// that knows its index. A call that the host neither checks nor records is carried out right
// there; the others go through Dispatch.
template <int Index>
void HOST_CDECL Trampoline(NativeCallContext* context) {
    NativeRegistry* target = g_dispatchTarget;
    if (target->recording || target->checking) {
        target->Dispatch(Index, context);
    } else {
        target->Carry(Index, context);
    }
}

template <int... Indices>
constexpr std::array<NativeHandler, sizeof...(Indices)> MakeTrampolines(
    std::integer_sequence<int, Indices...>) {
    return {&Trampoline<Indices>...};
}

constexpr auto kTrampolines =
    MakeTrampolines(std::make_integer_sequence<int, static_cast<int>(NativeRegistry::kCapacity)>());

bool IsOut(ArgKind kind) {
    return kind == ArgKind::OutInt || kind == ArgKind::OutFloat || kind == ArgKind::InOutInt;
}

// One bit per word of the signature whose kind passes the test.
template <typename Test>
uint32_t WordsWhere(const std::string& signature, Test test) {
    uint32_t words = 0;
    for (size_t i = 0; i < signature.size() && i < 32; ++i) {
        if (test(static_cast<ArgKind>(signature[i]))) words |= 1u << i;
    }
    return words;
}

// All ones in the exponent: an infinity or not a number.
bool NonFinite(NativeWord word) {
    return (static_cast<uint32_t>(word) & 0x7F800000u) == 0x7F800000u;
}

// Whether any of the call's words in `words` (one bit each) is `bad`.
template <typename Bad>
bool AnyWord(uint32_t words, const NativeCallContext& context, Bad bad) {
    for (; words != 0; words &= words - 1) {
        if (bad(context.argWords[__builtin_ctz(words)])) return true;
    }
    return false;
}

}  // namespace

const char* NativeArgs::Text(int index) const {
    return native_word::ToPointer<const char>(Word(index));
}

int32_t NativeArgs::InOut(int index) const { return *native_word::ToPointer<int32_t>(Word(index)); }

// Out of line: a host that records nothing pays for the test alone.
void NativeArgs::Record(const NativeWrite& write) { record_->writes.push_back(write); }

void NativeRegistry::Add(const char* name, const char* signature, NativeFunction function) {
    Entry entry;
    entry.name = KeptName(name);
    entry.hash = HashString(name);
    entry.signature = signature;
    entry.function = std::move(function);
    entry.wordCount = static_cast<uint32_t>(entry.signature.size());
    entry.booleans =
        WordsWhere(entry.signature, [](ArgKind kind) { return kind == ArgKind::Bool; });
    entry.pointers = WordsWhere(entry.signature,
                                [](ArgKind kind) { return kind == ArgKind::Text || IsOut(kind); });
    entry.floats = WordsWhere(entry.signature, [](ArgKind kind) { return kind == ArgKind::Float; });
    entry.texts = WordsWhere(entry.signature, [](ArgKind kind) { return kind == ArgKind::Text; });
    entry.slots =
        WordsWhere(entry.signature, [](ArgKind kind) { return kind == ArgKind::InOutInt; });
    int existing = IndexOf(entry.hash);
    if (existing >= 0) {
        entries_[existing] = std::move(entry);
        return;
    }
    if (entries_.size() == kCapacity) {
        violations.push_back(std::string(entry.name) + ": no trampoline left to register it");
        return;
    }
    size_t slot = entry.hash & (kSlots - 1);
    while (slots_[slot].index >= 0) slot = (slot + 1) & (kSlots - 1);
    slots_[slot] = {entry.hash, static_cast<int32_t>(entries_.size())};
    entries_.push_back(std::move(entry));
}

void NativeRegistry::Remove(const char* name) {
    for (Entry& entry : entries_) {
        if (entry.name == name) entry.present = false;
    }
}

bool NativeRegistry::Has(const char* name) const {
    int index = IndexOf(HashString(name));
    return index >= 0 && entries_[index].present;
}

bool NativeRegistry::Serve(const char* name, NativeHandler handler) {
    int index = IndexOf(HashString(name));
    if (index < 0) return false;
    entries_[index].handler = handler;
    return true;
}

std::vector<std::string> NativeRegistry::Names() const {
    std::vector<std::string> names;
    for (const Entry& entry : entries_) {
        if (entry.present) names.emplace_back(entry.name);
    }
    return names;
}

void NativeRegistry::ClearCalls() {
    // These records become the spares, whole; the spares not taken since go. The next frame
    // mostly makes the same calls in the same order, so each record goes back to its native,
    // with room for its arguments as they were.
    spareRecords_.clear();
    spareRecords_.swap(calls);
    nextSpare_ = 0;
}

int NativeRegistry::IndexOf(uint32_t hash) const {
    // The table always has empty slots, so every search ends at the hash or at one of them.
    for (size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
        if (slots_[slot].index < 0 || slots_[slot].hash == hash) return slots_[slot].index;
    }
}

// A let-go record keeps its lists with their room, and its arguments' texts theirs: Decode sizes
// the arguments and writes each, and only what the call writes goes into the writes.
// NewRecord and Decode are built into DispatchRecorded, their one caller but for a skipped call:
// a function of their own would cost every recorded call two more entries and exits.
[[gnu::always_inline]] inline NativeCallRecord& NativeRegistry::NewRecord(const Entry& entry,
                                                                          bool handled) {
    NativeCallRecord& record = nextSpare_ < spareRecords_.size()
                                   ? calls.emplace_back(std::move(spareRecords_[nextSpare_++]))
                                   : calls.emplace_back();
    record.frame = frame;
    record.name = entry.name;
    record.handled = handled;
    record.writes.clear();
    record.violations.clear();
    return record;
}

// Out of the lookup's way: the floor of every native call, which it would otherwise slow down.
__attribute__((noinline)) void NativeRegistry::RecordSkipped(const Entry& entry) {
    // The caller skips it; the record shows that it asked.
    NewRecord(entry, false).args.clear();
}

NativeHandler NativeRegistry::Lookup(uint32_t nativeHash) {
    int index = IndexOf(nativeHash);
    if (index < 0) return nullptr;
    const Entry& entry = entries_[index];
    if (!entry.present) {
        if (recording) RecordSkipped(entry);
        return nullptr;
    }
    if (entry.handler && !recording) return entry.handler;
    g_dispatchTarget = this;
    return kTrampolines[index];
}

// Every call is checked, so a kept one is told from its word masks: only the words of a kind
// that can break the contract are looked at, each with one test. Only a call that breaks it goes
// through the breaches one by one.
inline bool NativeRegistry::Kept(const Entry& entry, const NativeCallContext& context) {
    bool framed = context.argPtr == context.argWords && context.resultPtr == context.argWords &&
                  context.dataCount == 0 && context.argCount == entry.wordCount &&
                  context.argCount <= NativeCallContext::kMaxArgs;
    return framed && !AnyWord(entry.booleans, context, [](NativeWord word) { return word > 1; }) &&
           !AnyWord(entry.pointers, context, [](NativeWord word) { return word == 0; }) &&
           !AnyWord(entry.floats, context, NonFinite);
}

// Inline, with the breaches out of line: every call that keeps its contract pays for Kept alone.
inline bool NativeRegistry::Check(const Entry& entry, const NativeCallContext& context,
                                  NativeCallRecord* record) {
    return Kept(entry, context) || ReportBreaches(entry, context, record);
}

__attribute__((noinline)) bool NativeRegistry::ReportBreaches(const Entry& entry,
                                                              const NativeCallContext& context,
                                                              NativeCallRecord* record) {
    bool kept = true;
    auto breach = [&](std::string what) {
        kept = false;
        violations.push_back(std::string(entry.name) + ": " + what);
        if (record) record->violations.push_back(std::move(what));
    };
    if (context.argPtr != context.argWords || context.resultPtr != context.argWords) {
        breach("record pointers do not point at its argument words");
    }
    if (context.dataCount != 0) breach("data count is not 0");
    if (context.argCount != entry.signature.size()) {
        breach("takes " + std::to_string(entry.signature.size()) + " words, got " +
               std::to_string(context.argCount));
        return false;
    }
    for (size_t i = 0; i < entry.signature.size(); ++i) {
        auto kind = static_cast<ArgKind>(entry.signature[i]);
        NativeWord word = context.argWords[i];
        const char* fault = nullptr;
        if (kind == ArgKind::Bool && word != 0 && word != 1) fault = " is no boolean";
        if ((kind == ArgKind::Text || IsOut(kind)) && word == 0) fault = " is null";
        if (kind == ArgKind::Float && !std::isfinite(native_word::ToFloat(word))) {
            fault = " is not a finite float";
        }
        if (fault) breach("word " + std::to_string(i) + fault);
    }
    return kept;
}

// The words of a call that fits its signature, decoded for the record before the call runs (so
// a handle slot shows what it held before).
[[gnu::always_inline]] inline void NativeRegistry::Decode(const Entry& entry,
                                                          const NativeCallContext& context,
                                                          NativeCallRecord& record) {
    // Read into locals first: a store of a kind, a char, could alias any of them.
    const uint32_t count = entry.wordCount;
    const char* kinds = entry.signature.data();
    const NativeWord* words = context.argWords;
    record.args.resize(count);
    NativeArg* args = record.args.data();
    for (uint32_t i = 0; i < count; ++i) {
        args[i].kind = static_cast<ArgKind>(kinds[i]);
        args[i].word = words[i];
        args[i].text.clear();
        args[i].inValue = 0;
    }
    for (uint32_t words = entry.texts; words != 0; words &= words - 1) {
        NativeArg& arg = args[__builtin_ctz(words)];
        if (arg.word) arg.text = native_word::ToPointer<const char>(arg.word);
    }
    for (uint32_t words = entry.slots; words != 0; words &= words - 1) {
        NativeArg& arg = args[__builtin_ctz(words)];
        if (arg.word) arg.inValue = *native_word::ToPointer<int32_t>(arg.word);
    }
}

void NativeRegistry::Run(const Entry& entry, NativeCallContext& context, NativeCallRecord* record) {
    if (entry.handler) {
        entry.handler(&context);
        return;
    }
    NativeArgs args(context, record);
    entry.function(args);
}

// A call that breaks its contract is not carried out; while recording, its record says why.
void NativeRegistry::Dispatch(int index, NativeCallContext* context) {
    const Entry& entry = entries_[index];
    if (recording) {
        DispatchRecorded(entry, *context);
    } else if (!checking || Check(entry, *context, nullptr)) {
        Run(entry, *context, nullptr);
    }
}

// Apart from Dispatch, so that a call while nothing records does not pay for what this needs.
__attribute__((noinline)) void NativeRegistry::DispatchRecorded(const Entry& entry,
                                                                NativeCallContext& context) {
    // Made where it stays: no handler makes a native call of its own, so nothing moves the
    // record while the call fills it.
    NativeCallRecord& record = NewRecord(entry, true);
    bool kept = Check(entry, context, &record);
    if (context.argCount == entry.wordCount && entry.wordCount <= NativeCallContext::kMaxArgs) {
        Decode(entry, context, record);
    } else {
        record.args.clear();
    }
    if (kept) Run(entry, context, &record);
}

}  // namespace host
