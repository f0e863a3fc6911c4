#pragma once
// The pieces every menu is built from: the popup's look and opening fade, an entry row, an entry
// that closes its menu when clicked, a caption line and a separator.
#include <optional>
#include <string_view>

#include "gui/ui.h"

namespace vorna {

// A menu entry's text: a fixed English label (translated here; "Delete…" and "Remove…" labels
// are destructive), or the user's own text (a playlist title), shown as it is and never
// destructive.
struct MenuLabel {
    std::string_view text;
    bool user_text = false;
    MenuLabel(std::string_view english) : text(english) {} // NOLINT: fixed labels read naturally
    MenuLabel(const char* english) : text(english) {}       // NOLINT
    static MenuLabel user(std::string_view t) {
        MenuLabel l(t);
        l.user_text = true;
        return l;
    }
};

// A label that begins with "Delete" or "Remove" (at least 6 bytes).
bool is_destructive_label(std::string_view label);

void menu_popup_style(gui::Ui& ui);
gui::Response menu_row(gui::Ui& ui, std::string_view icon, MenuLabel label, std::optional<std::string_view> trailing,
                       bool highlighted);
bool menu_item(gui::Ui& ui, std::string_view icon, MenuLabel label);
void menu_heading(gui::Ui& ui, std::string_view english);
void menu_separator(gui::Ui& ui);

// A submenu row (trailing arrow, highlighted while open) with its submenu's contents.
void submenu_row(gui::Ui& ui, std::string_view icon, MenuLabel label, std::string_view salt,
                 const std::function<void(gui::Ui&)>& contents);

} // namespace vorna
