/*
 * Records which files in an output folder a run made, and judges by that record whether a later
 * run may replace them. ReadListing and WriteListing turn the list file into a Listing and back,
 * and Stranger compares one name on disk with its entry. Strangers has to be asked before Clear,
 * which removes files without comparing them. Clear leaves a list marked unfinished, and List
 * replaces it with one that has no mark once the run is over.
 */
#include "tools/sandbox/OutputFolder.h"

#include <map>
#include <sstream>

#include "editor/SaveCopies.h"
#include "tools/sandbox/FileAccess.h"

namespace sandbox {

namespace {

namespace fs = std::filesystem;

// ReadListing compares the first line with this exactly, so changing the text makes every list
// written before count as foreign.
constexpr const char* kHeader =
    "# The Tessal sandbox's outputs in this folder, as its last run left them. A later run";
// Skipped when read, as it starts with '#'.
constexpr const char* kHeaderRest =
    "# replaces these files only while they are so, and touches nothing else of their names.";
constexpr const char* kUnfinished = "unfinished";  // a run is writing the folder

// A file or folder as a run left it.
struct Entry {
    bool folder = false;
    uint64_t size = 0;
    int64_t time = 0;  // of its last change, in the file clock's ticks
    bool operator==(const Entry&) const = default;
};

// With `ours` false the entries are empty and mean nothing. With no list at all it stays true, so
// a new folder can be used.
struct Listing {
    bool ours = true;  // no list, or the sandbox's own
    bool unfinished = false;
    std::map<std::string, Entry> entries;
};

// Gives nothing for a missing path, a link, or anything that is neither a regular file nor a
// folder. Links are looked at themselves, not followed.
std::optional<Entry> EntryOf(const fs::path& path) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (error) return std::nullopt;
    // A folder's size and time stay 0, as they are not recorded; Stranger asks only whether it is
    // empty.
    if (fs::is_directory(status)) return Entry{true, 0, 0};
    if (!fs::is_regular_file(status)) return std::nullopt;
    Entry entry;
    entry.size = fs::file_size(path, error);
    entry.time = fs::last_write_time(path, error).time_since_epoch().count();
    if (error) return std::nullopt;
    return entry;
}

// The list is read only when it is a plain file of the sandbox's: a link, a FIFO or anything
// else there is no list of its, and its open never waits.
Listing ReadListing(const fs::path& file) {
    Listing listing;
    std::error_code error;
    fs::file_status status = fs::symlink_status(file, error);
    if (status.type() == fs::file_type::not_found) return listing;
    if (!fs::is_regular_file(status)) return {false, false, {}};
    FileReader reader(file);
    std::string text;
    if (reader.kind() != SaveFileContent::Kind::File || !reader.ReadAll(text)) {
        return {false, false, {}};
    }
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return {false, false, {}};
    // One line that cannot be read rejects the whole list, so that no file is judged by half of
    // it.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line == kUnfinished) {
            listing.unfinished = true;
            continue;
        }
        std::istringstream words(line);
        std::string kind, name;
        Entry entry;
        words >> kind;
        if (kind == "folder") {
            entry.folder = true;
        } else if (kind != "file" || !(words >> entry.size >> entry.time)) {
            return {false, false, {}};
        }
        words >> std::ws;
        // The name is the rest of the line, so it may contain spaces.
        std::getline(words, name);
        if (name.empty()) return {false, false, {}};
        listing.entries[name] = entry;
    }
    return listing;
}

std::optional<std::string> WriteListing(const fs::path& file, const Listing& listing) {
    // Opening cuts the old list to nothing, so `listing` has to hold everything that should
    // remain.
    OutputFile written(file);
    std::ostream& out = written.stream();
    out << kHeader << '\n' << kHeaderRest << '\n';
    if (listing.unfinished) out << kUnfinished << '\n';
    for (const auto& [name, entry] : listing.entries) {
        if (entry.folder) {
            out << "folder " << name << '\n';
        } else {
            out << "file " << entry.size << ' ' << entry.time << ' ' << name << '\n';
        }
    }
    // Close comes first, because only then is it known whether the buffered lines reached the
    // file.
    if (written.Close()) return std::nullopt;
    std::string why = written.problem().empty() ? "" : " (" + written.problem() + ")";
    return "cannot write " + file.string() + ", the list of the run's outputs" + why;
}

