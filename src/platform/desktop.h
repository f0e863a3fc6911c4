#pragma once
// The desktop's own choosers and folder windows. A file or folder chooser (zenity, else kdialog)
// runs as a child process while the window goes on drawing: a window that stops answering the
// window manager for a few seconds is shown as not responding, so nothing here waits for the user.
// The caller starts one chooser, polls for its answer once per frame and acts in the frame the answer
// arrives; while one is open no second one starts. Programs are started from an argument vector,
// never through a shell.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorna {

// A named filter: "Vorna backup" with {"json"} offers *.json and *.JSON.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

enum class ChooserKind { Open, Save, Folder };

struct ChooserRequest {
    ChooserKind kind = ChooserKind::Open;
    // What the answer is for; handed back with it ("export", "import", "offline", ...).
    std::string purpose;
    std::optional<FileFilter> filter;
    std::string proposed_name;        // Save: the file name offered
    std::filesystem::path start_folder; // Folder and Open: where the chooser starts (none when empty)
};

struct ChooserAnswer {
    enum class Kind { Chosen, Cancelled, Failed };
    Kind kind = Kind::Cancelled;
    std::string purpose;
    std::filesystem::path path; // Chosen: the bytes the chooser printed, the final newline removed
    std::string error;          // Failed: English, naming the program ("zenity ended with 3")
};

// The chooser's argument vector for a program ("zenity" or "kdialog"), after argv[0].
std::vector<std::string> chooser_arguments(std::string_view program, const ChooserRequest& request);

// Finds a program on PATH (the first executable regular file of that name), as posix_spawnp would.
std::optional<std::filesystem::path> find_on_path(std::string_view program);

class FileDialogs {
public:
    // wake is called from a reader thread when the chooser has ended (a repaint request).
    explicit FileDialogs(std::function<void()> wake = {});
    ~FileDialogs(); // a chooser still open is killed
    FileDialogs(const FileDialogs&) = delete;
    FileDialogs& operator=(const FileDialogs&) = delete;

    // Starts a chooser; false when one is already open. When no chooser program can be started the
    // failure is the next poll's answer, so every start gets exactly one answer.
    bool start(const ChooserRequest& request);
    // Whether a chooser is open (its answer not yet taken).
    bool busy() const;
    // The answer once the chooser has ended; none while it is open or when none was started.
    std::optional<ChooserAnswer> poll();

private:
    struct Running;
    std::unique_ptr<Running> running_;
    std::optional<ChooserAnswer> ready_;
    std::function<void()> wake_;
};

// Shows a folder in the desktop's file manager: xdg-open with the absolute path, standard streams on
// /dev/null, reaped in the background and never waited for. Failure: "Couldn't open {} ({})".
Result<void> open_folder(const std::filesystem::path& folder);

} // namespace vorna
