/*
 * Lays out widgets, measures and shortens text, and draws shapes. A Ui hands out rectangles along
 * one direction from a moving cursor, and records what it placed so that the Dear ImGui window can
 * size and scroll itself. Its painter takes the clip and opacity of that moment, reports shapes to
 * the context, and draws them if there is a draw list. Text is brought to its shown form before
 * measuring, so that the measured and the drawn characters agree.
 */
#include "gui/ui.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "base/perf.h"
#include "base/unicode.h"
#include "gui/fonts.h"
#include "gui/popup.h"
#include "gui/text_advances.h"
#include "gui/text_shaping.h"
#include "gui/textures.h"

namespace vorna::gui {

// Undoes premultiplication with rounding: 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128.
// Alpha 0 returns early to avoid dividing by zero, and the cap at 255 keeps an oversized channel
// from spilling into its neighbour. Red goes into the lowest byte, Dear ImGui's default layout.
ImU32 to_imgui(Color c) {
    if (c.a == 0)
        return 0;
    auto un = [&](uint8_t v) { return static_cast<ImU32>(std::min(255, (v * 255 + c.a / 2) / c.a)); };
    return un(c.r) | un(c.g) << 8 | un(c.b) << 16 | static_cast<ImU32>(c.a) << 24;
}

// ---- text ----

namespace {
constexpr size_t max_line_bytes = 4096; // no row shows more; longer texts are cut before measuring

ImFont* font_of(Ctx& ctx, const FontId& f) {
    return ctx.fonts().font(f);
}

// The form a line goes to the toolkit in (see text_shaping.h).
std::string shown_form(std::string_view line) {
    std::string out;
    // When display_line returns false, the line is shown as it stands.
    if (!display_line(line, out))
        out = line;
    return out;
}

// A line already in its shown form.
float shown_width(Ctx& ctx, float width, std::string_view shown, const FontId& font) {
    const CharAdvances advance(ctx, font);
    ctx.fonts().note(font, shown);
    size_t pos = 0;
    while (pos < shown.size())
        width += advance(next_char(shown, pos));
    return width;
}
} // namespace

CharAdvances::CharAdvances(Ctx& ctx, const FontId& font) : font_(font_of(ctx, font)), size_(font.size) {}

// For text already in its shown form; text_width_after is the way in for raw text.
float shown_text_width(Ctx& ctx, std::string_view shown, const FontId& font) {
    return shown_width(ctx, 0, shown, font);
}

// Turns control characters and the Unicode line and paragraph separators into one space each, so
// "a\r\nb" gets two spaces. The length limit applies unless whole is set.
std::string one_line_text(std::string_view text, bool whole) {
    if (!whole && text.size() > max_line_bytes)
        text = text.substr(0, max_line_bytes);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        // Printable ASCII as it is, a run at a time.
        const size_t from = pos;
        // Bytes of multi-byte characters fail this test whether char is signed or not, and so
        // reach the decoder below.
        while (pos < text.size() && text[pos] >= 0x20 && text[pos] < 0x7F)
            ++pos;
        out.append(text.substr(from, pos - from));
        if (pos == text.size())
            break;
        char32_t c = next_char(text, pos);
        if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029 || (c >= 0x80 && c < 0xA0))
            c = U' ';
        append_utf8(out, c);
    }
    return out;
}

ImVec2 text_size(Ctx& ctx, std::string_view text, const FontId& font) {
    // The height is the font size whatever the text holds, even when it is empty.
    return ImVec2(text_width_after(ctx, 0, text, font), font.size);
}

float text_width_after(Ctx& ctx, float width, std::string_view text, const FontId& font) {
    // Declared outside the condition because text may become a view into it and is read until the
    // end.
    std::string shown;
    if (display_line(text, shown))
        text = shown;
    return shown_width(ctx, width, text, font);
}

