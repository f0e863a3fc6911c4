#pragma once
// The crop dialog's contents and the per-frame driver of the crop editor: the picture arrives from
// its loading thread, the user moves and zooms it under the fixed square (round for a profile
// picture), and "Use picture" writes the 512 × 512 PNG and hands it to the target.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "app/state/crop_state.h"

namespace vorna {
class App;
}

namespace vorna::ui {

inline constexpr float crop_content_width = 344;

void crop_dialog_ui(gui::Ui& ui, bool profile, const CropImage* image, std::optional<painter::TextureId> preview,
                    float& cx, float& cy, float& zoom, const std::optional<std::string>& load_error,
                    bool& use_picture, bool& keep_open);
void crop_zoom_row(gui::Ui& ui, float width, bool loaded, float& zoom);
void crop_button_row(gui::Ui& ui, bool loaded, bool& use_picture, bool& keep_open);

// The host's step: does nothing while App::crop is empty.
void crop_editor_ui(App& app, gui::Ctx& ctx);
// The chooser purpose of a crop target ("cover:3", "profile-picture"), and back.
std::string picture_purpose(const CropTarget& target);
std::optional<CropTarget> target_of_purpose(std::string_view purpose);
// A picture chosen for a target: the crop editor opens on it (replacing an open one).
void picture_chosen(App& app, std::filesystem::path file, const CropTarget& target, gui::Ctx& ctx);
// Closes the editor and frees its preview texture.
void close_crop(App& app, gui::Ctx& ctx);

// Where the crop's PNG is written: a private <data>/tmp (0700), created when missing.
std::filesystem::path crop_temp_dir();


} // namespace vorna::ui
