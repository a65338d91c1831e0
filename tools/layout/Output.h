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
//   removed;
// - anything else (a folder, a socket): refused.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/InputFiles.h"

namespace layout {

class Output {
public:
    // The output at `path`; null with `problem` set when there can be none.
    static std::unique_ptr<Output> Open(const std::string& path, std::ostream& standardOutput,
                                        std::string& problem);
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

// Whether two paths name one file: the sandbox's rule too (tools/InputFiles.h).
using tools::SameFile;

}  // namespace layout