// The result holds the shown form, ready for Painter::text. Shaped text is cut by binary search,
// since its glyphs depend on their neighbours; other text is cut in a single pass over the
// advances.
Galley layout_elided(Ctx& ctx, std::string_view text, const FontId& font, Color color, float max_width) {
    Galley g;
    g.font = font;
    g.color = color;
    max_width = std::max(max_width, 1.0f);
    std::string line = one_line_text(text);
    const CharAdvances advance(ctx, font);
    const float ellipsis = advance(U'…');
    if (needs_shaping(line)) {
        // Shaped and reordered whole: a cut line keeps its logical beginning, "…" at its logical end.
        auto width = [&](std::string_view shown) { return shown_width(ctx, 0, shown, font); };
        std::string shown = shown_form(line);
        float w = width(shown);
        if (w > max_width) {
            // Entry n - 1 is the byte length of the first n characters, so a cut never splits one.
            std::vector<size_t> cuts; // code point boundaries
            for (size_t pos = 0; pos < line.size();) {
                next_char(line, pos);
                cuts.push_back(pos);
            }
            size_t lo = 0, hi = cuts.size(); // the longest beginning that fits with the mark
            while (lo < hi) {
                // Rounds up so that lo = mid always makes progress: with lo 3 and hi 4, rounding
                // down would try 3 again and never end. The search relies on longer beginnings not
                // being narrower.
                const size_t mid = (lo + hi + 1) / 2;
                if (width(shown_form(line.substr(0, cuts[mid - 1]) + "…")) <= max_width)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            // With lo at 0 only the mark is left, even where the mark alone is wider than the
            // limit.
            shown = shown_form(line.substr(0, lo ? cuts[lo - 1] : 0) + "…");
            w = width(shown);
            g.elided = true;
        }
        g.text = std::move(shown);
        g.size = ImVec2(w, font.size);
        return g;
    }
    ctx.fonts().note(font, line);
    float w = 0;
    size_t pos = 0;
    size_t fit_with_mark = 0; // bytes that fit together with the mark
    float width_with_mark = 0;
    while (pos < line.size()) {
        size_t start = pos;
        float a = advance(next_char(line, pos));
        // The whole text is tried first and the mark only counts once a character does not fit.
        // With advances and mark of 10 and a limit of 50, five characters stay whole, while six
        // become four and the mark.
        if (w + a > max_width) {
            g.text = line.substr(0, fit_with_mark) + "…";
            g.size = ImVec2(width_with_mark + ellipsis, font.size);
            g.elided = true;
            return g;
        }
        w += a;
        // Remembers the last cut that leaves room for the mark, so the overflow case need not go
        // back and measure again.
        if (w + ellipsis <= max_width) {
            fit_with_mark = pos;
            width_with_mark = w;
        }
        (void)start;
    }
    g.text = std::move(line);
    g.size = ImVec2(w, font.size);
    return g;
}

// ---- painter ----

Painter::Painter(Ctx& ctx, ImDrawList* list, ImRect clip, float opacity)
    : ctx_(ctx), list_(list), clip_(clip), opacity_(opacity) {}

namespace {
// Narrows the draw list's clip for one drawing call and restores it on leaving. It pushes only
// when the clip differs from the current one, because a changed clip can split Dear ImGui's draw
// commands, and it pops only what it pushed. A null list makes it do nothing.
struct ClipScope {
    ImDrawList* list;
    bool pushed = false;
    ClipScope(ImDrawList* l, const ImRect& clip) : list(l) {
        if (!list)
            return;
        ImVec4 cur =
            list->_ClipRectStack.Size ? list->_ClipRectStack.back() : ImVec4(-1e9f, -1e9f, 1e9f, 1e9f);
        if (cur.x != clip.Min.x || cur.y != clip.Min.y || cur.z != clip.Max.x || cur.w != clip.Max.y) {
            list->PushClipRect(clip.Min, clip.Max, true);
            pushed = true;
        }
    }
    ~ClipScope() {
        if (pushed)
            list->PopClipRect();
    }
};
} // namespace

void Painter::rect_filled(ImRect r, float radius, Color c, ImDrawFlags corners) {
    c = fade(c);
    // Reported before the early return, so the record also holds shapes that are fully faded or
    // have no draw list. The other drawing methods follow the same rule.
    ctx_.shapes().add(Shape{ShapeKind::RectFilled, r, radius, c});
    if (!list_ || c.a == 0)
        return;
    ClipScope clip(list_, clip_);
    // The kept shapes round all four corners; the few others are traced each time.
    if (corners == ImDrawFlags_RoundCornersAll)
        ctx_.fills().fill(*list_, r.Min, r.Max, to_imgui(c), radius);
    else
        list_->AddRectFilled(r.Min, r.Max, to_imgui(c), radius, corners);
}

void Painter::rect_stroke(ImRect r, float radius, Stroke s, StrokeKind kind) {
    Color c = fade(s.color);
    ctx_.shapes().add(Shape{ShapeKind::RectStroke, r, radius, c, s.width, kind});
    if (!list_ || c.a == 0 || s.width <= 0)
        return;
    // Dear ImGui strokes centred on the path; move the path by half the width.
    float half = s.width / 2;
    // With width 2 and Inside, the path of a box from 10 to 50 runs from 11 to 49, and the stroke
    // fills 10 to 12 at the near edge.
    float off = kind == StrokeKind::Outside ? half : kind == StrokeKind::Inside ? -half : 0.0f;
    ImRect p(r.Min.x - off, r.Min.y - off, r.Max.x + off, r.Max.y + off);
    ClipScope clip(list_, clip_);
    // The corner radius moves with the path, so the stroke's outer or inner edge keeps the radius
    // asked for; it stops at 0 for small radii drawn inside.
    list_->AddRect(p.Min, p.Max, to_imgui(c), std::max(0.0f, radius + off), 0, s.width);
}

void Painter::circle_filled(ImVec2 centre, float radius, Color c) {
    c = fade(c);
    ctx_.shapes().add(
        Shape{ShapeKind::CircleFilled,
              ImRect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius), radius, c});
    if (!list_ || c.a == 0 || radius <= 0)
        return;
    ClipScope clip(list_, clip_);
    // Zero segments lets Dear ImGui choose the count from the radius.
    list_->AddCircleFilled(centre, radius, to_imgui(c), 0);
}

