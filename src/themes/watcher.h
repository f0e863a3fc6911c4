#pragma once
// The user's themes folder in the data folder: made at start with a short guide for theme writers,
// and watched so that a saved theme file takes effect at once.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "themes/theme.h"

namespace vorna {

// README.txt of the themes folder, written when it is missing and never replaced.
inline constexpr std::string_view themes_readme = R"guide(Vorna themes
============

Each folder here is a theme. A theme folder holds up to three files; any of them can be left out.

color.ini - color schemes
  [Dark]
  main     = 121212     ; background
  sidebar  = 000000
  player   = 000000     ; player bar
  card     = 181818
  highlight = 282828    ; hovered rows
  highlight-elevated = 333333   ; selected rows
  border   = 333333
  text     = ffffff
  subtext  = b3b3b3
  text-faint = 999999
  button   = 1db954     ; accent (buttons, sliders)
  button-active = 1ed760 ; accent used for text and icons
  These are Spicetify's key names, so Spicetify color.ini files work as they are.
  Missing keys are worked out from the others.

user.css - shapes and spacing for named parts
  Parts: .sidebar .header .hero .player-bar .card .track-row .play-button
  Properties: background, color, border, border-color, border-width, border-radius,
              padding, font-size, font-weight, text-transform: uppercase
  Colors: #rrggbb, rgb(), rgba(), or var(--spice-KEY) from color.ini.
  Corner sizes for everything: :root { --radius-sm: 6px; --radius-md: 8px; --radius-lg: 12px; }
  Anything else is skipped (Settings > Themes lists what was skipped).

theme.toml - name and layout
  name = "My Theme"
  author = "Me"
  description = "What it looks like"
  [layout]
  sidebar = "full"            # or "icons"
  hero = "banner"             # or "fullbleed" (full-width artist photo)
  player = "centered"         # or "controls-left"
  now_playing_art = "bar"     # or "sidebar-large"
  inset = false               # true: main area as a rounded panel
  backdrop = false            # true: soft glows in the playing song's colors

Vorna reloads a theme as soon as you save one of its files.
Tip: in Settings > Themes, "Make a copy" puts a built-in theme here to start from.
)guide";

// One batch of changes somewhere below the themes folder.
struct ThemeChange {};

// Watches a folder and everything below it (folders made later included) through inotify, on a thread
// of its own. Reading a file changes nothing; writing, creating, deleting, moving or a lost-events
// overflow sends one ThemeChange per batch and asks for a repaint. Stopped and joined when destroyed.
class ThemeWatcher {
public:
    static Result<std::unique_ptr<ThemeWatcher>>
    start(const std::filesystem::path& folder, Sender<ThemeChange> changes, std::function<void()> repaint);
    ~ThemeWatcher();
    ThemeWatcher(const ThemeWatcher&) = delete;
    ThemeWatcher& operator=(const ThemeWatcher&) = delete;

    struct State;

private:
    explicit ThemeWatcher(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// App.theme_watcher: the watcher with the receiving end of its changes, and the newest reload of the
// theme list under way on a job (an older one's answer is dropped).
struct ThemeWatch {
    std::unique_ptr<ThemeWatcher> watcher;
    Receiver<ThemeChange> changes;
    std::optional<Receiver<std::vector<Theme>>> reloading;
};

// Makes data_dir/"themes" (with its parents) and its README.txt when missing, then starts the watcher.
// Every failure is silent: no folder means no guide and no watcher; no watcher means none is returned.
std::optional<ThemeWatch> set_up_themes_folder(const std::filesystem::path& data_dir,
                                               std::function<void()> repaint);

} // namespace vorna
