#pragma once
// The settings page: one column of sections at most 860 px wide. Each frame it copies the settings
// and the autoplay switch, draws every section (rows in settings_rows, the equaliser in
// settings_equalizer, the themes in settings_themes, the backups in settings_backups), clears the
// caches when asked, and hands any change to App::apply_settings once, at the end of the frame.
#include <array>
#include <string_view>

#include "gui/ui.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// The English section headings in page order ("Account" only with an accounts server, "Discord"
// never translated); VORNA_DEBUG_OPEN=settings:<heading> scrolls to one.
inline constexpr std::array<std::string_view, 15> settings_sections = {
    "Account",       "Language",    "Themes",        "Autoplay", "Audio quality", "Your Library", "Playback",
    "Storage",       "Performance", "Mini player",   "Compatibility", "Discord", "Your data", "Updates",
    "Troubleshooting"};

void settings_page_ui(App& app, gui::Ui& ui);
void settings_heading(gui::Ui& ui, std::string_view text);

// Removes the cache folders, forgets the loaded images and the stream links, forgets the measured
// size and says "Cache cleared".
void clear_caches(App& app, gui::Ctx& ctx);

} // namespace vorna::pages
