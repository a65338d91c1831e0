#include "tools/layout/Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "editor/SaveCopies.h"
#include "platform/Files.h"
#include "tools/layout/Utf8Path.h"

#if defined(_WIN32)
#include <io.h>
#endif

namespace layout {

namespace {

using Kind = platform::FileSystem::Kind;

// Opens a device or a pipe as it stands, never creating anything.
int OpenToWrite(const std::string& path) {
#if defined(_WIN32)
    return _wopen(FsPath(path).c_str(), O_WRONLY | O_BINARY);
#else
    return open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
#endif
}

class StandardOutput final : public Output {
public:
    explicit StandardOutput(std::ostream& out) : out_(out) {
#if defined(_WIN32)
        // Bytes as they are: no line end becomes CR LF on the way.
        out_.flush();
        _setmode(_fileno(stdout), _O_BINARY);
#endif
    }

protected:
    bool Put(std::string_view bytes) override {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out_);
    }
    bool Complete() override { return static_cast<bool>(out_.flush()); }

private:
    std::ostream& out_;
};

// A device or a pipe, opened as it stands: never created, cut or replaced.
class DirectOutput final : public Output {
public:
    explicit DirectOutput(int descriptor) : descriptor_(descriptor) {}
    ~DirectOutput() override {
        if (descriptor_ >= 0) close(descriptor_);
    }

protected:
    bool Put(std::string_view bytes) override {
        while (!bytes.empty()) {
            auto put = write(descriptor_, bytes.data(),
                             static_cast<unsigned>(std::min<size_t>(bytes.size(), 1u << 30)));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(put));
        }
        return true;
    }
    bool Complete() override {
        bool closed = close(descriptor_) == 0;
        descriptor_ = -1;
        return closed;
    }

private:
    int descriptor_;
};

// A regular file replaced whole, through the platform's replacement: from a temporary file beside
// the file the path leads to, flushed to the disk before it takes that file's place.
class ReplacingOutput final : public Output {
public:
    bool Begin(const std::string& path) { return replacement_.Begin(path.c_str()); }
    bool ReplacesFile() const override { return true; }

protected:
    bool Put(std::string_view bytes) override {
        return replacement_.Write(bytes.data(), bytes.size());
    }
    bool Complete() override { return replacement_.Finish() && replacement_.Commit(); }

private:
    platform::Replacement replacement_;
};

// A save replaced whole as the editor's SAVE replaces it, keeping the layout it replaces.
class SavingOutput final : public Output {
public:
    bool Begin(const std::string& path) { return writer_.Begin(path.c_str()); }
    bool ReplacesFile() const override { return true; }
    std::string Afterwards() const override {
        using editor::save::SaveOutcome;
        if (outcome_ == SaveOutcome::Failed) return {};
        std::string text;
        if (done_.keptAs) text += "; the layout it replaced is kept as " + Copy(done_.keptAs);
        if (outcome_ == SaveOutcome::SavedWithoutCopy) {
            text += "; kept no copy of the file it replaced (larger than " +
                    std::to_string(editor::save::kCopyMaxBytes) +
                    " bytes or not readable, or the record of the copies is in the way)";
        }
        for (uint32_t number : done_.taken) text += "; " + Copy(number) + " went: it held this";
        for (uint32_t number : done_.older) {
            text += "; " + Copy(number) + " went, older than the last " +
                    std::to_string(editor::save::kKeptCopies);
        }
        return text;
    }

protected:
    bool Put(std::string_view bytes) override { return writer_.Write(bytes.data(), bytes.size()); }
    bool Complete() override {
        if (!writer_.Finish()) return false;
        outcome_ = writer_.Commit(&done_);
        return outcome_ != editor::save::SaveOutcome::Failed;
    }

private:
    std::string Copy(uint32_t number) const {
        platform::PathRoom path;
        if (!editor::save::CopyPath(writer_.Target(), number, path.text())) return {};
        return Utf8(FsPath(path.c_str()).filename());
    }

    editor::save::SaveWriter writer_;
    editor::save::SaveOutcome outcome_ = editor::save::SaveOutcome::Failed;
    editor::save::CopyPlan done_;
};

std::unique_ptr<Output> Replacing(const std::string& path, std::string& problem, OutputKind kind) {
    std::unique_ptr<Output> output;
    bool begun = false;
    if (kind == OutputKind::Save) {
        auto saving = std::make_unique<SavingOutput>();
        begun = saving->Begin(path);
        output = std::move(saving);
    } else {
        auto replacing = std::make_unique<ReplacingOutput>();
        begun = replacing->Begin(path);
        output = std::move(replacing);
    }
    if (!begun) {
        problem = "cannot write " + path +
                  " (no such folder, no permission, links that go round in a loop, or a "
                  "temporary file beside it is in the way); it is as it was";
        return nullptr;
    }
    return output;
}

std::unique_ptr<Output> Direct(const std::string& path, std::string& problem) {
    int descriptor = OpenToWrite(path);
    if (descriptor < 0) {
        problem = "cannot write " + path + ": " + std::generic_category().message(errno);
        return nullptr;
    }
    return std::make_unique<DirectOutput>(descriptor);
}

}  // namespace

std::unique_ptr<Output> Output::Open(const std::string& path, std::ostream& standardOutput,
                                     std::string& problem, OutputKind kind) {
    if (path == "-") return std::make_unique<StandardOutput>(standardOutput);
    if (path.empty()) {
        problem = "cannot write a file without a name";
        return nullptr;
    }
    // What a link names; on Windows a device (NUL, CON) by its name too.
    Kind what = Kind::Nothing;
    if (!platform::Files().WhatIsAt(path.c_str(), what)) {
        problem =
            "cannot write " + path +
            ": what is there cannot be told (no permission, or links that go round in a loop)";
        return nullptr;
    }
    switch (what) {
        case Kind::Nothing:
        case Kind::RegularFile: return Replacing(path, problem, kind);
        case Kind::Device:
        case Kind::Pipe: return Direct(path, problem);
        case Kind::Folder: problem = "cannot write " + path + ": it is a folder"; break;
        case Kind::Other:
            problem = "cannot write " + path + ": it is no file, device or pipe";
            break;
    }
    return nullptr;
}

bool Output::Write(std::string_view bytes) {
    if (failed_) return false;
    buffer_.append(bytes);
    return buffer_.size() < kBufferBytes || Flush();
}

bool Output::Flush() {
    failed_ = failed_ || !Put(buffer_);
    buffer_.clear();
    return !failed_;
}

bool Output::Finish() { return Flush() && Complete(); }

bool SameFile(const std::string& first, const std::string& second) {
    return platform::Files().SameFile(first.c_str(), second.c_str());
}

}  // namespace layout