void Painter::circle_stroke(ImVec2 centre, float radius, Stroke s) {
    Color c = fade(s.color);
    ctx_.shapes().add(
        Shape{ShapeKind::CircleStroke,
              ImRect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius), radius, c,
              s.width});
    if (!list_ || c.a == 0)
        return;
    ClipScope clip(list_, clip_);
    list_->AddCircle(centre, radius, to_imgui(c), 0, s.width);
}

void Painter::line(ImVec2 a, ImVec2 b, Stroke s) {
    Color c = fade(s.color);
    ctx_.shapes().add(Shape{ShapeKind::Line, ImRect(a, b), 0, c, s.width});
    if (!list_ || c.a == 0)
        return;
    ClipScope clip(list_, clip_);
    list_->AddLine(a, b, to_imgui(c), s.width);
}

// Indices count from this mesh's first vertex and must be below the number of vertices; they are
// not checked here.
void Painter::mesh(std::span<const GradientVertex> vertices, std::span<const uint32_t> indices) {
    if (vertices.empty())
        return;
    ImRect box(vertices[0].pos, vertices[0].pos);
    for (const auto& v : vertices)
        box.Add(v.pos);
    // The record keeps the bounding box and the first vertex's colour only, not the gradient.
    ctx_.shapes().add(Shape{ShapeKind::Mesh, box, 0, fade(vertices[0].color)});
    // A larger mesh would not fit 16-bit indices; it is recorded but not drawn.
    if (!list_ || indices.empty() || vertices.size() >= 65536)
        return;
    ClipScope clip(list_, clip_);
    // This texel of the font atlas is white, so the vertex colours come through unchanged.
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
    list_->PrimReserve(static_cast<int>(indices.size()), static_cast<int>(vertices.size()));
    // Read after PrimReserve, which can start a new vertex range and reset the index, and before
    // PrimWriteVtx, which advances it.
    ImDrawIdx base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    for (const auto& v : vertices)
        list_->PrimWriteVtx(v.pos, uv, to_imgui(fade(v.color)));
    for (uint32_t i : indices)
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void Painter::image(painter::TextureId texture, ImRect r, ImRect uv, Color tint, float radius,
                    ImDrawFlags corners) {
    tint = fade(tint);
    Shape s{ShapeKind::Image, r, radius, tint};
    s.uv = uv;
    s.texture = texture;
    ctx_.shapes().add(std::move(s));
    if (!list_ || tint.a == 0)
        return;
    ClipScope clip(list_, clip_);
    list_->AddImageRounded(TextureManager::to_imgui(texture), r.Min, r.Max, uv.Min, uv.Max, to_imgui(tint),
                           radius, corners);
}

void Painter::shadow(ImRect r, float radius, float blur, Color c) {
    c = fade(c);
    // The blur goes into the field that strokes use for their width.
    ctx_.shapes().add(Shape{ShapeKind::Shadow, r, radius, c, blur});
    if (!list_ || c.a == 0)
        return;
    ClipScope clip(list_, clip_);
    // Layers growing outwards, each fainter: a cheap blur.
    constexpr int layers = 6;
    for (int i = layers; i >= 1; --i) {
        // With blur 24 the outermost layer grows by 12 and the innermost by 2. Their weights are
        // about 0.06 and 0.33, so the shadow thickens towards the rectangle, where all six layers
        // overlap.
        float grow = blur * 0.5f * static_cast<float>(i) / layers;
        float weight = 1.0f / layers * (1.0f - static_cast<float>(i - 1) / layers) * 2.0f;
        ImRect g(r.Min.x - grow, r.Min.y - grow, r.Max.x + grow, r.Max.y + grow);
        list_->AddRectFilled(g.Min, g.Max, to_imgui(c.scaled(std::min(weight, 1.0f))), radius + grow);
    }
}

// Draws the galley's text as it is, without converting it to its shown form again. A given colour
// replaces the galley's own, and the painter's opacity applies to either.
void Painter::text(ImVec2 top_left, const Galley& g, std::optional<Color> color) {
    Color c = fade(color.value_or(g.color));
    Shape s{ShapeKind::Text, ImRect(top_left, ImVec2(top_left.x + g.size.x, top_left.y + g.size.y)), 0, c};
    s.text = g.text;
    s.family = g.font.family;
    s.size = g.font.size;
    ctx_.shapes().add(std::move(s));
    if (!list_ || c.a == 0 || g.text.empty())
        return;
    ImFont* f = ctx_.fonts().font(g.font);
    if (!f)
        return;
    const FontCache::Noted noted = ctx_.fonts().note(g.font, g.text);
    ClipScope clip(list_, clip_);
    // Vertices from here on belong to this text, so untint touches nothing drawn earlier.
    const int from = list_->VtxBuffer.Size;
    // A glyph on its way from a bake leaves its place blank until it lands, not the font's "?"; the
    // blank keeps the advance the text was measured with.
    const ImFontGlyph* question = f->FallbackGlyph;
    ImFontGlyph blank{};
    if (noted.waiting && question) {
        blank = *question;
        blank.Visible = 0;
        f->FallbackGlyph = &blank;
    }
    list_->AddText(f, g.font.size, top_left, to_imgui(c), g.text.data(), g.text.data() + g.text.size());
    // The font must not keep a pointer to the local blank after this call. Where nothing was
    // swapped, this writes back the same value.
    f->FallbackGlyph = question;
    if (noted.colour)
        ctx_.fonts().untint(*list_, from);
}

ImRect Painter::icon_text(ImVec2 centre, std::string_view text, const FontId& font, Color c) {
    c = fade(c);
    // Stays an empty rectangle at the centre when nothing is drawn, and the shape is still
    // recorded with it.
    ImRect covered(centre, centre);
    std::string shown;
    if (display_line(text, shown))
        text = shown;
    if (list_ && c.a != 0) {
        const bool colour = ctx_.fonts().note(font, text).colour;
        // A lone icon is drawn from its icon family (see paint_icon_text).
        size_t end = 0;
        // paint_icon_text switches a lone icon to the icon family, so the character has to be
        // noted for that family as well as for the one asked for. An empty text yields 0 and falls
        // outside the range.
        if (const char32_t first = text.empty() ? 0 : next_char(text, end);
            end == text.size() && first >= 0xE000 && first <= 0xF8FF)
            ctx_.fonts().note(
                {std::string(font.family == family_phosphor_fill ? family_icon_fill : family_icon_regular),
                 font.size},
                text);
        ClipScope clip(list_, clip_);
        const int from = list_->VtxBuffer.Size;
        covered = paint_icon_text(
            *list_, [this](const FontId& f) { return ctx_.fonts().font(f); }, centre.x, centre.y, text, font,
            to_imgui(c));
        if (colour)
            ctx_.fonts().untint(*list_, from);
    }
    Shape s{ShapeKind::Text, covered, 0, c};
    s.text = std::string(text);
    s.family = font.family;
    s.size = font.size;
    ctx_.shapes().add(std::move(s));
    return covered;
}

// ---- region ----

Ui Ui::root(Ctx& ctx, std::string_view name) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The bottom is at least the cursor's height, so a cursor below the work area gives an empty
    // region and not a negative one.
    ImRect rect(w->DC.CursorPos, ImVec2(w->WorkRect.Max.x, std::max(w->WorkRect.Max.y, w->DC.CursorPos.y)));
    Ui ui(ctx, gui::make_id(w->ID, name), rect, ImRect(w->ClipRect));
    return ui;
}

