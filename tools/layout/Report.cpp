#include "tools/layout/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/layout/FloatText.h"
#include "tools/layout/Rotation.h"

namespace layout {

namespace {

using editor::PlacementRecord;
using editor::save::JudgedRecord;
using editor::save::Verdict;

constexpr double kDegreesPerRadian = 57.295779513082323;

std::string Joined(const float* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? ", " : "") + FloatText(values[i]);
    return text;
}

std::string Degrees(double radians) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", radians * kDegreesPerRadian);
    std::string degrees = text;
    degrees.erase(degrees.find_last_not_of('0') + 1);
    if (degrees.back() == '.') degrees.pop_back();
    return degrees == "-0" ? "0" : degrees;
}

// The verdict with what the record itself says about it.
std::string VerdictCell(const JudgedRecord& entry, const SaveReport& report) {
    std::string text = VerdictText(entry.verdict);
    if (entry.verdict == Verdict::BadModel) {
        text += " (" + std::to_string(entry.record.placement.modelIndex) + ")";
    } else if (entry.verdict == Verdict::Partial) {
        text += " (" + Counted(report.trailingBytes, "byte", "bytes") + ")";
    }
    return text;
}

// The editing angles of a rotation, or "-", and a note when they need one.
std::string AnglesCell(const float (&rotation)[4], std::string& note) {
    EditingAngles angles = RecoverAngles(rotation);
    switch (angles.status) {
        case EditingAngles::Status::NotUnit:
            if (std::isfinite(angles.length)) {
                char length[32];
                std::snprintf(length, sizeof length, "%.6g", angles.length);
                note = std::string("the quaternion is not unit length (|q| = ") + length +
                       "): no editing angles give it";
            }
            return "-";
        case EditingAngles::Status::GimbalLock:
            note = "gimbal lock (angleZ " + Degrees(angles.z) + "): only angleY " +
                   (angles.z > 0 ? "+" : "-") + " angleX is fixed; shown with angleX 0";
            break;
        case EditingAngles::Status::Recovered: break;
    }
    return Degrees(angles.x) + ", " + Degrees(angles.y) + ", " + Degrees(angles.z);
}

// Text columns padded to their widest cell; a row may carry a note printed under it.
class Table {
public:
    void Add(std::vector<std::string> cells, std::string note = {}) {
        widths_.resize(std::max(widths_.size(), cells.size()));
        for (size_t i = 0; i < cells.size(); ++i) {
            widths_[i] = std::max(widths_[i], cells[i].size());
        }
        rows_.push_back({std::move(cells), std::move(note)});
    }
    void Print(std::ostream& out) const {
        for (const Row& row : rows_) {
            std::string line;
            for (size_t i = 0; i < row.cells.size(); ++i) {
                std::string cell = row.cells[i];
                if (i + 1 < row.cells.size()) cell.resize(widths_[i], ' ');
                line += (i > 0 ? "  " : "") + cell;
            }
            out << line << "\n";
            if (!row.note.empty()) out << "      note: " << row.note << "\n";
        }
    }

private:
    struct Row {
        std::vector<std::string> cells;
        std::string note;
    };
    std::vector<Row> rows_;
    std::vector<size_t> widths_;
};

std::string Index(size_t index, const JudgedRecord& entry) {
    return entry.verdict == Verdict::Partial ? "-" : std::to_string(index);
}

// "LOAD builds 2 props from 3 records: 1 bad model index."
void PrintSummary(const SaveReport& report, std::ostream& out) {
    std::map<Verdict, size_t> left;
    for (const JudgedRecord& entry : report.judged) {
        if (entry.verdict != Verdict::Taken && entry.verdict != Verdict::Partial) {
            ++left[entry.verdict];
        }
    }
    out << "LOAD builds " << Counted(report.taken, "prop", "props") << " from "
        << Counted(report.records, "record", "records");
    std::string reasons;
    auto add = [&](std::string reason) { reasons += (reasons.empty() ? ": " : ", ") + reason; };
    if (left.count(Verdict::BadModel)) {
        add(Counted(left[Verdict::BadModel], "bad model index", "bad model indices"));
    }
    if (left.count(Verdict::NonFinite)) {
        add(Counted(left[Verdict::NonFinite], "record with a non-finite number",
                    "records with a non-finite number"));
    }
    if (left.count(Verdict::PastLimit)) {
        add(Counted(left[Verdict::PastLimit], "record", "records") + " past the " +
            std::to_string(editor::kTableRows) + "th prop");
    }
    if (report.trailingBytes > 0) {
        add(Counted(report.trailingBytes, "byte", "bytes") + " of a partial record");
    }
    out << reasons << ".\n";
}

}  // namespace

std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

SaveReport Inspect(const Bytes& bytes) {
    SaveReport report;
    report.judged = editor::save::JudgeFile(bytes.data(), bytes.size());
    report.records = bytes.size() / editor::save::kRecordBytes;
    report.trailingBytes = bytes.size() % editor::save::kRecordBytes;
    report.taken = editor::save::TakenCount(report.judged);
    return report;
}

TakenBox TakenBoxOf(const std::vector<JudgedRecord>& judged) {
    TakenBox box;
    bool any = false;
    for (const JudgedRecord& entry : judged) {
        if (entry.verdict != Verdict::Taken) continue;
        for (int axis = 0; axis < 2; ++axis) {
            float value = entry.record.transform.position[axis];
            box.low[axis] = any ? std::min(box.low[axis], value) : value;
            box.high[axis] = any ? std::max(box.high[axis], value) : value;
        }
        any = true;
    }
    return box;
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

void PrintTable(const std::string& name, const SaveReport& report, std::ostream& out) {
    out << name << ": " << Counted(report.records, "record", "records") << "\n";
    Table table;
    table.Add({"#", "model", "hash", "room", "position x, y, z", "rotation x, y, z, w",
               "angles X, Y, Z (deg)", "LOAD"});
    for (size_t index = 0; index < report.judged.size(); ++index) {
        const JudgedRecord& entry = report.judged[index];
        if (entry.verdict == Verdict::Partial) {
            table.Add({"-", "", "", "", "", "", "", VerdictCell(entry, report)});
            continue;
        }
        const PlacementRecord& record = entry.record;
        int32_t model = record.placement.modelIndex;
        std::string note;
        std::string angles = AnglesCell(record.transform.rotation, note);
        table.Add({Index(index, entry), std::to_string(model),
                   editor::InCatalogue(model) ? HexWord(editor::kModelCatalogue[model]) : "-",
                   std::to_string(record.placement.roomKey), Joined(record.transform.position, 3),
                   Joined(record.transform.rotation, 4), angles, VerdictCell(entry, report)},
                  note);
    }
    table.Print(out);
    PrintSummary(report, out);
}

void PrintVerdicts(const std::string& name, const SaveReport& report, std::ostream& out) {
    out << name << ": " << Counted(report.records, "record", "records") << "\n";
    Table table;
    for (size_t index = 0; index < report.judged.size(); ++index) {
        const JudgedRecord& entry = report.judged[index];
        if (entry.verdict != Verdict::Taken) {
            table.Add({"  " + Index(index, entry), VerdictCell(entry, report)});
        }
    }
    table.Print(out);
    PrintSummary(report, out);
}

int CheckStatus(const SaveReport& report) {
    return static_cast<size_t>(report.taken) == report.judged.size() ? 0 : 1;
}

}  // namespace layout
