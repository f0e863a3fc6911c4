/*
 * Builds the font families, turns theme colours into Dear ImGui styles, centres icons by their
 * outline and computes the easing curve. install_fonts keeps a copy of the font set and style for
 * later readers and passes the set to the context's font cache; build_family_font turns one family
 * of such a set into an atlas font. apply_style does the like for colours, over the contexts of a
 * runtime. The installed fonts, the current visuals and the icon metrics are process-wide, each
 * behind its own mutex, and readers get copies.
 */
#include "gui/theme.h"

#include <algorithm>
#include <cfloat>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "base/perf.h"
#include "gui/ctx.h"
#include "gui/fonts.h"
#include "gui/fonts_data.h"
#include "gui/popup.h"
#include "gui/runtime.h"

namespace vorna {

namespace {

constexpr const char* weights[] = {"Regular", "Medium", "SemiBold", "Bold"};

// The one code point of a text that holds exactly one character; none otherwise.
std::optional<char32_t> lone_code_point(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    auto b = static_cast<unsigned char>(text[0]);
    // The lead byte gives the length, and the text must be exactly that long. U+E3D0 is EE 8F 90:
    // EE shifted right by 4 is 14, so three bytes; the bits 0E, 0F and 10 then join to E3D0. A
    // continuation byte in first place gives 0 and is refused.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || text.size() != len)
        return std::nullopt;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t i = 1; i < len; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c >> 6) != 2)
            return std::nullopt;
        cp = cp << 6 | (c & 0x3F);
    }
    return cp;
}

// Owns one FreeType library and one face opened from memory. A failure at either step leaves face
// null, which callers must check. FreeType reads from the given bytes without copying them, so
// they must outlive this object.
struct FtFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit FtFace(std::span<const uint8_t> data) {
        if (data.empty() || FT_Init_FreeType(&library) != 0)
            return;
        if (FT_New_Memory_Face(library, data.data(), FT_Long(data.size()), 0, &face) != 0)
            face = nullptr;
    }
    ~FtFace() {
        // The face belongs to the library and has to go first.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    // A copy would release the same handles twice.
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;
};

std::span<const uint8_t> icon_font_data(bool filled) {
    return embedded_font(filled ? "phosphor-fill" : "phosphor");
}

// Measures in unscaled font units and divides by the line height, so the result holds for any
// pixel size. A failure at any step gives (0, 0), which leaves the icon centred by its glyph box.
std::pair<float, float> measure_icon(char32_t code_point, bool filled) {
    FtFace f(icon_font_data(filled));
    if (!f.face)
        return {0, 0};
    FT_UInt glyph = FT_Get_Char_Index(f.face, FT_ULong(code_point));
    if (glyph == 0)
        return {0, 0};
    if (FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return {0, 0};
    FT_GlyphSlot slot = f.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0)
        return {0, 0};
    const double advance = double(slot->metrics.horiAdvance);
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box); // every point, control points included
    if (box.xMin > box.xMax)
        return {0, 0};
    const double ascent = f.face->ascender, descent = f.face->descender;
    // At least 1, so that a face without vertical metrics cannot cause a division by zero.
    const double h = std::max(ascent - descent, 1.0);
    // With a height of 1000, an advance of 960 and an outline from x 100 to 900, dx is (500 - 480)
    // / 1000 = 0.02: the outline sits right of the middle.
    double dx = ((double(box.xMin) + double(box.xMax)) / 2 - advance / 2) / h;
    // Font y grows upwards and screen y downwards, so the distance is taken from the ascent. With
    // ascent 900, descent -100 and an outline from y 100 to 500, dy is (900 - 300) / 1000 - 0.5 =
    // 0.1, below the middle.
    double dy = (ascent - (double(box.yMin) + double(box.yMax)) / 2) / h - 0.5;
    return {float(dx), float(dy)};
}

struct MetricsCache {
    std::mutex mutex;
    std::map<std::pair<char32_t, bool>, std::pair<float, float>> map;
};
// Starts with the default fonts and style, so readers get usable values before install_fonts has
// run.
struct Installed {
    std::mutex mutex;
    FontDefinitions fonts = default_font_definitions();
    UiStyle style;
};
Installed& installed() {
    static Installed value;
    return value;
}

MetricsCache& icon_metrics_cache() {
    static MetricsCache cache;
    return cache;
}

} // namespace

bool is_icon_font(std::string_view key) {
    return key == "phosphor" || key == "phosphor-fill";
}

