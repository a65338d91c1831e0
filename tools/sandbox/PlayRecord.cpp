#include "tools/sandbox/PlayRecord.h"

namespace sandbox {

PlayRecord::PlayRecord(host::SimHost& host, std::filesystem::path saveFile)
    : before(ReadSaveFile(saveFile)), host_(host), saveFile_(std::move(saveFile)) {
    now_ = before;
}

// Compares the file's whole content, not its time stamp: two saves within one tick of the
// file system's clock would look alike, and a time stamp differs between runs.
void PlayRecord::Notice(bool betweenFrames) {
    for (std::string& line : host_.DebuggerLines(log.size())) {
        log.push_back({Now(betweenFrames), std::move(line)});
    }
    SaveFileContent content = ReadSaveFile(saveFile_);
    if (content == now_) return;
    now_ = content;
    SaveFileChange change{Now(betweenFrames), std::move(content), {}};
    for (const host::Prop* prop : host_.world.PlacedProps()) change.props.push_back(*prop);
    saves.push_back(std::move(change));
}

}  // namespace sandbox
