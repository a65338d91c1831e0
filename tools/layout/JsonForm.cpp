/*
 * Converts placement records to the JSON form and back. Writing is piecemeal: JsonWriter appends
 * to the caller's string and remembers just whether a record has gone before, which decides the
 * separators and the closing bracket. Reading takes two stages: ParseJsonTree builds a tree with
 * line numbers, then FormReader walks it from the top and fills the records. The first check that
 * fails stores its line, field and message in the shared JsonProblem, and the false it returns
 * ends the walk.
 */
#include "tools/layout/JsonForm.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <span>

#include "tools/layout/FloatText.h"

namespace layout {

namespace {

using editor::PlacementRecord;
using Kind = JsonValue::Kind;

using Names = std::span<const char* const>;

constexpr const char* kDocumentFields[] = {"version", "records"};
constexpr const char* kRecordFields[] = {"model", "room", "position", "rotation"};
// The order is that of the float arrays: axes[i] names values[i] both in AppendVector and in
// ReadVector. Reordering a list would change which component a name in existing files stands for.
constexpr const char* kPositionAxes[] = {"x", "y", "z"};
constexpr const char* kRotationAxes[] = {"x", "y", "z", "w"};

// A float as a JSON value: a number, or a string for what no number can say.
std::string JsonFloat(float value) {
    // ParseDecimal serves as the test here and `number` is thrown away. Text it takes back may
    // stand bare; the rest, such as an infinity, is quoted and comes back through ParseSpecial in
    // ReadFloat.
    std::string text = FloatText(value);
    float number;
    return ParseDecimal(text, number) ? text : "\"" + text + "\"";
}

// Starts with a comma, so another member must already stand in the object; Add writes model and
// room first. `values` must hold at least as many floats as there are axes.
void AppendVector(std::string& out, const char* name, const float* values, Names axes) {
    out += ", \"";
    out += name;
    out += "\": {";
    for (size_t i = 0; i < axes.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\"";
        out += axes[i];
        out += "\": " + JsonFloat(values[i]);
    }
    out += "}";
}

// Checks of one JSON document against the form; the first fault found is the one reported.
class FormReader {
public:
    explicit FormReader(JsonProblem& problem) : problem_(problem) {}

    bool Read(const JsonValue& root, std::vector<PlacementRecord>& records) {
        if (!Expect(root, Kind::Object, "the document")) return false;
        // Unknown fields are looked for before missing ones, so a misspelt "recrods" is reported
        // under that name and not as a missing "records".
        if (!OnlyFields(root, "", kDocumentFields)) return false;
        const JsonValue* version = Required(root, "", "version");
        if (!version || !Expect(*version, Kind::Integer, "version")) return false;
        // Comparing texts is enough: the tree writes an Integer's text with std::to_string, and
        // 1.0 is a Decimal that Expect has already refused.
        if (version->text != std::to_string(kJsonVersion)) {
            return Fail(*version, "version",
                        "version " + version->text + " is not known; this tool reads version " +
                            std::to_string(kJsonVersion));
        }
        const JsonValue* list = Required(root, "", "records");
        if (!list || !Expect(*list, Kind::Array, "records")) return false;
        if (list->items.size() > static_cast<size_t>(editor::kTableRows)) {
            // The first record too many has index kTableRows, which exists because the size is
            // greater; its line is the one reported.
            return Fail(list->items[editor::kTableRows], "records",
                        std::to_string(list->items.size()) + " records; a save holds at most " +
                            std::to_string(editor::kTableRows) + " (LOAD never reads past the " +
                            std::to_string(editor::kTableRows) + "th prop)");
        }
        // Up to here a fault leaves the caller's records as they were. Later ones do not: a fault
        // in records[2] leaves the first two new records in the vector.
        records.clear();
        for (size_t index = 0; index < list->items.size(); ++index) {
            PlacementRecord record{};
            std::string field = "records[" + std::to_string(index) + "]";
            if (!ReadRecord(list->items[index], field, record)) return false;
            records.push_back(record);
        }
        return true;
    }

private:
    bool ReadRecord(const JsonValue& value, const std::string& field, PlacementRecord& record) {
        if (!Expect(value, Kind::Object, field)) return false;
        if (!OnlyFields(value, field, kRecordFields)) return false;
        const JsonValue* model = Required(value, field, "model");
        if (!model || !ReadInt32(*model, field + ".model", record.placement.modelIndex)) {
            return false;
        }
        // The number is already stored in the record at this point, but the record is dropped when
        // this fails, since Read adds it to the list only on success.
        if (!editor::InCatalogue(record.placement.modelIndex)) {
            return Fail(*model, field + ".model",
                        "model index " + model->text + " names no catalogue model (0 to " +
                            std::to_string(editor::kModelCount - 1) + ")");
        }
        const JsonValue* room = Required(value, field, "room");
        if (!room || !ReadInt32(*room, field + ".room", record.placement.roomKey)) return false;
        // The && stops at a faulty position, so a fault in the rotation cannot overwrite the
        // problem already stored.
        return ReadVector(value, field, "position", kPositionAxes, record.transform.position) &&
               ReadVector(value, field, "rotation", kRotationAxes, record.transform.rotation);
    }

