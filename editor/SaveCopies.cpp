#include "editor/SaveCopies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace editor::save {

namespace {

using platform::FileIdentity;
using platform::FileSystem;

// The record's first line, which no other file begins with by chance.
constexpr char kRecordHeader[] = "Tessal kept copies 1\n";
// A record holds a few short lines; a larger file at its name is none.
constexpr size_t kRecordMaxBytes = 1024;
constexpr size_t kRecordMaxEntries = 16;
// Numbers tried for the next copy before a save gives up keeping one: each one passed by is
// taken by something that is no kept copy.
constexpr int kNumbersTried = 100;

// FNV-1a: tells a changed copy from the one kept (the bytes themselves are compared wherever a
// layout could be let go).
uint64_t Hash(const uint8_t* bytes, size_t size) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// A kept copy as the record writes it down.
struct Entry {
    uint32_t number = 0;
    uint64_t size = 0;
    uint64_t hash = 0;
    FileIdentity identity;
};

// A regular file read whole where it stands (no link followed), with the file it is.
struct FileSeen {
    FileIdentity identity;
    std::vector<uint8_t> bytes;

    bool Holds(const uint8_t* other, uint64_t size) const {
        return bytes.size() == size && std::equal(bytes.begin(), bytes.end(), other);
    }
};

// False when nothing readable of at most `limit` bytes stands at `path` as a regular file.
bool ReadHere(const char* path, uint64_t limit, FileSeen& seen) {
    FileSystem& files = platform::Files();
    FileSystem::Handle file = files.OpenHere(path);
    if (!file) return false;
    uint64_t size = 0;
    bool read = files.Identify(file, seen.identity) && files.Size(file, size) && size <= limit;
    if (read) {
        seen.bytes.resize(static_cast<size_t>(size));
        read = files.Read(file, seen.bytes.data(), seen.bytes.size()) == size;
    }
    files.Close(file);
    return read;
}

bool Matches(const FileSeen& seen, const Entry& entry) {
    return seen.identity == entry.identity && seen.bytes.size() == entry.size &&
           Hash(seen.bytes.data(), seen.bytes.size()) == entry.hash;
}

// Removes the kept copy when it still stands as it was kept: that very file, unchanged.
void RemoveIfStanding(const char* target, const Entry& entry) {
    platform::PathRoom path;
    if (!CopyPath(target, entry.number, path.text())) return;
    FileSystem& files = platform::Files();
    FileSystem::Handle file = files.OpenHere(path.c_str());
    if (!file) return;
    FileIdentity identity;
    uint64_t size = 0;
    uint8_t bytes[kCopyMaxBytes];
    bool same = files.Identify(file, identity) && identity == entry.identity &&
                files.Size(file, size) && size == entry.size &&
                files.Read(file, bytes, static_cast<size_t>(size)) == size &&
                Hash(bytes, static_cast<size_t>(size)) == entry.hash;
    if (same) {
        files.RemoveOpened(file, path.c_str());
    } else {
        files.Close(file);
    }
}

// The record's text, one line a copy, oldest first: "<number> <size> <hash> <volume>
// <file number>", the last three in hexadecimal.
void AppendHex(std::vector<char>& text, uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) text.push_back(kDigits[(value >> shift) & 15]);
}
void AppendDecimal(std::vector<char>& text, uint64_t value) {
    char digits[24];
    int length =
        std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    text.insert(text.end(), digits, digits + length);
}
std::vector<char> RecordText(const std::vector<Entry>& entries) {
    std::vector<char> text(kRecordHeader, kRecordHeader + sizeof kRecordHeader - 1);
    for (const Entry& entry : entries) {
        AppendDecimal(text, entry.number);
        text.push_back(' ');
        AppendDecimal(text, entry.size);
        for (uint64_t value : {entry.hash, entry.identity.volume, entry.identity.index}) {
            text.push_back(' ');
            AppendHex(text, value);
        }
        text.push_back('\n');
    }
    return text;
}

// Fields of a record's line, read strictly: what this file writes and nothing else.
bool Decimal(std::string_view field, uint64_t limit, uint64_t& value) {
    if (field.empty() || field.size() > 19 || (field[0] == '0' && field.size() > 1)) return false;
    value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= limit;
}
bool Hex(std::string_view field, uint64_t& value) {
    if (field.size() != 16) return false;
    value = 0;
    for (char c : field) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}

bool ParseEntry(std::string_view line, Entry& entry) {
    std::string_view fields[5];
    for (std::string_view& field : fields) {
        size_t end = std::min(line.find(' '), line.size());
        field = std::string_view(line.data(), end);
        line.remove_prefix(std::min(end + 1, line.size()));
    }
    return line.empty() && ParseCopyNumber(fields[0], entry.number) &&
           Decimal(fields[1], kCopyMaxBytes, entry.size) && Hex(fields[2], entry.hash) &&
           Hex(fields[3], entry.identity.volume) && Hex(fields[4], entry.identity.index);
}

