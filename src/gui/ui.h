#pragma once
// A layout region: the rectangle controls are placed in, its clip rectangle, the direction items
// follow (top-down, left-to-right, right-to-left, with the cross axis centred or not), the spacing
// between items, the width span, whether it is enabled and the opacity everything it paints gets.
// Controls reserve exactly the size they ask for; the painter helpers paint premultiplied colours
// into the region's draw list and, when a test switches the log on, record each shape.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/access.h"
#include "gui/ctx.h"
#include "gui/response.h"
#include "gui/theme.h"

namespace vorna::gui {

// Straight-alpha bytes as Dear ImGui's draw lists take them.
ImU32 to_imgui(Color c);

enum class Dir : uint8_t { TopDown, LeftToRight, RightToLeft };

struct Stroke {
    float width = 1;
    Color color;
};

struct GradientVertex {
    ImVec2 pos;
    Color color;
};

// One row of text laid out in one font: what was kept (with "…" when cut) and its exact size.
struct Galley {
    std::string text;
    FontId font;
    Color color;
    ImVec2 size{0, 0};
    bool elided = false;
};

// The text as one line: line breaks and control characters become spaces, ill-formed UTF-8 the
// replacement character. Cut first to the 4 KiB no row shows more of, unless `whole` (a paragraph
// that wraps keeps every word).
std::string one_line_text(std::string_view text, bool whole = false);
// Cut to the longest beginning that fits with "…"; max_width below 1 counts as 1.
Galley layout_elided(Ctx& ctx, std::string_view text, const FontId& font, Color color, float max_width);
// Exact width of one line.
ImVec2 text_size(Ctx& ctx, std::string_view text, const FontId& font);
// width plus the advances of text, added in order: a line measured in pieces this way measures
// exactly as text_size measures it whole.
float text_width_after(Ctx& ctx, float width, std::string_view text, const FontId& font);

class Painter {
public:
    Painter(Ctx& ctx, ImDrawList* list, ImRect clip, float opacity);
    // `corners`: which corners round (Dear ImGui's ImDrawFlags_RoundCorners… flags).
    void rect_filled(ImRect r, float radius, Color c, ImDrawFlags corners = ImDrawFlags_RoundCornersAll);
    void rect_stroke(ImRect r, float radius, Stroke s, StrokeKind kind);
    void circle_filled(ImVec2 centre, float radius, Color c);
    void circle_stroke(ImVec2 centre, float radius, Stroke s);
    void line(ImVec2 a, ImVec2 b, Stroke s);
    // Triangles over coloured vertices (gradients, fans).
    void mesh(std::span<const GradientVertex> vertices, std::span<const uint32_t> indices);
    void image(painter::TextureId texture, ImRect r, ImRect uv, Color tint, float radius,
               ImDrawFlags corners = ImDrawFlags_RoundCornersAll);
    // A soft shadow of the rounded rect, fading out over blur.
    void shadow(ImRect r, float radius, float blur, Color c);
    void text(ImVec2 top_left, const Galley& g, std::optional<Color> color = std::nullopt);
    // Text (or a lone icon) centred on a point.
    ImRect icon_text(ImVec2 centre, std::string_view text, const FontId& font, Color c);
    ImRect clip() const { return clip_; }
    float opacity() const { return opacity_; }

private:
    Color fade(Color c) const { return opacity_ >= 1.0f ? c : c.scaled(opacity_); }
    Ctx& ctx_;
    ImDrawList* list_;
    ImRect clip_;
    float opacity_;
};

class Ui {
public:
    // A region over the current Dear ImGui window's content rectangle.
    static Ui root(Ctx& ctx, std::string_view name);
    Ui(Ctx& ctx, Id id, ImRect max_rect, ImRect clip, Dir dir = Dir::TopDown, bool centre_cross = false);

    Ctx& ctx() const { return *ctx_; }
    Id id() const { return id_; }
    Id make_id(std::string_view salt) const { return gui::make_id(id_, salt); }
    ImRect max_rect() const { return max_; }
    ImRect clip_rect() const { return clip_; }
    Dir dir() const { return dir_; }
    ImVec2 cursor() const { return cursor_; }
    void set_cursor(ImVec2 c) { cursor_ = c; }
    // What is left in the layout direction; the full cross size.
    ImVec2 available() const;
    float available_width() const { return available().x; }
    // Everything placed so far.
    ImRect min_rect() const { return placed_ ? used_ : ImRect(cursor_, cursor_); }
    bool is_visible(const ImRect& r) const { return r.Max.y >= clip_.Min.y && r.Min.y <= clip_.Max.y && r.Max.x >= clip_.Min.x && r.Min.x <= clip_.Max.x; }