    bool ReadVector(const JsonValue& record, const std::string& recordField, const char* name,
                    Names axes, float* values) {
        std::string field = recordField + "." + name;
        const JsonValue* vector = Required(record, recordField, name);
        if (!vector || !Expect(*vector, Kind::Object, field)) return false;
        if (!OnlyFields(*vector, field, axes)) return false;
        for (size_t i = 0; i < axes.size(); ++i) {
            const JsonValue* component = Required(*vector, field, axes[i]);
            if (!component || !ReadFloat(*component, field + "." + axes[i], values[i])) {
                return false;
            }
        }
        return true;
    }

    // Reads through 64 bits so that a number just out of range is still understood: 2147483648
    // parses and then fails the upper limit. One past int64_t makes from_chars report an error,
    // and one past 64 unsigned bits arrives as a Decimal, which Expect refuses.
    bool ReadInt32(const JsonValue& value, const std::string& field, int32_t& out) {
        if (!Expect(value, Kind::Integer, field)) return false;
        int64_t number = 0;
        const char* end = value.text.data() + value.text.size();
        std::from_chars_result read = std::from_chars(value.text.data(), end, number);
        if (read.ec != std::errc() || read.ptr != end ||
            number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max()) {
            return Fail(value, field, value.text + " does not fit a 32-bit signed integer");
        }
        out = static_cast<int32_t>(number);
        return true;
    }

    // Integers are welcome too, so 10 may stand for 10.0. A String goes to ParseSpecial, and the
    // remaining kinds fall through to the last message.
    bool ReadFloat(const JsonValue& value, const std::string& field, float& out) {
        if (value.kind == Kind::Integer || value.kind == Kind::Decimal) {
            if (ParseDecimal(value.text, out)) return true;
            return Fail(value, field,
                        Excerpt(value.text) +
                            " is no finite single-precision float (too large, or so "
                            "small it would read as zero)");
        }
        if (value.kind == Kind::String) {
            if (ParseSpecial(value.text, out)) return true;
            return Fail(value, field,
                        "\"" + Excerpt(value.text) +
                            "\" is no float: write a number, or \"inf\", \"-inf\", \"nan\" or "
                            "\"0x\" and eight hex digits of the bits");
        }
        return Fail(value, field, std::string("expected a number, found ") + KindName(value.kind));
    }

    // Kinds must match exactly: 3.0 is a Decimal and does not pass where an Integer is expected.
    bool Expect(const JsonValue& value, Kind kind, const std::string& field) {
        if (value.kind == kind) return true;
        return Fail(value, field,
                    std::string("expected ") + KindName(kind) + ", found " + KindName(value.kind));
    }

    // Null means the problem is already set, so callers just return false. A missing field has no
    // line of its own, hence the line of the object that lacks it.
    const JsonValue* Required(const JsonValue& object, const std::string& field, const char* key) {
        if (const JsonValue* member = object.Member(key)) return member;
        Fail(object, field.empty() ? key : field + "." + key, "missing");
        return nullptr;
    }

    // A field the form does not know is most likely a misspelt one.
    bool OnlyFields(const JsonValue& object, const std::string& field, Names allowed) {
        for (const auto& [name, value] : object.members) {
            bool known = false;
            for (const char* key : allowed) known = known || name == key;
            if (!known) {
                // The name comes from the file and may be long or hold control characters, so it
                // is shortened and escaped before it goes into a message.
                std::string shown = Excerpt(name);
                return Fail(value, field.empty() ? shown : field + "." + shown,
                            "no such field in version " + std::to_string(kJsonVersion));
            }
        }
        return true;
    }

    // Returns false so that a check can report and leave in one statement.
    bool Fail(const JsonValue& at, const std::string& field, std::string message) {
        problem_ = {at.line, field, std::move(message)};
        return false;
    }

    JsonProblem& problem_;
};

}  // namespace

// Leaves the array open with no line break after the bracket; Add or End supplies what follows.
void JsonWriter::Begin(std::string& out) {
    out += "{\n  \"version\": " + std::to_string(kJsonVersion) + ",\n  \"records\": [";
}

void JsonWriter::Add(std::string& out, const PlacementRecord& record) {
    // The separator goes before a record because Add cannot know whether another follows, and JSON
    // allows no comma after the last one.
    out += any_ ? ",\n" : "\n";
    any_ = true;
    out += "    {\"model\": " + std::to_string(record.placement.modelIndex) +
           ", \"room\": " + std::to_string(record.placement.roomKey);
    AppendVector(out, "position", record.transform.position, kPositionAxes);
    AppendVector(out, "rotation", record.transform.rotation, kRotationAxes);
    out += "}";
}

// Without records the bracket closes at once, giving "records": []. Begin does not reset any_, so
// each document needs a new writer.
void JsonWriter::End(std::string& out) { out += any_ ? "\n  ]\n}\n" : "]\n}\n"; }

bool FromJson(std::string_view text, std::vector<PlacementRecord>& records, JsonProblem& problem) {
    JsonValue root;
    if (!ParseJsonTree(text, root, problem)) return false;
    // The tree owns its strings and is needed just until Read has copied the values into the
    // records.
    return FormReader(problem).Read(root, records);
}

}  // namespace layout