Ui::Ui(Ctx& ctx, Id id, ImRect max_rect, ImRect clip, Dir dir, bool centre_cross)
    : ctx_(&ctx), id_(id), max_(max_rect), clip_(clip), dir_(dir), centre_(centre_cross) {
    // A right-to-left region starts at its right edge, and the cursor then marks the right side of
    // the next item.
    cursor_ = dir == Dir::RightToLeft ? ImVec2(max_.Max.x, max_.Min.y) : max_.Min;
    if (dir == Dir::RightToLeft)
        rtl_row_ = id;
    // Without a Dear ImGui context the region still lays out, and its painter records shapes
    // without drawing them.
    if (ImGui::GetCurrentContext()) {
        ImGuiWindow* w = ImGui::GetCurrentWindow();
        list_ = w ? w->DrawList : nullptr;
        window_ = w;
    }
}

// What is left along the direction, never negative, and the full extent across it.
ImVec2 Ui::available() const {
    switch (dir_) {
    case Dir::TopDown:
        return ImVec2(max_.GetWidth(), std::max(0.0f, max_.Max.y - cursor_.y));
    case Dir::LeftToRight:
        return ImVec2(std::max(0.0f, max_.Max.x - cursor_.x), max_.GetHeight());
    case Dir::RightToLeft:
        return ImVec2(std::max(0.0f, cursor_.x - max_.Min.x), max_.GetHeight());
    }
    return ImVec2(0, 0);
}

