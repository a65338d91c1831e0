/*
 * Walks a save record by record and turns LOAD's verdicts into prop lists, printed tables, counts
 * and an exit status. Scan is the loop the readers and printers share: it updates the caller's
 * tally before handing over each entry, so a visitor can read counts that include the entry in
 * hand. The readers stop it once no further prop can be taken, the printers once the output stream
 * fails. Rows pass through a Table, whose destructor writes the remainder, so it must end before
 * the summary is printed.
 */
#include "tools/layout/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/layout/FloatText.h"
#include "tools/layout/Rotation.h"

namespace layout {

std::string Joined(const float* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? ", " : "") + FloatText(values[i]);
    return text;
}

std::string Degrees(double radians) {
    constexpr double kDegreesPerRadian = 57.295779513082323;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", radians * kDegreesPerRadian);
    std::string degrees = text;
    // The decimal point stops the stripping, so zeros of the whole part stay: "100.00" becomes
    // "100." and then "100", while "-12.50" becomes "-12.5".
    degrees.erase(degrees.find_last_not_of('0') + 1);
    if (degrees.back() == '.') degrees.pop_back();
    // A tiny negative angle such as -0.001 degrees rounds to "-0.00" and is stripped to "-0"; the
    // sign is dropped.
    return degrees == "-0" ? "0" : degrees;
}

