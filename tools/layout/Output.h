#pragma once
// Where a command's output goes, and the one way every command writes it, whatever the path
// names:
// - "-": standard output;
// - a device or a pipe: written as it is, for `-o /dev/null` must stay the system's device;
// - a link: followed to what it names, which is then written as below; the link stays;
// - a regular file, or nothing yet: replaced whole, as the editor's SAVE replaces its file
//   (platform::Replacement). The bytes go into a temporary file of this process's own beside it,
//   are flushed to the disk, and only then take the file's place, keeping its permissions; until
//   then, and whenever anything fails, the file stays as it was and the temporary file is
//   removed. A save written so keeps the layout it replaces as SAVE does, through the same
//   code (editor/SaveCopies.h);
// - anything else (a folder, a socket): refused.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace layout {

// What an output holds: a save keeps a copy of the save it replaces.
enum class OutputKind { Other, Save };

class Output {
public:
    // The output at `path`; null with `problem` set when there can be none.
    static std::unique_ptr<Output> Open(const std::string& path, std::ostream& standardOutput,
                                        std::string& problem, OutputKind kind = OutputKind::Other);
    // Abandons an output that was not finished: a temporary file goes, a replaced file stays.
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Adds bytes; false once anything could not be written (nothing more is tried then).
    bool Write(std::string_view bytes);
    // Completes the output; false when it could not be written whole.
    bool Finish();

    // Whether the output replaces a file: only then does anything but the output itself go to
    // standard output, which a device or a pipe might be under another name.
    virtual bool ReplacesFile() const { return false; }
    // Once finished, what became of the layout a save replaced and of its kept copies, to follow
    // "wrote PATH: WHAT": "; the layout it replaced is kept as ObjectSave.bin.4". Empty for
    // anything but a save.
    virtual std::string Afterwards() const { return {}; }

protected:
    Output() = default;
    // Hands on the bytes gathered so far.
    virtual bool Put(std::string_view bytes) = 0;
    // Makes what was put the output.
    virtual bool Complete() = 0;

private:
    bool Flush();

    static constexpr size_t kBufferBytes = 1 << 18;
    std::string buffer_;
    bool failed_ = false;
};

// Whether two paths name one file, through links and other spellings alike: one device and one
// file number. False when either names nothing. Asked of the platform's file system rather than
// tools::SameFile, for layout.exe reads its paths as UTF-8, which std::filesystem on Windows
// would take in the ANSI code page.
bool SameFile(const std::string& first, const std::string& second);

}  // namespace layout