FontDefinitions default_font_definitions() {
    FontDefinitions d;
    // The empty span is deliberate: build_family_font recognises this key and asks Dear ImGui for
    // the font instead of reading bytes.
    d.data[std::string(builtin_font_key)] = {};
    d.families[std::string(family_proportional)] = {std::string(builtin_font_key)};
    d.families[std::string(family_monospace)] = {std::string(builtin_font_key)};
    return d;
}

std::vector<std::string> weight_family_fonts(const std::vector<std::string>& tail, std::string_view weight) {
    std::vector<std::string> out = {"Geist-" + std::string(weight), "Inter-" + std::string(weight)};
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

FontDefinitions ui_font_definitions() {
    FontDefinitions d = default_font_definitions();
    for (const char* w : weights)
        for (const char* f : {"Geist-", "Inter-"}) {
            std::string key = std::string(f) + w;
            d.data[key] = embedded_font(key);
        }
    std::vector<std::string> tail;
    // Copied before the proportional list is overwritten below, because all four weights end in
    // this same tail.
    if (auto it = d.families.find(family_proportional); it != d.families.end())
        tail = it->second;
    // The reference stays valid while more families are added, since inserting into a std::map
    // does not move its elements.
    auto& proportional = d.families[std::string(family_proportional)];
    proportional = weight_family_fonts(tail, "Regular");
    d.families[std::string(family_medium)] = weight_family_fonts(tail, "Medium");
    d.families[std::string(family_semibold)] = weight_family_fonts(tail, "SemiBold");
    d.families[std::string(family_bold)] = weight_family_fonts(tail, "Bold");
    d.data["phosphor"] = embedded_font("phosphor");
    // Puts the icon font behind the first text font, or first in an empty list. The regular family
    // becomes Geist-Regular, phosphor, Inter-Regular, ProggyClean, so phosphor's icons win over
    // private-use glyphs of the later fonts.
    auto insert_second = [](std::vector<std::string>& list) {
        list.insert(list.begin() + std::ptrdiff_t(std::min<size_t>(1, list.size())), "phosphor");
    };
    insert_second(proportional);
    for (auto family : {family_medium, family_semibold, family_bold})
        insert_second(d.families[std::string(family)]);
    d.data["phosphor-fill"] = embedded_font("phosphor-fill");
    d.families[std::string(family_icon_regular)] = {"phosphor"};
    d.families[std::string(family_icon_fill)] = {"phosphor-fill"};
    return d;
}

ImFont* build_family_font(ImFontAtlas& atlas, const FontDefinitions& fonts, std::string_view family,
                          float pixels, const ImWchar* text_ranges) {
    // Static because the atlas keeps the pointer and reads the ranges when it is built, after this
    // call has returned. The caller's text_ranges must live as long for the same reason.
    static const ImWchar icon_ranges[] = {icon_first, icon_last, 0};
    auto it = fonts.families.find(family);
    if (it == fonts.families.end())
        return nullptr;
    ImFont* font = nullptr;
    for (const auto& key : it->second) {
        auto data = fonts.data.find(key);
        // A key without an entry in the data map is skipped, and the family goes on with its other
        // fonts.
        if (data == fonts.data.end())
            continue;
        ImFontConfig cfg;
        cfg.MergeMode = font != nullptr; // the first source keeps a code point
        cfg.SizePixels = pixels;
        cfg.FontDataOwnedByAtlas = false; // the bytes are the program's own
        ImFont* added = nullptr;
        if (key == builtin_font_key) {
            added = atlas.AddFontDefault(&cfg);
        } else if (!data->second.empty()) {
            added = atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(data->second.data()),
                                               int(data->second.size()), pixels, &cfg,
                                               is_icon_font(key) ? icon_ranges : text_ranges);
        }
        // A font with empty bytes adds nothing and leaves this null, so the first one that loads
        // becomes the base and later ones merge into it.
        if (!font)
            font = added;
    }
    return font;
}

// Monospace is not set here and keeps the size and family it had in the given style.
void apply_ui_style(UiStyle& style) {
    style.text_styles[TextStyle::Small] = {std::string(family_proportional), 11.5f};
    style.text_styles[TextStyle::Body] = {std::string(family_proportional), 13.5f};
    style.text_styles[TextStyle::Button] = {std::string(family_medium), 13.0f};
    style.text_styles[TextStyle::Heading] = {std::string(family_bold), 26.0f};
    style.item_spacing = {8, 6};
    style.button_padding = {12, 7};
    style.menu_margin = 6;
    style.floating_scroll_bars = true;
    style.scroll_bar_width = 8;
    style.selectable_labels = false;
}