namespace {

using editor::PlacementRecord;
using editor::save::JudgedRecord;
using editor::save::Verdict;

// The verdict with what the record itself says about it.
std::string VerdictCell(const JudgedRecord& entry, const SaveTally& tally) {
    std::string text = VerdictText(entry.verdict);
    if (entry.verdict == Verdict::BadModel) {
        text += " (" + std::to_string(entry.record.placement.modelIndex) + ")";
    } else if (entry.verdict == Verdict::Partial) {
        // The byte count comes from the tally, as a Partial entry carries only an empty record.
        text += " (" + Counted(tally.trailingBytes, "byte", "bytes") + ")";
    }
    return text;
}

// The editing angles of a rotation, or "-", and a note when they need one.
std::string AnglesCell(const float (&rotation)[4], std::string& note) {
    EditingAngles angles = RecoverAngles(rotation);
    switch (angles.status) {
        case EditingAngles::Status::NotUnit:
            // Squares of floats cannot overflow the double sum, so a non-finite length means a
            // non-finite component. Such a row gets "-" without a note about length.
            if (std::isfinite(angles.length)) {
                char length[32];
                std::snprintf(length, sizeof length, "%.6g", angles.length);
                note = std::string("the quaternion is not unit length (|q| = ") + length +
                       "): no editing angles give it";
            }
            return "-";
        case EditingAngles::Status::GimbalLock:
            // At angleZ +90 only the sum is fixed: angleY 30 with angleX 20 is shown as angleY 50,
            // angleX 0. At -90 the difference is fixed and the same pair is shown as angleY 10.
            note = "gimbal lock (angleZ " + Degrees(angles.z) + "): only angleY " +
                   (angles.z > 0 ? "+" : "-") + " angleX is fixed; shown with angleX 0";
            break;
        case EditingAngles::Status::Recovered: break;
    }
    return Degrees(angles.x) + ", " + Degrees(angles.y) + ", " + Degrees(angles.z);
}

// Text columns padded to their widest cell; a row may carry a note printed under it. The rows go
// out a block at a time, so that a table of any length costs one block: a column is as wide as
// its widest cell so far, which for every save SAVE writes (at most 100 rows) is the widest cell.
class Table {
public:
    explicit Table(std::ostream& out) : out_(out) {}
    // Writes the rows of the last, unfilled block. A copy would write them a second time, hence
    // the deleted copy operations.
    ~Table() { Print(); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void Add(std::vector<std::string> cells, std::string note = {}) {
        widths_.resize(std::max(widths_.size(), cells.size()));
        for (size_t i = 0; i < cells.size(); ++i) {
            // Widths only grow and outlast a printed block, so later blocks never get narrower
            // columns than earlier ones.
            widths_[i] = std::max(widths_[i], cells[i].size());
        }
        rows_.push_back({std::move(cells), std::move(note)});
        if (rows_.size() == kBlockRows) Print();
    }
    // Whether standard output still takes what is printed: a table nobody can read ends early.
    bool good() const { return static_cast<bool>(out_); }

    void Print() {
        std::string text;
        for (const Row& row : rows_) {
            for (size_t i = 0; i < row.cells.size(); ++i) {
                if (i > 0) text += "  ";
                text += row.cells[i];
                // The last cell is left unpadded to avoid trailing spaces. Add has already widened
                // the column to at least this cell, which keeps the unsigned subtraction from
                // wrapping.
                if (i + 1 < row.cells.size()) text.append(widths_[i] - row.cells[i].size(), ' ');
            }
            text += "\n";
            if (!row.note.empty()) text += "      note: " + row.note + "\n";
        }
        out_ << text;
        rows_.clear();
    }

private:
    static constexpr size_t kBlockRows = 1024;
    struct Row {
        std::vector<std::string> cells;
        std::string note;
    };
    std::ostream& out_;
    std::vector<Row> rows_;
    std::vector<size_t> widths_;
};

std::string Index(uint64_t index, const JudgedRecord& entry) {
    return entry.verdict == Verdict::Partial ? "-" : std::to_string(index);
}

// "LOAD builds 2 props from 3 records: 1 bad model index."
void PrintSummary(const SaveTally& tally, std::ostream& out) {
    out << "LOAD builds " << Counted(tally.taken, "prop", "props") << " from "
        << Counted(tally.records, "record", "records");
    std::string reasons;
    // The first reason follows a colon and later ones a comma: "LOAD builds 1 prop from 2 records:
    // 1 bad model index, 5 bytes of a partial record." With no reasons the sentence ends after the
    // record count.
    auto add = [&](std::string reason) { reasons += (reasons.empty() ? ": " : ", ") + reason; };
    if (tally.badModel > 0) add(Counted(tally.badModel, "bad model index", "bad model indices"));
    if (tally.nonFinite > 0) {
        add(Counted(tally.nonFinite, "record with a non-finite number",
                    "records with a non-finite number"));
    }
    if (tally.pastLimit > 0) {
        add(Counted(tally.pastLimit, "record", "records") + " past the " +
            std::to_string(editor::kTableRows) + "th prop");
    }
    if (tally.trailingBytes > 0) {
        add(Counted(tally.trailingBytes, "byte", "bytes") + " of a partial record");
    }
    out << reasons << ".\n";
}

// One row of `show`.
void AddRecordRow(Table& table, uint64_t index, const JudgedRecord& entry, const SaveTally& tally) {
    if (entry.verdict == Verdict::Partial) {
        // The empty cells keep the verdict in the eighth column, under the LOAD heading.
        table.Add({"-", "", "", "", "", "", "", VerdictCell(entry, tally)});
        return;
    }
    const PlacementRecord& record = entry.record;
    int32_t model = record.placement.modelIndex;
    std::string note;
    // Computed before the call to Add, because it also fills `note` and the order in which a
    // call's arguments are evaluated is not fixed.
    std::string angles = AnglesCell(record.transform.rotation, note);
    table.Add({Index(index, entry), std::to_string(model),
               editor::InCatalogue(model) ? HexWord(editor::kModelCatalogue[model]) : "-",
               RoomText(record.placement.roomKey), Joined(record.transform.position, 3),
               Joined(record.transform.rotation, 4), angles, VerdictCell(entry, tally)},
              note);
}

}  // namespace

std::string RoomText(int32_t key) { return std::to_string(key); }

std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool Scan(SaveReader& save, SaveTally& tally, const VisitEntry& visit) {
    tally = {};
    // Both totals are set before the first visit, so they describe the whole save even when the
    // visitor stops early; the verdict counts cover only the entries reached.
    tally.records = save.records();
    tally.trailingBytes = save.trailingBytes();
    JudgedRecord entry{};
    for (uint64_t index = 0; save.Next(entry.record); ++index) {
        // Judged against the props taken before this record; the record itself is counted
        // afterwards.
        entry.verdict = editor::save::Judge(entry.record, tally.taken);
        switch (entry.verdict) {
            case Verdict::Taken: ++tally.taken; break;
            case Verdict::BadModel: ++tally.badModel; break;
            case Verdict::NonFinite: ++tally.nonFinite; break;
            case Verdict::PastLimit: ++tally.pastLimit; break;
            case Verdict::Partial: break;
        }
        // A stop asked for by the visitor counts as success and skips the Partial entry.
        if (!visit(index, entry)) return true;
    }
    // Next returns false both at the end and on a read error; this tells them apart, so a Partial
    // entry is reported only for a save read to its end.
    if (save.failed()) return false;
    if (tally.trailingBytes > 0) visit(tally.records, {PlacementRecord{}, Verdict::Partial});
    return true;
}

bool ReadProps(SaveReader& save, std::vector<Prop>& props) {
    props.clear();
    SaveTally tally;
    return Scan(save, tally, [&](uint64_t index, const editor::save::JudgedRecord& entry) {
        // The index counts skipped records too: if record 0 has a bad model, the first prop is
        // stored with index 1.
        if (entry.verdict == editor::save::Verdict::Taken) props.push_back({index, entry.record});
        return editor::save::TakesAnother(tally.taken);
    });
}

bool TakenRecords(SaveReader& save, SaveTally& tally, Records& taken) {
    taken.clear();
    // The visitor sees the tally Scan has just updated, so reading ends right after the record
    // that fills the last place.
    return Scan(save, tally, [&](uint64_t, const JudgedRecord& entry) {
        if (entry.verdict == Verdict::Taken) taken.push_back(entry.record);
        return editor::save::TakesAnother(tally.taken);
    });
}

std::string VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Taken: return "taken";
        case Verdict::BadModel: return "skipped: bad model index";
        case Verdict::NonFinite: return "skipped: non-finite number";
        case Verdict::PastLimit:
            return "not read: past the " + std::to_string(editor::kTableRows) + "th prop";
        case Verdict::Partial: return "not read: partial record";
    }
    return "?";
}

