#pragma once
// Self-update: the release check against the project's GitHub releases and the installer download
// with its length, SHA-256 and Ed25519 checks. Both run as jobs that send one UpdateMessage; the
// state they move and the installer hand-off are in update_state.h.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/channel.h"
#include "gui/repaint.h"
#include "services/update_state.h"

namespace vorna {

// Replies of the releases API longer than this are refused.
inline constexpr size_t release_reply_limit = 4u << 20;
// An installer held in memory may be no larger.
inline constexpr uint64_t installer_limit = 512ull << 20;

// Build settings: the project's release repository and the key its installers are signed with.
std::string release_repository();     // "owner/name"
std::string release_api_url();        // https://api.github.com/repos/{owner}/{name}/releases/latest
std::string release_page_url();       // https://github.com/{owner}/{name}/releases/latest
std::string release_download_prefix(); // https://github.com/{owner}/{name}/releases/download/
std::array<uint8_t, 32> update_public_key();

// (major, minor, patch); none when the text holds no version.
using Version = std::array<uint64_t, 3>;
std::optional<Version> parse_version(std::string_view text);

// What a release reply says before the version comparison.
using ReleaseReply = std::variant<ReleaseInfo, UpdateUpToDate, UpdateCheckFailed>;
ReleaseReply parse_release_reply(std::string_view text);

// The whole check: VORNA_DEBUG_RELEASE's file or the releases API, read, compared with the running
// version. Never throws.
UpdateMessage check_release();
// The check job's body: one message, then a repaint.
void check_for_update(Sender<UpdateMessage> sender, gui::RepaintHandle repaint);

// Starts a check unless an update job runs. A refused thread leaves the state Failed with its text.
using UpdateJobLauncher = std::function<bool(std::string label, std::function<void()> body)>;
void start_update_check(UpdateSlot& slot, gui::RepaintHandle repaint, const UpdateJobLauncher& launch);

// Is this copy installed by the installer ("unins000" beside the program file, links followed)?
bool installed_copy(const std::optional<std::filesystem::path>& program);
// readlink of /proc/self/exe.
std::optional<std::filesystem::path> running_program();

// Only https links are opened from a release; anything else opens the project's release page.
std::string safe_release_page(const ReleaseInfo& release);

// What the download checks against; tests pass their own key, prefix and folder.
struct DownloadChecks {
    std::string prefix = release_download_prefix();
    std::array<uint8_t, 32> public_key = update_public_key();
    std::filesystem::path folder = update_folder();
};

// The download job's body: exactly one UpdateDownloaded message, then a repaint. The installer is
// saved in the private folder only after every check has passed.
void download_update(const ReleaseInfo& release, std::shared_ptr<std::atomic<float>> progress,
                     Sender<UpdateMessage> sender, gui::RepaintHandle repaint,
                     const DownloadChecks& checks = {});

// "Couldn't save the update ({})".
std::string update_save_error_text(std::string_view error);

// The saved file's name: the asset's name reduced to ASCII letters, digits, ".", "-" and "_"; the
// fallback when that does not end in ".run".
std::string installer_file_name(std::string_view asset_name);

// Ed25519 over the whole file.
bool verify_installer_signature(std::span<const uint8_t> data, const std::array<uint8_t, 64>& signature,
                                const std::array<uint8_t, 32>& public_key);

} // namespace vorna
