#pragma once
// The new-playlist, rename and delete-playlist dialogs. Their texts stay in English in every UI
// language. The bodies only set `confirm` and clear `keep_open`; the host acts.
#include <string>

#include "gui/ui.h"

namespace vorna::ui {

inline constexpr float playlist_dialog_width = 360;

void new_playlist_dialog_ui(gui::Ui& ui, std::string& name, bool& confirm, bool& keep_open);
void rename_playlist_dialog_ui(gui::Ui& ui, std::string& name, bool& confirm, bool& keep_open);
// `name` is the playlist's name, empty when the position names none.
void delete_playlist_dialog_ui(gui::Ui& ui, const std::string& name, bool& confirm, bool& keep_open);

void new_playlist_button_row(gui::Ui& ui, bool& confirm, bool& keep_open);
void rename_playlist_button_row(gui::Ui& ui, bool& confirm, bool& keep_open);
void delete_playlist_button_row(gui::Ui& ui, bool& confirm, bool& keep_open);

} // namespace vorna::ui