bool PrintTable(const std::string& name, SaveReader& save, SaveTally& tally, std::ostream& out) {
    out << name << ": " << Counted(save.records(), "record", "records") << "\n";
    bool read;
    {
        // The inner block ends the table's life before PrintSummary, so its remaining rows come
        // out above the summary.
        Table table(out);
        table.Add({"#", "model", "hash", "room", "position x, y, z", "rotation x, y, z, w",
                   "angles X, Y, Z (deg)", "LOAD"});
        read = Scan(save, tally, [&](uint64_t index, const JudgedRecord& entry) {
            AddRecordRow(table, index, entry, tally);
            return table.good();
        });
    }
    PrintSummary(tally, out);
    // False reports a failed read only. The summary is printed even then, with the counts reached
    // so far.
    return read;
}

bool PrintVerdicts(const std::string& name, SaveReader& save, SaveTally& tally, std::ostream& out) {
    out << name << ": " << Counted(save.records(), "record", "records") << "\n";
    bool read;
    {
        Table table(out);
        // The records past the 100th prop are every one after it: one row says it.
        uint64_t firstPast = 0;
        auto addPast = [&] {
            if (tally.pastLimit == 0) return;
            // With 250 records all fit to be taken and a limit of 100, firstPast is 100 and
            // pastLimit 150, so last is 249 and the label reads "100..249". A single record shows
            // just its index.
            uint64_t last = firstPast + tally.pastLimit - 1;
            std::string label = std::to_string(firstPast);
            std::string text = VerdictText(Verdict::PastLimit);
            if (last > firstPast) {
                label += ".." + std::to_string(last);
                text += " (" + Counted(tally.pastLimit, "record", "records") + ")";
            }
            table.Add({"  " + label, text});
        };
        read = Scan(save, tally, [&](uint64_t index, const JudgedRecord& entry) {
            if (entry.verdict == Verdict::PastLimit) {
                // Scan counts before it visits, so a count of 1 marks the first record past the
                // limit.
                if (tally.pastLimit == 1) firstPast = index;
            } else if (entry.verdict == Verdict::Partial) {
                // The row for the run goes in before the partial record's, which keeps file order.
                addPast();
                table.Add({"  -", VerdictCell(entry, tally)});
            } else if (entry.verdict != Verdict::Taken) {
                table.Add({"  " + std::to_string(index), VerdictCell(entry, tally)});
            }
            return table.good();
        });
        // When bytes trail, the row is left to the Partial entry above, so it is not added twice.
        if (tally.trailingBytes == 0) addPast();
    }
    PrintSummary(tally, out);
    return read;
}

int CheckStatus(const SaveTally& tally) {
    // A partial record counts as an entry: three records all taken plus 5 trailing bytes make 3
    // against 4, so the status is 1. An empty save gives 0 against 0 and status 0.
    return static_cast<uint64_t>(tally.taken) == tally.entries() ? 0 : 1;
}

}  // namespace layout
