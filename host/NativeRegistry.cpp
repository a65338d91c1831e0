#include "host/NativeRegistry.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace host {

uint32_t HashString(const char* text) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        hash = (hash ^ *p) * 16777619u;
    }
    return hash;
}

namespace {

NativeRegistry* g_dispatchTarget = nullptr;

// Handlers are plain functions of the call record, so each native gets a trampoline of its own
// that knows its index.
template <int Index>
void HOST_CDECL Trampoline(NativeCallContext* context) {
    g_dispatchTarget->Dispatch(Index, context);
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

}  // namespace

const char* NativeArgs::Text(int index) const {
    return native_word::ToPointer<const char>(Word(index));
}

int32_t NativeArgs::InOut(int index) const { return *native_word::ToPointer<int32_t>(Word(index)); }

void NativeArgs::WriteInt(int index, int32_t value) {
    *native_word::ToPointer<int32_t>(Word(index)) = value;
    record_.writes.push_back({index, ArgKind::OutInt, static_cast<uint32_t>(value)});
}

void NativeArgs::WriteFloat(int index, float value) {
    *native_word::ToPointer<float>(Word(index)) = value;
    record_.writes.push_back({index, ArgKind::OutFloat, __builtin_bit_cast(uint32_t, value)});
}

void NativeArgs::ReturnInt(int32_t value) {
    *context_.resultPtr = native_word::FromInt(value);
    record_.writes.push_back({-1, ArgKind::Int, static_cast<uint32_t>(value)});
}

void NativeArgs::ReturnBool(bool value) {
    reinterpret_cast<uint8_t*>(context_.resultPtr)[0] = value ? 1 : 0;
    record_.writes.push_back({-1, ArgKind::Bool, value ? 1u : 0u});
}

void NativeRegistry::Add(const char* name, const char* signature, NativeFunction function) {
    Entry entry{name, HashString(name), signature, std::move(function), true, nullptr};
    for (Entry& existing : entries_) {
        if (existing.hash == entry.hash) {
            existing = std::move(entry);
            return;
        }
    }
    if (entries_.size() == kCapacity) {
        violations.push_back(entry.name + ": no trampoline left to register it");
        return;
    }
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
        if (entry.present) names.push_back(entry.name);
    }
    return names;
}

int NativeRegistry::IndexOf(uint32_t hash) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].hash == hash) return static_cast<int>(i);
    }
    return -1;
}

NativeHandler NativeRegistry::Lookup(uint32_t nativeHash) {
    int index = IndexOf(nativeHash);
    if (index < 0) return nullptr;
    const Entry& entry = entries_[index];
    if (!entry.present) {
        // The caller skips it; the record shows that it asked.
        if (recording) calls.push_back({frame, entry.name, false, {}, {}, {}});
        return nullptr;
    }
    if (entry.handler && !recording) return entry.handler;
    g_dispatchTarget = this;
    return kTrampolines[index];
}

void NativeRegistry::Check(const Entry& entry, const NativeCallContext& context,
                           NativeCallRecord& record) {
    auto breach = [&](std::string what) {
        violations.push_back(entry.name + ": " + what);
        record.violations.push_back(std::move(what));
    };
    if (context.argPtr != context.argWords || context.resultPtr != context.argWords) {
        breach("record pointers do not point at its argument words");
    }
    if (context.dataCount != 0) breach("data count is not 0");
    if (context.argCount != entry.signature.size()) {
        breach("takes " + std::to_string(entry.signature.size()) + " words, got " +
               std::to_string(context.argCount));
        return;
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
}

void NativeRegistry::Dispatch(int index, NativeCallContext* context) {
    const Entry& entry = entries_[index];
    NativeCallRecord record{frame, recording ? entry.name : std::string(), true, {}, {}, {}};
    Check(entry, *context, record);
    // Decoded only for the record: a host that does not record skips the copies.
    bool wellFormed = context->argCount == entry.signature.size();
    if (recording && wellFormed) {
        for (size_t i = 0; i < entry.signature.size(); ++i) {
            auto kind = static_cast<ArgKind>(entry.signature[i]);
            NativeWord word = context->argWords[i];
            NativeArg arg{kind, word, {}, 0};
            if (kind == ArgKind::Text && word) arg.text = native_word::ToPointer<const char>(word);
            if (kind == ArgKind::InOutInt && word)
                arg.inValue = *native_word::ToPointer<int32_t>(word);
            record.args.push_back(std::move(arg));
        }
    }
    // A call that breaks its contract is not carried out; the record says why.
    if (record.violations.empty()) {
        NativeArgs args(*context, record);
        if (entry.handler) {
            entry.handler(context);
        } else {
            entry.function(args);
        }
    }
    if (recording) calls.push_back(std::move(record));
}

}  // namespace host