void Ui::note(const ImRect& r) {
    // The first rectangle replaces used_, since joining it to the initial value could stretch the
    // used area to a place where nothing was put.
    if (placed_)
        used_.Add(r);
    else
        used_ = r;
    placed_ = true;
    if (auto* w = static_cast<ImGuiWindow*>(window_)) {
        // Scroll extents and auto-sized windows see what was placed.
        w->DC.CursorMaxPos = ImMax(w->DC.CursorMaxPos, r.Max);
    }
}

// Does not check for room: items may run past the region, and callers that care ask available
// first. From cursor 10, an item 30 wide with spacing 8 takes 10 to 40 and leaves the cursor at
// 48. That trailing gap moves the cursor but is not part of the used area. Centred items ignore
// the cursor's cross position and use the middle of the region.
ImRect Ui::reserve(ImVec2 size) {
    size.x = std::max(0.0f, size.x);
    size.y = std::max(0.0f, size.y);
    ImRect r;
    switch (dir_) {
    case Dir::TopDown: {
        float x = centre_ ? max_.GetCenter().x - size.x / 2 : cursor_.x;
        r = ImRect(x, cursor_.y, x + size.x, cursor_.y + size.y);
        cursor_.y += size.y + spacing_.y;
        break;
    }
    case Dir::LeftToRight: {
        float y = centre_ ? max_.GetCenter().y - size.y / 2 : cursor_.y;
        r = ImRect(cursor_.x, y, cursor_.x + size.x, y + size.y);
        cursor_.x += size.x + spacing_.x;
        break;
    }
    case Dir::RightToLeft: {
        float y = centre_ ? max_.GetCenter().y - size.y / 2 : cursor_.y;
        r = ImRect(cursor_.x - size.x, y, cursor_.x, y + size.y);
        cursor_.x -= size.x + spacing_.x;
        break;
    }
    }
    note(r);
    return r;
}

