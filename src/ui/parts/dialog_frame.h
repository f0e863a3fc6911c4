#pragma once
// The pieces every dialog shares: the modal window with the standard frame (or the toolkit's popup
// frame), the title, the wrapped text and the two kinds of dialog button.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gui/modal.h"
#include "gui/ui.h"

namespace vorna::ui {

// The standard dialog frame (the scheme's card fill, a 1-point border, the large corner radius,
// 24 points inside) or the toolkit's popup frame.
enum class DialogFrame : uint8_t { Standard, Popup };

// Shows one dialog in its modal window: id fixed per dialog, the body `width` points wide.
gui::ModalResponse dialog_modal(gui::Ctx& ctx, gui::Id id, DialogFrame frame, float width,
                                const std::function<void(gui::Ui&)>& body);

// The title line in "bold" at size (20 unless told), taking its height.
void dialog_title(gui::Ui& ui, std::string_view text, float size = 20);
// Text wrapped to the region's width in the colour, taking its height.
void dialog_text(gui::Ui& ui, std::string_view text, Color color, float size = 13);
// The main button: white label on the scheme's `button` fill. Reports itself for tests.
gui::Response dialog_main_button(gui::Ui& ui, std::string_view label, bool enabled = true);
// The plain button of the toolkit's default look ("Cancel" and the like).
gui::Response dialog_button(gui::Ui& ui, std::string_view label, bool enabled = true);
// A button row laid out from right to left: the main action first, so it stands rightmost.
void dialog_button_row(gui::Ui& ui, const std::function<void(gui::Ui&)>& buttons);
// The single-line field of a dialog over the region's width (10 × 8 points inside), framed.
gui::TextFieldResult dialog_field(gui::Ui& ui, gui::Id id, std::string& text, std::string_view hint,
                                  bool request_focus, size_t char_limit = 100000);

// The topmost dialog's Escape and Enter (consumed; dialogs below never see them).
bool dialog_escape(gui::Ui& ui);
bool dialog_enter(gui::Ui& ui);

} // namespace vorna::ui