bool ParseRecord(const std::vector<uint8_t>& bytes, std::vector<Entry>& entries) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text.starts_with(kRecordHeader)) return false;
    text.remove_prefix(sizeof kRecordHeader - 1);
    while (!text.empty()) {
        size_t end = text.find('\n');
        Entry entry;
        if (end == std::string_view::npos ||
            !ParseEntry(std::string_view(text.data(), end), entry) ||
            entries.size() == kRecordMaxEntries ||
            std::any_of(entries.begin(), entries.end(),
                        [&](const Entry& e) { return e.number == entry.number; })) {
            return false;
        }
        entries.push_back(entry);
        text.remove_prefix(end + 1);
    }
    return true;
}

// A kept copy that stands as it was kept, with its bytes.
struct Standing {
    Entry entry;
    FileSeen seen;
};

// What a save finds beside the file it replaces: the record, the copies standing as kept, and
// the file itself.
struct Survey {
    bool recordUsable = false;  // no record yet, or one of ours
    std::vector<Entry> recorded;
    std::vector<Standing> copies;  // oldest first
    bool replacedThere = false;
    bool replacedHeld = false;  // read whole: a regular file of at most kCopyMaxBytes
    FileSeen replaced;

    explicit Survey(const char* target) {
        FileSystem& files = platform::Files();
        platform::PathRoom record;
        if (RecordPath(target, record.text())) {
            FileSeen seen;
            recordUsable = ReadHere(record.c_str(), kRecordMaxBytes, seen)
                               ? ParseRecord(seen.bytes, recorded)
                               : !files.Exists(record.c_str());
        }
        if (!recordUsable) recorded.clear();
        for (const Entry& entry : recorded) {
            platform::PathRoom path;
            Standing copy{entry, {}};
            if (CopyPath(target, entry.number, path.text()) &&
                ReadHere(path.c_str(), kCopyMaxBytes, copy.seen) && Matches(copy.seen, entry)) {
                copies.push_back(std::move(copy));
            }
        }
        replacedHeld = ReadHere(target, kCopyMaxBytes, replaced);
        replacedThere = replacedHeld || files.Exists(target);
    }

    bool HeldByCopy(const uint8_t* bytes, uint64_t size) const {
        return std::any_of(copies.begin(), copies.end(),
                           [&](const Standing& copy) { return copy.seen.Holds(bytes, size); });
    }

    // The number after the record's newest that nothing stands at yet; 0 when none is found.
    uint32_t NextNumber(const char* target) const {
        uint32_t number = recorded.empty() ? 0 : recorded.back().number;
        platform::PathRoom path;
        for (int tried = 0; tried < kNumbersTried; ++tried) {
            number = number >= kLastCopyNumber ? 1 : number + 1;
            if (!CopyPath(target, number, path.text())) return 0;
            if (!platform::Files().Exists(path.c_str())) return number;
        }
        return 0;
    }
};

// The plan for new content (`bytes` holds it when `size` fits a copy), and the record after it;
// `mayKeep` false plans without a copy of the replaced file.
CopyPlan PlanFor(const char* target, const Survey& survey, const uint8_t* bytes, uint64_t size,
                 bool mayKeep, std::vector<Entry>& after) {
    CopyPlan plan;
    after.clear();
    for (const Standing& copy : survey.copies) {
        if (copy.seen.Holds(bytes, size)) {
            plan.taken.push_back(copy.entry.number);
        } else {
            after.push_back(copy.entry);
        }
    }
    const FileSeen& replaced = survey.replaced;
    bool worthACopy =
        survey.replacedThere &&
        !(survey.replacedHeld && (replaced.Holds(bytes, size) ||
                                  survey.HeldByCopy(replaced.bytes.data(), replaced.bytes.size())));
    if (worthACopy && mayKeep && survey.recordUsable && survey.replacedHeld) {
        plan.keptAs = survey.NextNumber(target);
    }
    plan.replacedLost = worthACopy && plan.keptAs == 0;
    if (plan.keptAs) {
        after.push_back({plan.keptAs, replaced.bytes.size(),
                         Hash(replaced.bytes.data(), replaced.bytes.size()), replaced.identity});
    }
    size_t excess = after.size() > kKeptCopies ? after.size() - kKeptCopies : 0;
    for (size_t i = 0; i < excess; ++i) plan.older.push_back(after[i].number);
    after.erase(after.begin(), after.begin() + static_cast<ptrdiff_t>(excess));
    return plan;
}

bool WriteRecord(const char* target, const std::vector<Entry>& entries) {
    platform::PathRoom path;
    if (!RecordPath(target, path.text())) return false;
    std::vector<char> text = RecordText(entries);
    platform::Replacement replacement;
    return replacement.BeginHere(path.c_str()) && replacement.Write(text.data(), text.size()) &&
           replacement.Finish() && replacement.Commit();
}

// The numbers of whatever stands at a copy's name in a listing of the save file's folder.
class NumberedNames final : public platform::EntryVisitor {
public:
    explicit NumberedNames(std::string_view name, std::vector<uint32_t>& numbers)
        : name_(name), numbers_(numbers) {}

