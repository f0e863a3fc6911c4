#pragma once
// Installing and updating yt-dlp and Deno in the tools folder: release archives checked against
// their published checksums, unpacked from memory into a staging folder and swapped in.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

// Release addresses (settings of the program).
std::string ytdlp_release_prefix();  // https://github.com/yt-dlp/yt-dlp/releases/latest/download
std::string deno_release_prefix();   // https://github.com/denoland/deno/releases/latest/download
std::string_view ytdlp_asset_name(); // "yt-dlp_linux.zip" (…_aarch64.zip on arm64)
std::string_view deno_asset_name();  // "deno-x86_64-unknown-linux-gnu.zip" (aarch64 likewise)

using StatusSink = std::function<void(const std::string&)>;

Result<void> check_sha256(std::string_view data, std::string_view expected_hex, std::string_view label);
// The asset's hash from an SHA2-256SUMS text, lower-cased.
Result<std::string> ytdlp_checksum_from_list(std::string_view list, std::string_view asset);
Result<std::string> fetch_ytdlp_checksum();
// The first run of exactly 64 hex digits, lower-cased.
Result<std::string> deno_checksum_from_text(std::string_view text);

// Unpacks a yt-dlp release ZIP into `staging` (which must not exist yet).
Result<void> unpack_ytdlp(std::string_view archive, const std::filesystem::path& staging);
Result<std::string> unpack_deno(std::string_view archive);
Result<void> save_tool_download(const std::filesystem::path& path, std::string_view data);

// Megabytes received so far (bytes / 1e6) after each piece.
Result<void> ytdlp_install(const ToolPaths& paths, const std::function<void(double)>& progress);
// The checksum the last install stored beside yt-dlp (yt-dlp.sha256 in `dir`); empty when none reads.
std::string stored_ytdlp_checksum(const std::filesystem::path& dir);
void ytdlp_update_if_needed(const ToolPaths& paths);
void ytdlp_update_job(ToolPaths paths);
Result<void> install_deno(const ToolPaths& paths, const StatusSink& status);

// yt-dlp and Deno present (installed when missing, with "First-time setup… {}%"), the daily update
// check started when due; the system yt-dlp when ours cannot be installed.
Result<ToolPaths> ensure_youtube_tools(const StatusSink& status);
void first_setup_progress(const StatusSink& status, double megabytes);
std::string first_setup_text(double percent);

} // namespace vorna