Response Ui::allocate(ImVec2 size, uint8_t sense, Id id) {
    ImRect r = reserve(size);
    // An automatic id comes from the running count, so it stays the same between frames only while
    // the same number of counted items precedes it. Items that come and go should pass their own
    // id.
    if (id == 0)
        id = gui::make_id(id_, static_cast<uint64_t>(++counter_));
    return interact(r, id, sense);
}

Response Ui::interact(const ImRect& r, Id id, uint8_t sense) {
    // Only the part inside the clip can be hit, so a control scrolled half out of view does not
    // react beyond the edge. The response still carries the full rectangle for drawing.
    ImRect cut(ImMax(r.Min, clip_.Min), ImMin(r.Max, clip_.Max));
    bool empty = cut.Min.x >= cut.Max.x || cut.Min.y >= cut.Max.y;
    if (empty)
        cut = ImRect(r.Min, r.Min); // nothing to hit, but focus and reports still work
    Response resp = gui::interact(*ctx_, cut, id, sense, enabled_, rtl_row_, r.GetCenter().x);
    resp.rect = r;
    if (resp.gained_focus)
        scroll_to_focus(*this, r);
    return resp;
}

void scroll_to_focus(Ui& ui, const ImRect& control) {
    constexpr float ring = 4; // the ring's outer edge, outside the control
    ImRect whole = control;
    whole.Expand(ring);
    // A view lower than the control and that reach (a list one row high): the control with what
    // of the reach the view has room for, so that a ring drawn inside it shows whole and one
    // outside it loses the least.
    if (auto* w = static_cast<ImGuiWindow*>(ui.scroll_window());
        w && whole.GetHeight() > w->InnerClipRect.GetHeight()) {
        whole = control;
        // In a view 30 high, a control of 26 would need 34 with the reach; it gets floor(4 / 2) =
        // 2 on either side and fills the view exactly.
        whole.Expand(ImVec2(ring, std::max(0.0f, std::floor((w->InnerClipRect.GetHeight() - control.GetHeight()) / 2))));
    }
    scroll_to_rect(ui, whole, false, 0.3f);
}

// Skips drawing a part that is out of view, unless it holds the focus, and returns whether it was
// drawn. A skipped part is still registered as a region, so the focus order knows about it.
bool culled_part(Ui& ui, Id id, const ImRect& rect, const std::function<void()>& draw) {
    FocusState& focus = ui.ctx().focus();
    if (!ui.is_visible(rect) && !focus.holds(id)) {
        focus.register_region(id);
        return false;
    }
    const size_t from = focus.mark();
    // Automatic ids inside the part count from a number made from its own id, and the outer count
    // is put back afterwards. Items after the part therefore keep their ids whether it was drawn
    // or skipped. The high bit keeps these numbers away from ordinary small counts.
    const uint32_t counter = std::exchange(ui.counter_, static_cast<uint32_t>(id) | 0x80000000u);
    draw();
    ui.counter_ = counter;
    focus.end_region(id, from);
    return true;
}