    void Visit(const platform::FolderEntry& entry) override {
        std::string_view name(entry.name);
        uint32_t number = 0;
        if (name.size() > name_.size() + 1 && name[name_.size()] == '.' &&
            ParseCopyNumber(
                std::string_view(name.data() + name_.size() + 1, name.size() - name_.size() - 1),
                number)) {
            numbers_.push_back(number);
        }
    }

private:
    std::string_view name_;
    std::vector<uint32_t>& numbers_;
};

}  // namespace

bool CopyPath(const char* savePath, uint32_t number, platform::PathText& path) {
    int length = std::snprintf(path, sizeof path, "%s.%u", savePath, number);
    return number >= 1 && number <= kLastCopyNumber && length > 0 &&
           static_cast<size_t>(length) < sizeof path;
}

bool RecordPath(const char* savePath, platform::PathText& path) {
    int length = std::snprintf(path, sizeof path, "%s.copies", savePath);
    return length > 0 && static_cast<size_t>(length) < sizeof path;
}

bool ParseCopyNumber(std::string_view text, uint32_t& number) {
    if (text.empty() || text.size() > 9 || text[0] == '0') return false;
    number = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') return false;
        number = number * 10 + static_cast<uint32_t>(digit - '0');
    }
    return true;
}

bool ListCopies(const char* savePath, std::vector<uint32_t>& numbers) {
    Survey survey(savePath);
    numbers.clear();
    for (const Standing& copy : survey.copies) numbers.push_back(copy.entry.number);
    return survey.recordUsable;
}

bool ListNumbered(const char* savePath, std::vector<uint32_t>& numbers) {
    const char* name = savePath;
    for (const char* at = savePath; *at; ++at) {
        if (std::strchr(platform::kFolderSeparators, *at)) name = at + 1;
    }
    platform::PathRoom room;
    platform::PathText& folder = room.text();
    std::strcpy(folder, ".");
    size_t folderLength = static_cast<size_t>(name - savePath);
    if (folderLength >= sizeof folder) return false;
    if (folderLength > 0) {
        std::memcpy(folder, savePath, folderLength);
        folder[folderLength] = '\0';
    }
    numbers.clear();
    NumberedNames visitor(name, numbers);
    bool listed = platform::Files().ListFolder(folder, name, visitor);
    std::sort(numbers.begin(), numbers.end());
    return listed;
}

bool SaveWriter::Begin(const char* path) { return replacement_.Begin(path); }

bool SaveWriter::Write(const void* bytes, size_t size) {
    if (size_ < kCopyMaxBytes && size > 0) {
        size_t held = static_cast<size_t>(std::min<uint64_t>(size, kCopyMaxBytes - size_));
        std::memcpy(head_ + size_, bytes, held);
    }
    size_ += size;
    return replacement_.Write(bytes, size);
}

bool SaveWriter::Finish() { return replacement_.Finish(); }

CopyPlan SaveWriter::Plan() const {
    Survey survey(Target());
    std::vector<Entry> after;
    return PlanFor(Target(), survey, head_, size_, true, after);
}

// The record is written before any copy goes, so that it never names a copy that is gone.
SaveOutcome SaveWriter::Commit(CopyPlan* done) {
    const char* target = Target();
    Survey survey(target);
    std::vector<Entry> after;
    CopyPlan plan = PlanFor(target, survey, head_, size_, true, after);
    platform::PathRoom keepAs;
    bool kept = plan.keptAs && CopyPath(target, plan.keptAs, keepAs.text()) &&
                replacement_.CommitKeeping(keepAs.c_str());
    bool recorded = true;
    if (kept) {
        recorded = WriteRecord(target, after);
        // Unrecorded, the copy would never go again: it goes now.
        if (!recorded) RemoveIfStanding(target, after.back());
    } else {
        if (!replacement_.Commit()) return SaveOutcome::Failed;
        plan = PlanFor(target, survey, head_, size_, false, after);
        recorded = after.size() == survey.recorded.size() || WriteRecord(target, after);
    }
    if (!recorded) {
        bool worthACopy = plan.keptAs || plan.replacedLost;
        plan = {0, worthACopy, {}, {}};
    }
    for (const Standing& copy : survey.copies) {
        uint32_t number = copy.entry.number;
        if (std::count(plan.taken.begin(), plan.taken.end(), number) ||
            std::count(plan.older.begin(), plan.older.end(), number)) {
            RemoveIfStanding(target, copy.entry);
        }
    }
    if (done) *done = plan;
    return plan.replacedLost ? SaveOutcome::SavedWithoutCopy : SaveOutcome::Saved;
}

SaveOutcome SaveKeepingCopies(const char* path, const void* bytes, size_t size) {
    SaveWriter writer;
    if (!writer.Begin(path)) return SaveOutcome::Failed;
    writer.Write(bytes, size);
    if (!writer.Finish()) return SaveOutcome::Failed;
    return writer.Commit();
}

}  // namespace editor::save
