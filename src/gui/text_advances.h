#pragma once
// Measuring a line a character at a time, for code that breaks lines as it measures them: each
// character's advance exactly as text_width_after adds it, and the width of a line already shaped.
#include <string_view>

#include <imgui/imgui.h>

#include "gui/ctx.h"
#include "gui/theme.h"

namespace vorna::gui {

// The width of a line already in the form it goes to the toolkit (see text_shaping.h): text_size of
// the line it was made from measures exactly this.
float shown_text_width(Ctx& ctx, std::string_view shown, const FontId& font);

// The advance of one character as drawn in one font: added one after another from a width, in the
// order of a line's shown form, they sum exactly as text_width_after measures the line. The glyphs
// are not noted (FontCache::note) for a later bake.
class CharAdvances {
public:
    CharAdvances(Ctx& ctx, const FontId& font);
    float operator()(char32_t shown) const {
        if (!font_ || font_->FontSize <= 0)
            return 0;
        const ImWchar w = shown > 0xFFFF ? static_cast<ImWchar>(0xFFFD) : static_cast<ImWchar>(shown);
        return font_->GetCharAdvance(w) * (size_ / font_->FontSize);
    }

private:
    ImFont* font_;
    float size_;
};

} // namespace vorna::gui
