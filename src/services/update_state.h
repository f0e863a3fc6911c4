#pragma once
// The App's update state: the one message of the release check or the installer download moves it,
// automatic checks start from it, and a downloaded installer is started from it. The release check
// and the download themselves are jobs elsewhere; they only send one UpdateMessage each.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/channel.h"
#include "base/result.h"

namespace vorna {

// A newer release found by the release check.
struct ReleaseInfo {
    std::string version;
    std::string page_url;
    std::string installer_url;
    std::string installer_name;
    std::optional<std::string> digest;                // "sha256:" and 64 hexadecimal digits
    std::optional<std::array<uint8_t, 64>> signature; // Ed25519, from the release notes
    uint64_t size = 0;
};

// The one message of an update channel.
struct UpdateFound {
    ReleaseInfo release;
};
struct UpdateUpToDate {};
struct UpdateCheckFailed {
    std::string error;
};
struct UpdateDownloaded {
    Result<std::filesystem::path> installer; // the checked installer, or the error text
};
using UpdateMessage = std::variant<UpdateFound, UpdateUpToDate, UpdateCheckFailed, UpdateDownloaded>;

namespace update {
struct Idle {};
struct Checking {};
struct UpToDate {};
struct Available {
    ReleaseInfo release;
};
struct Downloading {
    ReleaseInfo release;
    std::shared_ptr<std::atomic<float>> progress; // 0..1, written by the download job
};
struct Installing {};
struct Failed {
    std::string error;
};
struct DownloadFailed {
    ReleaseInfo release;
    std::string error;
};
} // namespace update

using UpdateState =
    std::variant<update::Idle, update::Checking, update::UpToDate, update::Available, update::Downloading,
                 update::Installing, update::Failed, update::DownloadFailed>;

// App.update.
struct UpdateSlot {
    UpdateState state = update::Idle{};
    std::optional<Receiver<UpdateMessage>> rx; // the current check or download, at most one
    bool banner_closed = false;
};

// Starts a check's channel: nothing while a check or download runs; else Checking, a new channel whose
// receiver the slot keeps, and the sender for the check job.
std::optional<Sender<UpdateMessage>> begin_update_check(UpdateSlot& slot);

// From Available or DownloadFailed: Downloading with a fresh progress value and a new channel. What the
// download job needs comes back; in any other state nothing changes.
struct DownloadStart {
    ReleaseInfo release;
    Sender<UpdateMessage> sender;
    std::shared_ptr<std::atomic<float>> progress;
};
std::optional<DownloadStart> begin_update_install(UpdateSlot& slot);

// Starts the installer at a path (the release is known when the download was started from one).
using InstallerLauncher = std::function<Result<void>(const std::filesystem::path& installer,
                                                     const std::optional<ReleaseInfo>& release)>;

enum class UpdatePoll {
    Nothing,          // no message this frame
    Changed,          // the state moved (or the job ended without a message)
    InstallerStarted, // the caller saves at once and closes the main window
};

// The per-frame receive: takes at most one message without waiting and moves the state.
UpdatePoll poll_update(UpdateSlot& slot, const InstallerLauncher& launch);

// The automatic checks. The first runs once the UI clock passes 4 s while the state is Idle; a later
// one once a day: after the first, past 15 s, look-ups not paused, from a state a check ends in
// (UpToDate, Failed) or Idle, and 86,400 s after `checked_at`. True when the caller is to start a check
// now; `first_done` and `checked_at` (Unix seconds) are updated.
struct UpdateCheckTimes {
    double ui_clock = 0;
    uint64_t unix_now = 0;
    bool lookups_paused = false;
};
bool update_check_due(const UpdateSlot& slot, bool check_updates, bool& first_done, uint64_t& checked_at,
                      const UpdateCheckTimes& times);

// The installer's arguments, in this order.
inline constexpr std::array<const char*, 4> installer_switches = {"/VERYSILENT", "/SUPPRESSMSGBOXES",
                                                                  "/NORESTART", "/CLOSEAPPLICATIONS"};

// data_dir()/"update": the private folder (mode 0700) downloaded installers are kept in.
std::filesystem::path update_folder();

// Starts a downloaded installer and does not wait for it. Only a regular file of this user that nobody
// else can write, directly inside the private `folder`, is started; its SHA-256 is checked again on the
// very descriptor that is then executed, so the file cannot be swapped after its check. The installer
// runs in a session of its own with the switches as its arguments and no standard streams.
Result<void> start_installer(const std::filesystem::path& installer,
                             const std::optional<ReleaseInfo>& release, const std::filesystem::path& folder);
Result<void> start_installer(const std::filesystem::path& installer, const std::optional<ReleaseInfo>& release);

} // namespace vorna
