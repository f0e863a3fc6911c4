#pragma once
// The user's settings: one plain record kept inside the saved library, with its stored form.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/perf.h"
#include "base/result.h"

namespace vorna {

class NotationReader;
class NotationWriter;

enum class Language : uint8_t { English = 0, Spanish = 1, Portuguese = 2, French = 3, German = 4 };
enum class Quality : uint8_t { Auto = 0, Low = 1, Medium = 2, High = 3 };

// Variant names as stored; from_name fails with a text that lists the expected names.
std::string_view to_name(Language v);
std::string_view to_name(Quality v);
std::string_view to_name(Mode v);
Result<Language> language_from_name(std::string_view name);
Result<Quality> quality_from_name(std::string_view name);
Result<Mode> mode_from_name(std::string_view name);

using EqGains = std::array<float, 6>;

struct EqPreset {
    std::string name;
    EqGains gains{};
    bool operator==(const EqPreset&) const = default;
};

struct Settings {
    Language language = Language::English;
    Quality stream_quality = Quality::Auto;
    Quality download_quality = Quality::High;
    bool show_local_files = false;
    float crossfade_secs = 0.0f;
    bool gapless = true;
    bool automix = false;
    bool mono = false;
    bool eq_enabled = false;
    EqGains eq_gains{};
    std::string eq_preset = "Flat";
    std::vector<EqPreset> eq_custom;
    std::optional<std::filesystem::path> offline_dir;
    bool high_contrast = false;
    bool reduce_motion = false;
    bool moving_background = true;
    uint64_t art_cache_mb = 300;
    uint64_t replay_cache_mb = 1000;
    Mode perf_mode = Mode::Normal;
    std::vector<std::string> perf_keep;
    bool mini_open = false;
    std::optional<std::pair<float, float>> mini_pos;
    bool mini_on_top = true;
    uint8_t lyrics_size = 1;
    bool lyrics_center = true;
    bool mini_lyrics = false;
    bool lyrics_panel = false;
    bool discord_status = false;
    bool check_updates = true;
    uint64_t update_checked_at = 0;
    std::string theme = "Default";
    std::string scheme;
    bool found_secret_theme = false;
    bool explicit_ = true; // stored as "explicit"

    // The record of defaults (a default-constructed Settings is the same).
    static Settings defaults() { return Settings{}; }

    // The folder for downloaded songs: offline_dir, else "offline" in the data folder.
    std::filesystem::path offline_folder() const;

    // Writes "settings:(...)" with all 34 fields in declared order.
    void write(NotationWriter& w) const;
    // Reads the record (optional name "Settings", then "(...)") at the reader's position.
    static bool parse(NotationReader& r, Settings& out);

    bool operator==(const Settings&) const = default;
};

} // namespace vorna
