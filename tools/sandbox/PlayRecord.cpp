#include "tools/sandbox/PlayRecord.h"

#include <algorithm>

#include "editor/Menu.h"

namespace sandbox {

int FlashedRow(const host::NativeCallRecord& call) {
    using namespace editor::hud;
    if (call.name != "DISPLAY_TEXT_WITH_LITERAL_STRING" || call.args.size() < 4) return -1;
    if (native_word::ToFloat(call.args[0].word) != kClickedLabelX ||
        native_word::ToFloat(call.args[1].word) != kClickedLabelY) {
        return -1;
    }
    for (int row = 0; row < editor::kMenuRowCount; ++row) {
        if (call.args[3].text == editor::kMenuLabels[row]) return row;
    }
    return -1;
}

// Asked for even when the host lacks it: that is what the editor's steps show.
bool EndsSaveAndLoad(const host::NativeCallRecord& call) {
    return call.name == "HAS_STREAMED_TXD_LOADED";
}

PlayRecord::PlayRecord(host::SimHost& host, std::filesystem::path saveFile)
    : before(ReadSaveFacts(saveFile)), host_(host), saveFile_(std::move(saveFile)) {
    now_ = before;
}

void PlayRecord::AfterFrame(std::span<const host::NativeCallRecord> calls) {
    NoteLog(false);
    bool ticked = std::any_of(calls.begin(), calls.end(), EndsSaveAndLoad);
    if (saveAsked_ && ticked) NoteSaveFile(false);
    // A host without the text native hides every flash: any click may have been SAVE.
    bool clicked = std::any_of(calls.begin(), calls.end(), [](const host::NativeCallRecord& call) {
        return FlashedRow(call) == editor::kRowSave ||
               (!call.handled && call.name == "DISPLAY_TEXT_WITH_LITERAL_STRING");
    });
    saveAsked_ = (saveAsked_ && !ticked) || clicked;
}

void PlayRecord::NoteLog(bool betweenFrames) {
    for (std::string& line : host_.DebuggerLines(log.size())) {
        log.push_back({Now(betweenFrames), std::move(line)});
    }
}

// Compares the file's content, not its time stamp: two saves within one tick of the file
// system's clock would look alike, and a time stamp differs between runs.
void PlayRecord::NoteSaveFile(bool betweenFrames) {
    SaveFileFacts content = ReadSaveFacts(saveFile_);
    if (content.SameAs(now_)) return;
    now_ = content;
    SaveFileChange change{Now(betweenFrames), std::move(content), {}};
    for (const host::Prop* prop : host_.world.PlacedProps()) change.props.push_back(*prop);
    saves.push_back(std::move(change));
}

}  // namespace sandbox