void write_imgui_style(const UiStyle& style, ImGuiStyle& imgui) {
    imgui.ItemSpacing = style.item_spacing;
    imgui.FramePadding = style.button_padding;
    imgui.ScrollbarSize = style.scroll_bar_width;
}

// The copy for installed_fonts is taken first, because the font set is moved into the context's
// cache afterwards.
void install_fonts(gui::Ctx& ctx) {
    UiStyle style;
    apply_ui_style(style);
    FontDefinitions fonts = ui_font_definitions();
    {
        auto& i = installed();
        std::lock_guard lock(i.mutex);
        i.fonts = fonts;
        i.style = style;
    }
    // Baked by the toolkit before its next frame, for the window's scale.
    ctx.fonts().install(std::move(fonts), style.text_styles);
    // One Dear ImGui style serves the dark and the light theme of a context.
    gui::ContextScope scope(ctx.imgui());
    // GetStyle returns the style of the current context, so the scope above must be open at this
    // point.
    write_imgui_style(style, ImGui::GetStyle());
}

namespace {

// Dear ImGui's style colours are straight (not premultiplied) floats.
ImVec4 straight(Color c) {
    // Handled apart, since the division by alpha below would be by zero.
    if (c.a == 0)
        return ImVec4(0, 0, 0, 0);
    const float a = c.a / 255.0f;
    // A premultiplied 64 at alpha 128 gives 0.5. The cap holds channels that are larger than their
    // alpha at 1.
    auto un = [a](uint8_t v) { return std::min(1.0f, v / 255.0f / a); };
    return ImVec4(un(c.r), un(c.g), un(c.b), a);
}

struct CurrentVisuals {
    std::mutex mutex;
    gui::Visuals visuals;
};
CurrentVisuals& current_visuals_store() {
    static CurrentVisuals value;
    return value;
}

} // namespace

// Sets all colours from the built-in dark or light set first, then overwrites those the theme
// defines; the reverse order would lose the theme. Only the given style is touched, so no context
// has to be current.
void gui::write_visuals(const Visuals& v, ImGuiStyle& style) {
    // Dear ImGui's own colours for everything not set below.
    if (v.dark)
        ImGui::StyleColorsDark(&style);
    else
        ImGui::StyleColorsLight(&style);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = straight(v.text);
    c[ImGuiCol_TextDisabled] = straight(v.noninteractive_text);
    c[ImGuiCol_WindowBg] = straight(v.panel_fill);
    c[ImGuiCol_PopupBg] = straight(v.window_fill);
    c[ImGuiCol_FrameBg] = straight(v.extreme_bg);
    c[ImGuiCol_FrameBgHovered] = straight(v.hovered.fill);
    c[ImGuiCol_FrameBgActive] = straight(v.active.fill);
    c[ImGuiCol_TableRowBgAlt] = straight(v.faint_bg);
    c[ImGuiCol_TextSelectedBg] = straight(v.selection_fill);
    c[ImGuiCol_Header] = straight(v.selection_fill);
    c[ImGuiCol_HeaderHovered] = straight(v.open.fill);
    c[ImGuiCol_HeaderActive] = straight(v.active.fill);
    c[ImGuiCol_CheckMark] = straight(v.selection_stroke);
    c[ImGuiCol_SliderGrab] = straight(v.selection_stroke);
    c[ImGuiCol_SliderGrabActive] = straight(v.selection_stroke);
    c[ImGuiCol_Border] = straight(v.window_stroke);
    c[ImGuiCol_Separator] = straight(v.window_stroke);
    c[ImGuiCol_Button] = straight(v.inactive.fill);
    c[ImGuiCol_ButtonHovered] = straight(v.hovered.fill);
    c[ImGuiCol_ButtonActive] = straight(v.active.fill);
    style.WindowRounding = v.window_radius;
    style.ChildRounding = v.window_radius;
    style.PopupRounding = v.menu_radius;
    style.FrameRounding = v.inactive.radius;
    style.GrabRounding = v.inactive.radius;
    style.WindowBorderSize = 1;
    style.PopupBorderSize = 1;
    style.FrameBorderSize = 0; // no border stroke on widgets
}

// The context serves only to reach the runtime: the visuals go to all of its contexts, not just
// this one. The lock covers the stored copy and is released before the styles are written.
void gui::apply_style(gui::Ctx& ctx, const Visuals& visuals) {
    {
        auto& store = current_visuals_store();
        std::lock_guard lock(store.mutex);
        store.visuals = visuals;
    }
    for (gui::Ctx* c : ctx.runtime().contexts())
        write_visuals(visuals, c->imgui()->Style);
    gui::set_popup_look(visuals.window_fill, visuals.window_stroke, visuals.menu_radius);
}

