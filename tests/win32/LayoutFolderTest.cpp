// layout.exe run as a player runs it, in folders a player may have (tests/win32/FolderNames.h):
// from a command line in UTF-16, in such a folder, with files named outside the ANSI code page.
// It reads and writes them there, replaces a file that exists, edits a save in place, lists
// and restores the copies that SAVE kept, and names the files in UTF-8 when its output goes to
// a file or a pipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/layout/LayoutTest.h"
#include "tests/win32/FolderNames.h"
#include "tools/layout/Utf8Path.h"

namespace {

namespace fs = std::filesystem;
using folder_names::Name;
using layout_test::Record;
using layout_test::SaveOf;

struct Outcome {
    DWORD status = ~DWORD{0};
    std::string out, err;  // as written: UTF-8
};

// A file that a child process inherits for its standard output or error.
class Capture {
public:
    explicit Capture(const fs::path& path) : path_(path) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~Capture() { Close(); }
    HANDLE handle() const { return handle_; }
    std::string Text() {
        Close();
        return folder_names::ReadBytes(path_);
    }

private:
    void Close() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    fs::path path_;
    HANDLE handle_;
};

class LayoutFolderTest : public testing::TestWithParam<Name> {
protected:
    LayoutFolderTest() : folders_(GetParam()), folder_(folders_.Make("game")) {}

    // layout.exe ARGUMENTS, its current directory the folder.
    Outcome Layout(const std::wstring& arguments) {
        fs::path program = folder_names::ProgramFolder() / "layout.exe";
        std::wstring line = L"\"" + program.wstring() + L"\" " + arguments;
        Capture out(scratch_.path / "out.txt"), err(scratch_.path / "err.txt");
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        start.hStdOutput = out.handle();
        start.hStdError = err.handle();
        PROCESS_INFORMATION process{};
        Outcome run;
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            folder_.c_str(), &start, &process)) {
            ADD_FAILURE() << "cannot start layout.exe: error " << GetLastError();
            return run;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        run.out = out.Text();
        run.err = err.Text();
        return run;
    }

    // A save's name in this kind of folder, for the command line and as UTF-8.
    std::wstring SaveName() const {
        switch (GetParam()) {
            case Name::Cyrillic: return L"раскладка.bin";
            case Name::Japanese: return L"配置.bin";
            case Name::Deep: break;
        }
        return L"layout.bin";
    }
    static std::string Utf8(const std::wstring& text) { return layout::Utf8(fs::path(text)); }

    folder_names::Folders folders_;
    fs::path folder_;

private:
    TempDir scratch_;
};

TEST_P(LayoutFolderTest, ReadsWritesAndReplacesFilesByTheirNames) {
    const std::string save = SaveOf({Record(2, 7, 1, 2, 3), Record(5, 7, 4, 5, 6)});
    const std::wstring name = SaveName(), json = name + L".json";
    ASSERT_TRUE(folder_names::WriteBytes(folder_ / name, save));

    Outcome shown = Layout(L"show \"" + name + L"\"");
    EXPECT_EQ(shown.status, 0u) << shown.err;
    EXPECT_NE(shown.out.find("LOAD builds 2 props from 2 records."), std::string::npos)
        << shown.out;

    ASSERT_TRUE(folder_names::WriteBytes(folder_ / json, "an earlier text"));
    Outcome converted = Layout(L"to-json \"" + name + L"\" -o \"" + json + L"\"");
    EXPECT_EQ(converted.status, 0u) << converted.err;
    EXPECT_NE(converted.out.find("wrote " + Utf8(json) + ": "), std::string::npos) << converted.out;
    EXPECT_EQ(folder_names::ReadBytes(folder_ / json).rfind("{", 0), 0u);

    ASSERT_TRUE(folder_names::WriteBytes(folder_ / (name + L".2"), "an earlier save"));
    Outcome back = Layout(L"from-json \"" + json + L"\" -o \"" + name + L".2\"");
    EXPECT_EQ(back.status, 0u) << back.err;
    EXPECT_EQ(folder_names::ReadBytes(folder_ / (name + L".2")), save);

    Outcome moved = Layout(L"move \"" + name + L"\" --by 1 0 0");
    EXPECT_EQ(moved.status, 0u) << moved.err;
    EXPECT_EQ(folder_names::ReadBytes(folder_ / name),
              SaveOf({Record(2, 7, 2, 2, 3), Record(5, 7, 5, 5, 6)}));
    // Each write onto a save kept the layout it replaced, with the record of its kept copies.
    EXPECT_EQ(folder_names::ReadBytes(folder_ / (name + L".1")), save);
    EXPECT_EQ(folder_names::ReadBytes(folder_ / (name + L".2.1")), "an earlier save");
    EXPECT_EQ(folder_names::Listing(folder_),
              (std::vector<std::wstring>{name, name + L".1", name + L".2", name + L".2.1",
                                         name + L".2.copies", name + L".copies", json}));
}

TEST_P(LayoutFolderTest, ListsAndRestoresTheKeptLayouts) {
    const std::string kept = SaveOf({Record(3, 1, 10, 20, 30)});
    const std::string moved = SaveOf({Record(3, 1, 11, 20, 30)});
    ASSERT_TRUE(folder_names::WriteBytes(folder_ / "ObjectSave.bin", kept));
    Outcome move = Layout(L"move ObjectSave.bin --by 1 0 0");
    ASSERT_EQ(move.status, 0u) << move.err;
    EXPECT_EQ(folder_names::ReadBytes(folder_ / "ObjectSave.bin.1"), kept);

    Outcome history = Layout(L"history");
    EXPECT_EQ(history.status, 0u) << history.err;
    EXPECT_NE(history.out.find("ObjectSave.bin.1  "), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("the save file since: 1 moved"), std::string::npos) << history.out;

    Outcome restored = Layout(L"restore 1");
    EXPECT_EQ(restored.status, 0u) << restored.err;
    EXPECT_EQ(folder_names::ReadBytes(folder_ / "ObjectSave.bin"), kept);
    EXPECT_EQ(folder_names::ReadBytes(folder_ / "ObjectSave.bin.2"), moved)
        << "the restore kept no copy of the layout it replaced";
}

INSTANTIATE_TEST_SUITE_P(Folders, LayoutFolderTest,
                         testing::Values(Name::Cyrillic, Name::Japanese, Name::Deep),
                         [](const testing::TestParamInfo<Name>& info) {
                             return folder_names::NameOf(info.param);
                         });

}  // namespace
