#pragma once
// What the pages call of the dialogs and the window shell, whose
// code lands with its own work. Each entry names the App method it stands for; until that method
// is part of the program the entry is empty and the page's control does nothing. Tests put
// recorders here.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/track.h"

namespace vorna {
class App;
}

namespace vorna::pages {

struct PageSeams {
    // App::pick_picture: the file dialog for a playlist's cover.
    std::function<void(App&, size_t playlist, gui::Ctx&)> pick_picture;
    // The window shell's page_title.
    std::function<void(gui::Ui&, std::string_view title, std::optional<std::string_view> subtitle)> page_title;
};

// The process-wide table (UI thread only).
PageSeams& page_seams();

// The calls themselves; each does nothing while its entry is empty.
void seam_pick_picture(App& app, size_t playlist, gui::Ctx& ctx);
// The shell's page title (tests may record it instead).
void page_title(gui::Ui& ui, std::string_view title, std::optional<std::string_view> subtitle = std::nullopt);

} // namespace vorna::pages
