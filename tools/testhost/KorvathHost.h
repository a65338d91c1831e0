#pragma once
// The 32-bit host that plays build 1.0.1 of the game for the real plug-in library: the simulated
// host's script cells at their fixed addresses in this image, jump stubs at the routine
// addresses, the pages that hold them protected as a game's are (host::HostPages) while the
// library is loaded, the library loaded with LoadLibrary and fed its key state and the pages'
// protections through its own import table, and frames that call every occupied slot through
// the raw class pointer.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/NativeThread.h"
#include "editor/Menu.h"
#include "host/SimHost.h"

namespace testhost {

class KorvathHost {
public:
    // One at a time: the stubs and the replaced imports reach the host through this object.
    explicit KorvathHost(const host::HostOptions& options = {});
    ~KorvathHost();
    KorvathHost(const KorvathHost&) = delete;
    KorvathHost& operator=(const KorvathHost&) = delete;

    host::SimHost& sim() { return *sim_; }

    // Feeds this executable's own imported GetAsyncKeyState from the host's input, for plug-in
    // code linked straight into it (the unit suites).
    bool RouteOwnKeyState();

    // Loads the library from where it lies (its log goes beside it), with the pages protected
    // as sim().pages says, and replaces its imported GetAsyncKeyState with the host's input, its
    // Sleep with the host's (which counts), and its VirtualQuery with one that reports those
    // protections as Windows would (Wine reports every page of an image copy-on-write). The
    // library's own threads wait in their first log line until its imports are replaced.
    bool Load(const std::filesystem::path& library, std::string* error = nullptr);
    // FreeLibrary; true when the module has left the process. The pages are as linked again.
    bool Unload();
    bool IsLoaded() const { return module_ != nullptr; }
    // Protects the page that holds `fixed` so (host::HostPages bits): in sim().pages, and for
    // real while the library is loaded.
    void SetPageAccess(const host101::FixedAddress& fixed, uint8_t access);
    // What the library's import of `dll`!`function` leads to now, or null.
    const void* ImportOf(const char* dll, const char* function) const;

    // The log file's lines without their line ends.
    std::vector<std::string> LogLines() const;
    bool WaitForLogLine(const std::string& line);

    // The plug-in thread that holds `slot` instead of the host's own object, or null.
    NativeThread* PluginThreadIn(int slot);
    // The first slot that a plug-in thread holds, or -1.
    int PluginSlot();

    // --- the game, as a player drives it ---
    void RunFrames(int count);
    // A starting game: a few frames while it loads with the state at 0, the state 1 while it
    // creates its script threads (the plug-in's thread is inserted then), a frame, and the
    // state 2 of a running game. False when the plug-in's thread was never inserted.
    bool StartGame();
    // A tap of F12 and one frame.
    void SwitchEditor();
    // Frames until the editor draws its menu and cursor (the cursor texture has streamed in).
    bool WaitForMenu(int maxFrames = 30);
    // Puts the cursor into the row's hit box, taps the left button and runs one frame.
    void ClickMenuRow(editor::MenuRow row);

private:
    std::filesystem::path LogPath() const;
    std::string ReadLog() const;  // the log file's bytes
    bool MenuDrawn() const;

    std::unique_ptr<host::SimHost> sim_;
    void* module_ = nullptr;
    void* exceptionHandler_ = nullptr;
    std::filesystem::path library_;
};

}  // namespace testhost
