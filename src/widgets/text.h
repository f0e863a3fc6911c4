#pragma once
// Texts and numbers as lists, cards and headers show them: one line cut with "…", paragraphs
// wrapped into lines, text links, a song's artist line of links, ages, short counts, thousands
// separators and the normal form of a search text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/ui.h"
#include "library/track.h"

namespace vorna {

gui::Galley ellipsis_text(gui::Ui& ui, std::string_view text, const FontId& font, Color color, float width);

// A paragraph wrapped at a width, each line laid out once in the measure the painter draws it with,
// so that a line is painted exactly as it was broken and never cut. Words stay whole; a word wider
// than the width on its own is broken where the width ends. With max_lines above 0 the paragraph
// is cut to that many lines and only the last of them ends in "…". Line breaks and control
// characters count as spaces; an empty text is one empty line.
// What was laid out is kept while it is asked for: the same text at the same width in the same font
// and colour is laid out again only once the fonts change (a bake), so that a frame costs what
// looking it up costs. Unused for ten seconds, it is dropped.
std::vector<gui::Galley> wrapped_lines(gui::Ctx& ctx, std::string_view text, const FontId& font, Color color,
                                       float width, size_t max_lines = 0);
// The kept lines themselves, shared instead of copied: for a text that may be long.
std::shared_ptr<const std::vector<gui::Galley>> kept_wrapped_lines(gui::Ctx& ctx, std::string_view text,
                                                                   const FontId& font, Color color,
                                                                   float width, size_t max_lines = 0);
// How many texts' layouts are kept now (tests).
size_t kept_layout_count(gui::Ctx& ctx);
// A long text of paragraphs, one a line of the text, each wrapped as wrapped_lines wraps it: held as
// a small record a line, with no laid-out lines, so that what it costs grows with the text alone. A
// line is laid out when it is asked for.
class WrappedParagraphs {
public:
    // The text laid out at this width in this font: all of it when it is a new text (fresh), or the
    // font or the width changed; after a bake, only the paragraphs that a glyph that now measures
    // otherwise is in (and the shaped ones, whose forms are not followed). The text stays the
    // caller's, unchanged while its lines are asked for. True when a line may have changed.
    bool update(gui::Ctx& ctx, std::string_view text, bool fresh, const FontId& font, float width);
    size_t size() const { return rows_.size(); }
    float widest() const { return widest_; }
    // The height of the lines before line i, as summing them gives it.
    float height_before(size_t i) const { return static_cast<float>(static_cast<double>(i) * font_.size); }
    // Line i as wrapped_lines lays it out; text is the one laid out.
    gui::Galley line(std::string_view text, size_t i, Color color) const;
    // The line's bytes in the text, as a paragraph's line breaks and control characters are spaces.
    std::string_view line_text(std::string_view text, size_t i) const;

private:
    struct Row {
        uint32_t start;
        uint32_t bytes; // its size, and at the top whether it begins its paragraph and is shaped
        float width;
    };
    static constexpr uint32_t first_bit = 1u << 31, shaped_bit = 1u << 30, size_bits = shaped_bit - 1;
    static Row row(size_t start, size_t size, float width, bool first, bool shaped);
    void lay_out(gui::Ctx& ctx, std::string_view text);
    std::string_view words(std::string_view text) const { return cleaned_ ? std::string_view(clean_) : text; }

    std::vector<Row> rows_;
    std::string clean_; // the text as it is wrapped, when that differs from it
    bool cleaned_ = false;
    FontId font_;
    float width_ = 0;
    uint64_t fonts_ = 0;
    bool shaped_ = false;
    // The characters of the plain paragraphs, and their advances as they were measured.
    std::vector<std::pair<char16_t, float>> advances_;
    float widest_ = 0;
};

// How many lines wrapped_lines makes, laid out afresh and not kept: for counting the lines of many
// texts of which few are shown.
size_t wrapped_line_count(gui::Ctx& ctx, std::string_view text, const FontId& font, float width);
// The same lines as texts in their logical order; with keep_long_words a word wider than the width
// stays whole on a line of its own.
std::vector<std::string> wrapped_texts(gui::Ctx& ctx, std::string_view text, const FontId& font, float width,
                                       bool keep_long_words = false);

// Placed at top_left, taking no space in the layout.
gui::Response text_link(gui::Ui& ui, gui::Id id, ImVec2 top_left, std::string_view text, const FontId& font,
                        Color color, float width);

struct ArtistLinks {
    gui::Response main;
    std::optional<ArtistRef> featured_clicked;
};
ArtistLinks artist_links(gui::Ui& ui, gui::Id salt, ImVec2 top_left, const Track& track, const FontId& font,
                         Color color, float width);

// English; "Today" and "Yesterday" go through tr where shown.
std::string relative_age_text(uint64_t time, uint64_t now);
std::string compact_count(uint64_t count);
std::string format_thousands(uint64_t count);
std::string normalize_query(std::string_view text);

} // namespace vorna