// Why what stands at `path` is not what the sandbox left there; nothing when it is.
std::optional<std::string> Stranger(const fs::path& path, const Listing& listing) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    // Entries are kept by bare file name, without the folder.
    auto listed = listing.entries.find(path.filename().string());
    bool known = listed != listing.entries.end();
    // A run stopped half-way never listed what it made, which no one can tell from a stranger's.
    auto unknown = [&](const char* made) {
        return listing.unfinished ? std::string(
                                        "no finished run of the sandbox listed (a run "
                                        "into this folder was stopped before it listed "
                                        "its files)")
                                  : std::string("no run of the sandbox ") + made;
    };
    switch (status.type()) {
        // A listed file that has since been deleted is no obstacle.
        case fs::file_type::not_found: return std::nullopt;
        case fs::file_type::regular: {
            std::optional<Entry> entry = EntryOf(path);
            // Size and time must both match: a file listed with 108 bytes and rewritten with 108
            // others is still refused if its time differs.
            if (known && entry && *entry == listed->second) return std::nullopt;
            std::string file =
                "a file of " + std::to_string(entry ? entry->size : 0) + " bytes that ";
            if (known) return file + "has changed since the sandbox wrote it";
            return file + unknown("wrote");
        }
        case fs::file_type::directory:
            // Tested before the list, so a folder the sandbox left is refused too once something
            // is in it; Clear could not remove it then.
            if (!fs::is_empty(path, error)) return std::string("a folder with files in it");
            if (known && listed->second.folder) return std::nullopt;
            return "a folder that " + unknown("left");
        case fs::file_type::symlink: return std::string("a link, which the sandbox never makes");
        case fs::file_type::fifo: return std::string("a FIFO, which the sandbox never makes");
        default: return std::string("neither a file nor a folder");
    }
}

}  // namespace

OutputFolder::OutputFolder(fs::path folder, std::vector<std::string> names, std::string copiesOf)
    : folder_(std::move(folder)), names_(std::move(names)), copiesOf_(std::move(copiesOf)) {}

// Looks at the folder on each call, so copies made during a run appear in List though Clear did
// not see them.
std::vector<std::string> OutputFolder::Names() const {
    std::vector<std::string> names = names_;
    if (copiesOf_.empty()) return names;
    std::string save = (folder_ / copiesOf_).string();
    std::vector<uint32_t> numbers;
    editor::save::ListNumbered(save.c_str(), numbers);
    char path[platform::kMaxPathSize];
    for (uint32_t number : numbers) {
        if (editor::save::CopyPath(save.c_str(), number, path)) {
            names.push_back(fs::path(path).filename().string());
        }
    }
    // Added whether or not the record exists. A name with nothing behind it does no harm: Stranger
    // accepts it, EntryOf gives no entry and removing it is no error.
    if (editor::save::RecordPath(save.c_str(), path)) {
        names.push_back(fs::path(path).filename().string());
    }
    return names;
}

bool OutputFolder::LeftUnfinished() const {
    return ReadListing(folder_ / kOutputListName).unfinished;
}

std::vector<std::string> OutputFolder::Strangers(const std::set<std::string>& spared) const {
    std::vector<std::string> found;
    Listing listing = ReadListing(folder_ / kOutputListName);
    if (!listing.ours) {
        found.push_back(std::string(kOutputListName) +
                        ", which is not the sandbox's list of its outputs");
        // Without a list that can be believed every other name would be reported as well, so this
        // one line stands for all.
        return found;
    }
    for (const std::string& name : Names()) {
        if (spared.count(name)) continue;
        if (std::optional<std::string> why = Stranger(folder_ / name, listing)) {
            found.push_back(name + ", " + *why);
        }
    }
    return found;
}

std::optional<std::string> OutputFolder::Clear(const std::set<std::string>& kept) {
    Listing listing;
    listing.unfinished = true;
    for (const std::string& name : kept) {
        // Kept files go into the new list as they are now; without an entry the next run would
        // take them for strangers.
        if (std::optional<Entry> entry = EntryOf(folder_ / name)) listing.entries[name] = *entry;
    }
    // Written before the first removal, so a run stopped at any later point leaves the mark
    // behind. If it cannot be written, none of the run's other files has been touched.
    if (std::optional<std::string> failure = WriteListing(folder_ / kOutputListName, listing)) {
        return failure;
    }
    for (const std::string& name : Names()) {
        if (kept.count(name)) continue;
        std::error_code error;
        fs::remove(folder_ / name, error);  // a folder only when it is empty
        if (error) return "cannot remove " + (folder_ / name).string() + ": " + error.message();
    }
    return std::nullopt;
}

// `unfinished` stays false here, and writing the list without it is what ends the run's mark.
// Spared files get no entry, so a later run has to spare them again or be refused.
std::optional<std::string> OutputFolder::List(const std::set<std::string>& spared) const {
    Listing listing;
    for (const std::string& name : Names()) {
        if (spared.count(name)) continue;
        // Names with nothing there, or with something other than a file or folder, are left out.
        if (std::optional<Entry> entry = EntryOf(folder_ / name)) listing.entries[name] = *entry;
    }
    return WriteListing(folder_ / kOutputListName, listing);
}

}  // namespace sandbox