gui::Visuals gui::current_visuals() {
    auto& store = current_visuals_store();
    std::lock_guard lock(store.mutex);
    return store.visuals;
}

FontDefinitions installed_fonts() {
    auto& i = installed();
    // The returned copy is made while the lock is held. Its spans still point at the same font
    // bytes.
    std::lock_guard lock(i.mutex);
    return i.fonts;
}

UiStyle ui_style() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.style;
}

// Two threads that ask for the same new icon may both measure it; they get equal values, so the
// second write changes nothing. The (0, 0) of an icon that cannot be measured is cached too, and
// the font is not opened again for it.
std::pair<float, float> icon_glyph_metrics(char32_t code_point, bool filled) {
    auto& cache = icon_metrics_cache();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.map.find({code_point, filled}); it != cache.map.end())
            return it->second;
    }
    auto metrics = measure_icon(code_point, filled); // without the lock: reading the font is slow
    std::lock_guard lock(cache.mutex);
    cache.map[{code_point, filled}] = metrics;
    return metrics;
}

// Opens the font anew on each call and caches nothing; the result is empty when the font cannot be
// opened.
std::optional<IconFontFacts> icon_font_facts(bool filled) {
    FtFace f(icon_font_data(filled));
    if (!f.face)
        return std::nullopt;
    return IconFontFacts{f.face->units_per_EM, f.face->ascender, f.face->descender};
}

ImRect paint_icon_text(ImDrawList& list, const FontResolver& fonts, float x, float y, std::string_view text,
                       const FontId& font, ImU32 color) {
    FontId use = font;
    float cx = x, cy = y;
    auto cp = lone_code_point(text);
    // The private-use area of the Basic Multilingual Plane. Longer texts that contain icons do not
    // get here and are centred as ordinary text.
    if (cp && *cp >= 0xE000 && *cp <= 0xF8FF) {
        const bool filled = font.family == family_phosphor_fill;
        auto [dx, dy] = icon_glyph_metrics(*cp, filled);
        if (*cp == 0xE3D0) // the play triangle looks centred a little right of its outline's middle
            dx -= 0.05f;
        use.family = std::string(filled ? family_icon_fill : family_icon_regular);
        // Moves the glyph box against the offset so that the outline's middle lands on the point:
        // dx 0.02 at size 20 shifts it 0.4 to the left. The play triangle's correction of -0.05
        // thus moves it 1 to the right at that size.
        cx = x - dx * font.size;
        cy = y - dy * font.size;
    } else if (font.family == family_phosphor_fill) {
        // No family goes by that name: the filled icon font is the nearest.
        use.family = std::string(family_icon_fill);
    }
    // Calling an empty resolver would throw. Without a font nothing is drawn and the result is an
    // empty rectangle at the point.
    ImFont* f = fonts ? fonts(use) : nullptr;
    if (!f)
        return ImRect(cx, cy, cx, cy);
    const char* b = text.data();
    const char* e = b + text.size();
    ImVec2 size = f->CalcTextSizeA(use.size, FLT_MAX, 0.0f, b, e);
    ImVec2 pos(cx - size.x / 2, cy - size.y / 2);
    list.AddText(f, use.size, pos, color, b, e);
    return ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
}

float ease_out_progress(gui::Memory& memory, gui::Id id, double now, float duration, bool motion_is_off,
                        const std::function<void()>& request_frame) {
    // Returns before the memory is touched, so no start time is looked up while motion is off.
    if (motion_is_off)
        return 1.0f;
    double start = memory.get_or<double>(id, now);
    // A zero or negative duration counts as finished and never divides.
    float t = duration > 0 ? float((now - start) / double(duration)) : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f); // NaN cannot come from finite clocks; −∞ as a start finishes at once
    if (t < 1.0f && request_frame)
        request_frame();
    // Fast at first, slow at the end: halfway through, u is 0.5 and the result is 1 - 0.125 =
    // 0.875.
    float u = 1.0f - t;
    return 1.0f - u * u * u;
}

// Supplies the context's own memory, clock and repaint request, so the curve keeps asking for
// frames while it is shown and unfinished.
float ease_out_progress(gui::Ctx& ctx, gui::Id id, float duration) {
    return ease_out_progress(ctx.memory(), id, ctx.time(), duration,
                             motion_off.load(std::memory_order_relaxed), [&ctx] { ctx.request_repaint(); });
}

} // namespace vorna