// Tests the visible part only. A window with another root under the pointer, such as one lying on
// top, makes this false, while child windows of the same root do not.
bool Ui::pointer_in(const ImRect& r) const {
    ImGuiContext& g = *GImGui;
    if (!ImGui::IsMousePosValid(&g.IO.MousePos))
        return false;
    ImRect cut(ImMax(r.Min, clip_.Min), ImMin(r.Max, clip_.Max));
    if (!cut.Contains(g.IO.MousePos))
        return false;
    auto* w = static_cast<ImGuiWindow*>(window_);
    return !w || !g.HoveredWindow || g.HoveredWindow == w || g.HoveredWindow->RootWindow == w->RootWindow;
}

void Ui::add_space(float amount) {
    switch (dir_) {
    case Dir::TopDown:
        cursor_.y += amount;
        // Noted so that space at the end of a column counts towards the window's scroll extent;
        // space inside a row is not noted.
        note(ImRect(cursor_.x, cursor_.y - amount, cursor_.x, cursor_.y));
        break;
    case Dir::LeftToRight:
        cursor_.x += amount;
        break;
    case Dir::RightToLeft:
        cursor_.x -= amount;
        break;
    }
}

// Widens to the right only. The window hears of the width even if the region was already wide
// enough, so an auto-sized window does not shrink below it.
void Ui::set_min_width(float w) {
    if (max_.GetWidth() < w)
        max_.Max.x = max_.Min.x + w;
    if (auto* win = static_cast<ImGuiWindow*>(window_))
        win->DC.CursorMaxPos.x = std::max(win->DC.CursorMaxPos.x, max_.Min.x + w);
}

// Only ever narrows. For a region from 0 to 400 and a width of 100, the result is 150 to 250 when
// centred, 300 to 400 from right to left, and 0 to 100 otherwise.
void Ui::set_max_width(float w) {
    if (max_.GetWidth() <= w)
        return;
    // Edges snap to 1/32 of a unit: 10.02 becomes 10.03125.
    auto round32 = [](float v) { return std::round(v * 32.0f) / 32.0f; };
    float lo = max_.Min.x, hi = max_.Min.x + w;
    if (centre_) {
        float c = max_.GetCenter().x;
        lo = c - w / 2;
        hi = c + w / 2;
    } else if (dir_ == Dir::RightToLeft) {
        lo = max_.Max.x - w;
        hi = max_.Max.x;
    }
    lo = round32(lo);
    hi = round32(hi);
    // Items already placed are not moved, so the region stays wide enough to hold them.
    if (placed_) {
        lo = std::min(lo, used_.Min.x);
        hi = std::max(hi, used_.Max.x);
    }
    max_.Min.x = lo;
    max_.Max.x = hi;
    // The left edge may have moved, and the next item in a column starts from it.
    if (dir_ == Dir::TopDown)
        cursor_.x = lo;
}

// Can only lower the opacity, and a NaN or infinite factor is ignored. Painters and children made
// earlier keep the value they were given.
void Ui::multiply_opacity(float f) {
    if (std::isfinite(f))
        opacity_ *= std::clamp(f, 0.0f, 1.0f);
}

// Takes no space from this region and reports nothing back to it, so the caller reserves the
// rectangle first, as row does. Two children with the same salt get the same id.
Ui Ui::child(ImRect rect, Dir dir, bool centre_cross, std::string_view salt) const {
    Ui c(*ctx_, gui::make_id(id_, salt), rect, ImRect(ImMax(clip_.Min, rect.Min), ImMin(clip_.Max, rect.Max)),
         dir, centre_cross);
    // Items may spill out of a child's rect (a row's own content is clipped by the region's clip).
    c.clip_ = clip_;
    c.spacing_ = spacing_;
    c.enabled_ = enabled_;
    c.opacity_ = opacity_;
    c.list_ = list_;
    c.window_ = window_;
    c.scroll_window_ = scroll_window_;
    if (dir != Dir::RightToLeft)
        c.rtl_row_ = rtl_row_; // a group inside a right-to-left row is walked with the row
    c.close_request_ = close_request_;
    return c;
}