    // The next place of exactly size; the region's own counter names it when id is 0.
    ImRect reserve(ImVec2 size);
    Response allocate(ImVec2 size, uint8_t sense, Id id = 0);
    // Senses on a rectangle (cut to the clip rectangle) without moving the layout. A control that
    // gains the focus is scrolled into view with its ring.
    Response interact(const ImRect& r, Id id, uint8_t sense);
    // The pointer lies inside r on this region's window.
    bool pointer_in(const ImRect& r) const;
    void add_space(float amount);

    ImVec2 item_spacing() const { return spacing_; }
    void set_item_spacing(ImVec2 s) { spacing_ = s; }
    void set_item_spacing_y(float y) { spacing_.y = y; }
    // Keeps a top-down region's width within [min, max] (placement by the cross alignment).
    void set_min_width(float w);
    void set_max_width(float w);
    void multiply_opacity(float f);
    float opacity() const { return opacity_; }
    void set_enabled(bool on) { enabled_ = enabled_ && on; }
    bool enabled() const { return enabled_; }

    // A child region over rect, sharing context, window and opacity; its id is salted.
    Ui child(ImRect rect, Dir dir, bool centre_cross, std::string_view salt = "child") const;
    // A full-width row of the given height placed in this region, laid out by dir.
    ImRect row(float height, Dir dir, bool centre_cross, const std::function<void(Ui&)>& body);

    Painter painter() const;
    void widget_info(const Response& r, WidgetInfo info);
    void set_hand_cursor() const;
    // Modifier keys held now (Mods bits).
    uint16_t held_mods() const;
    bool window_focused() const { return ctx_->info().focused; }

    // The scroll area this region is inside (none at the root).
    void* scroll_window() const { return scroll_window_; }
    void set_scroll_window(void* w) { scroll_window_ = w; }
    // The popup this region draws (for closing it at the end of the frame).
    bool* close_request() const { return close_request_; }
    void set_close_request(bool* flag) { close_request_ = flag; }

private:
    friend bool culled_part(Ui& ui, Id id, const ImRect& rect, const std::function<void()>& draw);
    void note(const ImRect& r);

    Ctx* ctx_;
    Id id_;
    ImRect max_;
    ImRect clip_;
    Dir dir_;
    bool centre_;
    ImVec2 cursor_;
    ImVec2 spacing_{8, 6};
    ImRect used_;
    bool placed_ = false;
    bool enabled_ = true;
    float opacity_ = 1.0f;
    uint32_t counter_ = 0;
    ImDrawList* list_ = nullptr;
    void* window_ = nullptr;
    void* scroll_window_ = nullptr;
    Id rtl_row_ = 0; // the row laid out from its right end that this region is in
    bool* close_request_ = nullptr;
};

// Scrolls the region's scroll area (the smallest scroll) so that a control that gained the focus
// shows whole with its ring.
void scroll_to_focus(Ui& ui, const ImRect& control);

// A part of a scroll area that is drawn (by draw) only while rect is in view: out of view it keeps
// its place in the Tab order for its controls, and it is drawn once Tab walks into it and while
// the focus is on one of its controls. What it names by the region's counter is named from its id,
// so that no name, in it or after it, depends on which parts were drawn. True when drawn.
bool culled_part(Ui& ui, Id id, const ImRect& rect, const std::function<void()>& draw);

// Whether hover decorations may be drawn this frame.
bool hover_effects_on();

// The toolkit style's animation time (1/12 s, 0 with motion off) and whether hover texts wait
// for the pointer to rest; one style serves dark and light.
void set_motion_style(bool motion_off, bool tooltips_wait);
float style_animation_time();
bool tooltips_wait_for_rest();

// A hover text shown while the response is hovered (after the pointer rests 0.5 s when the style
// asks so). The shown text is logged to the accessibility log's tooltip list for tests.
void tooltip(Ui& ui, const Response& r, std::string_view text);
const std::vector<std::string>& shown_tooltips(Ctx& ctx);

} // namespace vorna::gui
