#pragma once
// How every text and icon looks: the embedded fonts and the named font families built from them,
// the spacing and text styles in which the program departs from the toolkit's defaults, icon glyphs
// placed by the middle of their outline, and the easing curve shared by the animations.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "base/color.h"
#include "gui/memory.h"

namespace vorna {

namespace gui {
class Ctx;
}

// Family names. A text family's fonts are tried in order: a glyph comes from the first that has it.
inline constexpr std::string_view family_proportional = "proportional";
inline constexpr std::string_view family_medium = "medium";
inline constexpr std::string_view family_semibold = "semibold";
inline constexpr std::string_view family_bold = "bold";
inline constexpr std::string_view family_icon_regular = "icon-regular";
inline constexpr std::string_view family_icon_fill = "icon-fill";
inline constexpr std::string_view family_monospace = "monospace";
// Asked for by widgets that want the filled style of an icon; not a registered family.
inline constexpr std::string_view family_phosphor_fill = "phosphor-fill";

// The toolkit's built-in font (Dear ImGui's own), the whole of its default set.
inline constexpr std::string_view builtin_font_key = "ProggyClean";

struct FontDefinitions {
    // Font bytes by key; the built-in font has no bytes of its own.
    std::map<std::string, std::span<const uint8_t>, std::less<>> data;
    std::map<std::string, std::vector<std::string>, std::less<>> families;
};

// The toolkit's default set: its built-in font as the proportional and the monospace family.
FontDefinitions default_font_definitions();
// The program's set: Geist and Inter in four weights, the two icon fonts, and the families built
// from them over the default set's proportional list.
FontDefinitions ui_font_definitions();
// "Geist-{weight}", "Inter-{weight}", then the tail.
std::vector<std::string> weight_family_fonts(const std::vector<std::string>& tail, std::string_view weight);

// "phosphor" and "phosphor-fill": fonts that hold only icons.
bool is_icon_font(std::string_view key);

// Code points of the icon fonts.
inline constexpr ImWchar icon_first = 0xE000, icon_last = 0xEE83;

// Bakes one family at one pixel size into the atlas, its fonts merged in fallback order; text
// fonts take text_ranges, icon fonts the icon range. Null when the family has no usable font.
ImFont* build_family_font(ImFontAtlas& atlas, const FontDefinitions& fonts, std::string_view family,
                          float pixels, const ImWchar* text_ranges);

struct FontId {
    std::string family;
    float size = 13.0f;
};

enum class TextStyle : uint8_t { Small, Body, Button, Heading, Monospace };

// The style values the program sets; everything else keeps the toolkit's defaults.
struct UiStyle {
    std::map<TextStyle, FontId> text_styles = {
        {TextStyle::Small, {std::string(family_proportional), 13.0f}},
        {TextStyle::Body, {std::string(family_proportional), 13.0f}},
        {TextStyle::Button, {std::string(family_proportional), 13.0f}},
        {TextStyle::Heading, {std::string(family_proportional), 13.0f}},
        {TextStyle::Monospace, {std::string(family_monospace), 13.0f}},
    };
    ImVec2 item_spacing{8, 3};
    ImVec2 button_padding{4, 1};
    float menu_margin = 6;
    bool floating_scroll_bars = false;
    float scroll_bar_width = 10;
    bool selectable_labels = true;
};

void apply_ui_style(UiStyle& style);
// The part Dear ImGui's own widgets read.
void write_imgui_style(const UiStyle& style, ImGuiStyle& imgui);

// Hands the program's font set and text styles to the toolkit's font cache (also kept as
// installed_fonts and ui_style) and sets the program's style values in the context's style.
void install_fonts(gui::Ctx& ctx);
// The font set installed last; the toolkit's default set before any install.
FontDefinitions installed_fonts();
UiStyle ui_style();

namespace gui {

// The toolkit's own look: its widgets, panels, windows and text in a theme's colours and corners.
// Written into the Dear ImGui style of every window's context (the mini player's too); what Dear ImGui
// has no colour for (links, the text cursor, the popup shadow) is kept here for our own drawing.
struct WidgetVisuals {
    Color fill;     // and weak fill
    Color text;     // text stroke, 1 wide
    float radius = 0;
};
struct Visuals {
    bool dark = true;
    Color text;            // text colour override
    Color panel_fill;      // ImGuiCol_WindowBg
    Color window_fill;     // ImGuiCol_PopupBg
    Color extreme_bg;      // ImGuiCol_FrameBg under text fields
    Color faint_bg;        // ImGuiCol_TableRowBgAlt (striped rows)
    Color hyperlink;
    Color selection_fill;  // ImGuiCol_TextSelectedBg, ImGuiCol_Header
    Color selection_stroke; // 1 wide: ImGuiCol_CheckMark, ImGuiCol_SliderGrab(Active)
    Color window_stroke;   // 1 wide: ImGuiCol_Border, ImGuiCol_Separator
    float window_radius = 0;  // WindowRounding, ChildRounding
    float menu_radius = 0;    // PopupRounding
    Color shadow;           // offset (0, 8), blur 24, spread 0; drawn under our popups
    Color cursor;           // 1.5 wide
    Color noninteractive_text; // ImGuiCol_TextDisabled
    WidgetVisuals inactive;    // ImGuiCol_Button, FrameBg
    WidgetVisuals hovered;     // ImGuiCol_ButtonHovered, FrameBgHovered
    WidgetVisuals active;      // ImGuiCol_ButtonActive, FrameBgActive, HeaderActive
    WidgetVisuals open;        // ImGuiCol_HeaderHovered (open menus and combo boxes)
    bool operator==(const Visuals&) const = default;
};

// Writes the visuals into the style of every context of the runtime, starting from Dear ImGui's own
// dark or light colours; windows opened later copy the main window's style.
void apply_style(gui::Ctx& ctx, const Visuals& visuals);
// The same for one Dear ImGui style (tests).
void write_visuals(const Visuals& visuals, ImGuiStyle& style);
// The visuals applied last.
Visuals current_visuals();

} // namespace gui

// Where the middle of an icon's outline lies from the middle of its glyph box: (dx, dy) in units
// of the font size, (0, 0) for a code point the icon font lacks. Cached; callable from any thread.
std::pair<float, float> icon_glyph_metrics(char32_t code_point, bool filled);

struct IconFontFacts {
    int units_per_em, ascent, descent;
};
std::optional<IconFontFacts> icon_font_facts(bool filled);

using FontResolver = std::function<ImFont*(const FontId&)>;

// Draws text on one line centred on (x, y); a lone private-use character is drawn from the icon
// family with the middle of its outline on the point. Returns the rectangle the text covers.
ImRect paint_icon_text(ImDrawList& list, const FontResolver& fonts, float x, float y, std::string_view text,
                       const FontId& font, ImU32 color);
inline ImRect paint_icon_text_owned(ImDrawList& list, const FontResolver& fonts, float x, float y,
                                    std::string text, const FontId& font, ImU32 color) {
    return paint_icon_text(list, fonts, x, y, text, font, color);
}

// 1 − (1 − t)³ of the time since the id was first asked for, over duration seconds; asks for frames
// until it reaches 1. With motion off: 1 at once.
float ease_out_progress(gui::Ctx& ctx, gui::Id id, float duration);
// The same over an explicit memory, clock and frame request.
float ease_out_progress(gui::Memory& memory, gui::Id id, double now, float duration, bool motion_off,
                        const std::function<void()>& request_frame);

} // namespace vorna