// Takes all the width left, so in a horizontal region nothing fits after it. The count in the salt
// keeps the ids of several rows apart.
ImRect Ui::row(float height, Dir dir, bool centre_cross, const std::function<void(Ui&)>& body) {
    ImRect r = reserve(ImVec2(available().x, height));
    Ui c = child(r, dir, centre_cross, "row" + std::to_string(++counter_));
    body(c);
    return r;
}

Painter Ui::painter() const {
    return Painter(*ctx_, list_, clip_, opacity_);
}

// Fills in the id, rectangle and root window from the response. One event is reported at most, in
// the order tested, so a click that also moves the focus counts as a click; with none of them, the
// caller's own event stays.
void Ui::widget_info(const Response& r, WidgetInfo info) {
    info.id = r.id;
    info.rect = r.rect;
    if (const auto* w = static_cast<const ImGuiWindow*>(window_))
        info.window = w->RootWindow ? w->RootWindow->ID : w->ID;
    if (r.clicked)
        info.event = AccessEvent::Clicked;
    else if (r.double_clicked)
        info.event = AccessEvent::DoubleClicked;
    else if (r.gained_focus)
        info.event = AccessEvent::FocusGained;
    else if (r.changed)
        info.event = AccessEvent::ValueChanged;
    ctx_->add_widget_info(std::move(info));
}

void Ui::set_hand_cursor() const {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

uint16_t Ui::held_mods() const {
    const ImGuiIO& io = ImGui::GetIO();
    return static_cast<uint16_t>((io.KeyShift ? ModShift : 0) | (io.KeyCtrl ? ModCtrl : 0) |
                                 (io.KeyAlt ? ModAlt : 0) | (io.KeySuper ? ModSuper : 0));
}

// ---- style and hover texts ----

namespace {
std::atomic<float> animation_time{1.0f / 12.0f};
std::atomic<bool> tooltip_wait{true};
} // namespace

bool hover_effects_on() {
    return !hover_effects_off();
}

// The two values are independent and guard no other data, so relaxed order is enough.
void set_motion_style(bool motion_is_off, bool tooltips_wait) {
    animation_time.store(motion_is_off ? 0.0f : 1.0f / 12.0f, std::memory_order_relaxed);
    tooltip_wait.store(tooltips_wait, std::memory_order_relaxed);
}

float style_animation_time() {
    return animation_time.load(std::memory_order_relaxed);
}

bool tooltips_wait_for_rest() {
    return tooltip_wait.load(std::memory_order_relaxed);
}

// Call it on frames without hover too: that is where the start time is forgotten, so that the next
// hover waits again.
void tooltip(Ui& ui, const Response& r, std::string_view text) {
    Ctx& ctx = ui.ctx();
    Id key = gui::make_id(r.id, "tooltip");
    if (!r.hovered || text.empty()) {
        ctx.memory().remove(key);
        return;
    }
    double now = ctx.time();
    double& since = ctx.memory().get_or_transient<double>(key, now, now);
    ctx.memory().set_rest(key, true);
    constexpr double rest = 0.5;
    if (tooltips_wait_for_rest() && now - since < rest) {
        // A resting pointer sends no input, so a frame has to be asked for. After 0.2 seconds of
        // hover it is due in 0.3.
        ctx.request_repaint_after(rest - (now - since));
        return;
    }
    ctx.tooltips().emplace_back(text);
    ImGui::BeginTooltip();
    // Passed unformatted, so a percent sign in the text is shown as it is.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

const std::vector<std::string>& shown_tooltips(Ctx& ctx) {
    return ctx.tooltips();
}

} // namespace vorna::gui
