// Wrapping a paragraph into lines: each word measured once onto its line must break exactly where
// measuring every candidate line whole breaks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "gui/ctx.h"
#include "gui/fonts.h"
#include "gui/fonts_data.h"
#include "gui/headless.h"
#include "gui/text_advances.h"
#include "gui/text_shaping.h"
#include "gui/theme.h"
#include "gui/ui.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna {
namespace {

// The plain rule: a word joins the line while the whole line with it still fits.
std::vector<std::string> wrapped_by_whole_lines(gui::Ctx& ctx, std::string_view text, const FontId& f,
                                                float width) {
    std::vector<std::string> lines;
    std::string line;
    const std::string one = gui::one_line_text(text);
    size_t pos = 0;
    while (pos < one.size()) {
        size_t end = one.find(' ', pos);
        if (end == std::string::npos)
            end = one.size();
        const std::string word = one.substr(pos, end - pos);
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && gui::text_size(ctx, candidate, f).x > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        pos = end + 1;
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

struct Plain : gui::AppHooks {
    void ui(gui::Ctx&) override {}
};

std::unique_ptr<gui::HeadlessRunner> runner_with_fonts() {
    auto runner =
        std::make_unique<gui::HeadlessRunner>(gui::HeadlessOptions{}, [](gui::Ctx& ctx, gui::KvStore*) {
            install_fonts(ctx);
            return std::make_unique<Plain>();
        });
    runner->step();
    return runner;
}

std::string without_spaces(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ')
            out += c;
    return out;
}

TEST(WrapText, BreaksWhereTheWholeLineWouldNoLongerFit) {
    auto runner = runner_with_fonts();
    gui::Ctx& ctx = runner->ctx();
    const FontId f = font(family_proportional, 13.5f);
    const std::string texts[] = {
        "",
        "One",
        "Choose 3 or more. Your home page starts from them, and from artists like them, until what you play "
        "takes over.",
        "  two  spaces   between\nand a line break, a tab\there",
        "Supercalifragilisticexpialidocious is one word longer than any line here",
        "Ünïcödé wörds, 日本語のテキスト and emoji \xF0\x9F\x8E\xB5 mixed in",
        "\xFF\xFE ill-formed bytes between words",
    };
    for (const std::string& text : texts)
        for (float width : {1.0f, 40.0f, 97.5f, 120.0f, 233.0f, 380.0f, 5000.0f})
            EXPECT_EQ(ui::wrap_text(ctx, text, f, width), wrapped_by_whole_lines(ctx, text, f, width))
                << '"' << text << "\" in " << width;
    // Every line but a single word that is wider on its own fits.
    for (const std::string& line : ui::wrap_text(ctx, texts[2], f, 120))
        EXPECT_LE(gui::text_size(ctx, line, f).x, 120.0f) << line;
}

// The lines a painter draws: each as wide as it measures, inside the width, never cut, and together
// every character of the paragraph; cut to a number of lines, only the last ends in "…".
TEST(WrappedLines, KeepEveryCharacterInsideTheWidth) {
    auto runner = runner_with_fonts();
    gui::Ctx& ctx = runner->ctx();
    const FontId f = font(family_proportional, 12.5f);
    const std::string texts[] = {
        "",
        "Gehörte Songs werden eine Weile aufbewahrt, damit sie beim nächsten Mal sofort starten. Die, die du "
        "am "
        "längsten nicht gehört hast, fallen zuerst weg.",
        "Supercalifragilisticexpialidocious is one word longer than any line here",
        "  two  spaces\nand a line break",
        "日本語のテキスト and words",
    };
    for (const std::string& text : texts)
        for (float width : {40.0f, 97.5f, 233.0f, 5000.0f}) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            const std::vector<gui::Galley> lines = wrapped_lines(ctx, text, f, Color{}, width);
            ASSERT_FALSE(lines.empty());
            std::string joined;
            for (const gui::Galley& g : lines) {
                EXPECT_FALSE(g.elided) << g.text;
                EXPECT_LE(g.size.x, width) << g.text;
                EXPECT_FLOAT_EQ(g.size.x, gui::text_size(ctx, g.text, f).x) << g.text;
                joined += g.text;
            }
            EXPECT_EQ(without_spaces(joined), without_spaces(gui::one_line_text(text)));
        }
    const std::vector<gui::Galley> all = wrapped_lines(ctx, texts[1], f, Color{}, 97.5f);
    ASSERT_GT(all.size(), 3u);
    const std::vector<gui::Galley> two = wrapped_lines(ctx, texts[1], f, Color{}, 97.5f, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, all[0].text);
    EXPECT_FALSE(two[0].elided);
    EXPECT_TRUE(two[1].elided);
    EXPECT_TRUE(two[1].text.ends_with("\xE2\x80\xA6")) << two[1].text;
    EXPECT_LE(two[1].size.x, 97.5f);
    EXPECT_EQ(wrapped_lines(ctx, texts[1], f, Color{}, 97.5f, all.size()).size(), all.size());
}

// The rule a long word is broken by, measuring every candidate whole: a word that does not fit
// on its own line goes on lines of its own, each the beginning of what is left up to the first
// character with which it would no longer fit (one character at least).
std::vector<std::string> wrapped_by_whole_prefixes(gui::Ctx& ctx, std::string_view text, const FontId& f,
                                                   float width) {
    auto w = [&](std::string_view s) { return gui::text_size(ctx, s, f).x; };
    std::vector<std::string> lines;
    std::string line;
    auto take_word = [&](std::string_view word) {
        while (!word.empty()) {
            if (w(word) <= width) {
                line = std::string(word);
                return;
            }
            size_t fit = 0, pos = 0;
            while (pos < word.size()) {
                next_char(word, pos);
                if (fit > 0 && w(word.substr(0, pos)) > width)
                    break;
                fit = pos;
            }
            lines.emplace_back(word.substr(0, fit));
            word.remove_prefix(fit);
        }
        line.clear();
    };
    const std::string one = gui::one_line_text(text, true);
    size_t pos = 0;
    while (pos < one.size()) {
        size_t end = one.find(' ', pos);
        if (end == std::string::npos)
            end = one.size();
        const std::string_view word = std::string_view(one).substr(pos, end - pos);
        if (line.empty()) {
            take_word(word);
        } else if (w(line + " " + std::string(word)) > width) {
            lines.push_back(line);
            take_word(word);
        } else {
            line.append(" ").append(word);
        }
        pos = end + 1;
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

std::string times(std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

// Long words are broken where the whole rule breaks them, in every script, and each line is as
// wide as its text measures and painted in the form it was measured in.
TEST(WrappedLines, BreakLongWordsWhereMeasuringThemWholeBreaksThem) {
    auto runner = runner_with_fonts();
    gui::Ctx& ctx = runner->ctx();
    const FontId f = font(family_proportional, 13.5f);
    // Glyphs outside the base set are measured once their bake is in.
    const auto bake = [&](std::string_view text) {
        (void)gui::text_size(ctx, text, f);
        for (int i = 0; i < 3; ++i)
            runner->step();
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain", times("abcdefghijklmnopqrstuvwxyz", 12)},
        {"CJK without spaces", times("日本語のテキストを折り返す", 20)},
        {"Hebrew", times("שלוםעולםומהשלומך", 20)},
        {"Arabic, joined and with lam-alef", times("مرحباسلامعليكمبالعالم", 14)},
        {"Arabic with marks", times("بِسْمِ", 40)},
        {"mixed scripts in one word", times("abcשלוםمرحبا123", 16)},
        {"words around a long word",
         "Before the long word " + times("Supercalifragilistic", 10) + " and words after it"},
        {"Hebrew words around a long one", "שלום " + times("עולםומה", 20) + " שלום עולם"},
        {"words",
         "A few words of a song, each short, running on past the edge of the line and into the next"},
        {"a character beyond the first plane", times("ab\xF0\x9F\x8E\xB5", 40)},
    };
    for (const auto& c : cases) {
        bake(c.text);
        // Widths at which a word or a beginning of a long word fits exactly.
        std::vector<float> widths = {1.0f, 40.0f, 97.5f, 233.0f};
        const std::vector<std::string> at_233 = wrapped_by_whole_prefixes(ctx, c.text, f, 233.0f);
        widths.push_back(gui::text_size(ctx, at_233.front(), f).x);
        std::string_view first_word = std::string_view(at_233.front()).substr(0, at_233.front().find(' '));
        widths.push_back(gui::text_size(ctx, first_word.substr(0, first_word.size() / 2), f).x);
        for (const float width : widths) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(width));
            const std::vector<std::string> texts = wrapped_texts(ctx, c.text, f, width);
            EXPECT_EQ(texts, wrapped_by_whole_prefixes(ctx, c.text, f, width));
            const std::vector<gui::Galley> lines = wrapped_lines(ctx, c.text, f, Color{}, width);
            ASSERT_EQ(lines.size(), texts.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                const float measured = gui::text_size(ctx, texts[i], f).x;
                EXPECT_EQ(lines[i].size.x, measured) << texts[i];
                EXPECT_EQ(lines[i].text, gui::shape_line(texts[i]));
                EXPECT_EQ(gui::shown_text_width(ctx, lines[i].text, f), measured) << texts[i];
                if (char_count(texts[i]) > 1)
                    EXPECT_LE(measured, width) << texts[i];
            }
        }
    }
}

// Kept lines are those of the text, width, font and colour asked for, and measured in the fonts
// as they are now: a bake that brings a text's glyphs lays it out again.
TEST(WrappedLines, KeptLinesFollowTheirTextWidthFontAndTheFontsBakes) {
    auto runner = runner_with_fonts();
    gui::Ctx& ctx = runner->ctx();
    const FontId f = font(family_proportional, 13.5f), big = font(family_proportional, 20.0f);
    const std::string long_word = times("abcdefghij", 30), other = times("klmnopqrst", 30);
    const auto expect_laid_out = [&](std::string_view text, const FontId& in, Color color, float width) {
        const std::vector<gui::Galley> lines = wrapped_lines(ctx, text, in, color, width);
        const std::vector<std::string> texts = wrapped_by_whole_prefixes(ctx, text, in, width);
        ASSERT_EQ(lines.size(), texts.size()) << text << " at " << width;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, gui::shape_line(texts[i]));
            EXPECT_EQ(lines[i].size.x, gui::text_size(ctx, texts[i], in).x);
            EXPECT_EQ(lines[i].font.size, in.size);
            EXPECT_EQ(lines[i].color, color);
        }
    };
    const Color grey = Color::rgb(90, 90, 90), red = Color::rgb(200, 0, 0);
    expect_laid_out(long_word, f, grey, 97.5f);
    expect_laid_out(other, f, grey, 97.5f);
    expect_laid_out(long_word, f, grey, 150.0f);
    expect_laid_out(long_word, big, grey, 97.5f);
    expect_laid_out(long_word, f, red, 97.5f);
    EXPECT_EQ(wrapped_texts(ctx, long_word, f, 97.5f), wrapped_by_whole_prefixes(ctx, long_word, f, 97.5f));
    EXPECT_EQ(wrapped_texts(ctx, long_word, f, 97.5f, true), std::vector<std::string>{long_word});
    EXPECT_EQ(wrapped_line_count(ctx, long_word, f, 97.5f),
              wrapped_lines(ctx, long_word, f, Color{}, 97.5f).size());
    // Asked again, the same lines are handed out without laying them out again.
    EXPECT_EQ(kept_wrapped_lines(ctx, long_word, f, grey, 97.5f),
              kept_wrapped_lines(ctx, long_word, f, grey, 97.5f));

    // Hebrew before its glyphs are baked measures with the stand-in glyph; once the bake is in,
    // the lines are measured again with the real ones.
    const std::string hebrew = times("שלוםעולםומהשלומך", 8);
    const std::vector<gui::Galley> before = wrapped_lines(ctx, hebrew, f, grey, 97.5f);
    const uint64_t generation = ctx.fonts().generation();
    for (int i = 0; i < 3; ++i)
        runner->step();
    ASSERT_NE(ctx.fonts().generation(), generation) << "the Hebrew glyphs were baked";
    expect_laid_out(hebrew, f, grey, 97.5f);
    const std::vector<gui::Galley> after = wrapped_lines(ctx, hebrew, f, grey, 97.5f);
    ASSERT_FALSE(after.empty());
    EXPECT_NE(before.front().size.x, after.front().size.x) << "measured with other glyphs after the bake";
}

// A text of paragraphs held as rows reads line for line as wrapped_lines lays out each paragraph
// alone: at first, once a bake brings glyphs it was measured without, at another width, in another
// font and in a size baked only after it was asked for. A bake that brings none of its glyphs lays
// nothing out again.
TEST(ParagraphRows, ReadAsEachParagraphWrappedAloneThroughBakesWidthsAndFonts) {
    auto runner = runner_with_fonts();
    gui::Ctx& ctx = runner->ctx();
    const Color grey = Color::rgb(90, 90, 90);
    const auto bake = [&] {
        const uint64_t generation = ctx.fonts().generation();
        for (int i = 0; i < 3; ++i)
            runner->step();
        return ctx.fonts().generation() != generation;
    };
    const auto expect_read = [&](const WrappedParagraphs& rows, std::string_view text, const FontId& f,
                                 float width) {
        SCOPED_TRACE(std::string(text.substr(0, 40)) + " in " + std::to_string(width));
        std::vector<gui::Galley> expected;
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            for (gui::Galley& g : wrapped_lines(ctx, text.substr(start, end - start), f, grey, width))
                expected.push_back(std::move(g));
            start = end + 1;
        }
        ASSERT_EQ(rows.size(), expected.size());
        float widest = 0, height = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const gui::Galley g = rows.line(text, i, grey);
            EXPECT_EQ(g.text, expected[i].text) << "line " << i;
            EXPECT_EQ(g.size.x, expected[i].size.x) << "line " << i << ": " << g.text;
            EXPECT_EQ(g.size.y, expected[i].size.y) << "line " << i;
            EXPECT_EQ(g.font.size, f.size);
            EXPECT_EQ(g.font.family, f.family);
            EXPECT_EQ(g.color, grey);
            EXPECT_EQ(rows.height_before(i), height) << "line " << i;
            widest = std::max(widest, expected[i].size.x);
            height += expected[i].size.y;
        }
        EXPECT_EQ(rows.widest(), widest);
    };
    const std::string plain =
        "Choose 3 or more. Your home page starts from them, and from artists like them, until what you play "
        "takes over.\n\n"
        "  two  spaces   between\ta tab\x01 and a control\n"
        "\xFF\xFE ill-formed bytes, a \xC2\x85 next line and an \xE2\x80\xA8 line separator\n"
        "Supercalifragilisticexpialidocious is one word longer than any line here\n"
        "日本語のテキストを折り返す and words\n"
        "One\n";
    const std::string mixed = plain + "שלום עולם ומה שלומך\nمرحبا بالعالم لا سلام عليكم\nend";
    const FontId f = font(family_proportional, 13.5f);
    WrappedParagraphs p, m;
    EXPECT_TRUE(p.update(ctx, plain, true, f, 233));
    EXPECT_TRUE(m.update(ctx, mixed, true, f, 233));
    expect_read(p, plain, f, 233);
    expect_read(m, mixed, f, 233);

    ASSERT_TRUE(bake()) << "the CJK, Hebrew and Arabic glyphs";
    EXPECT_TRUE(p.update(ctx, plain, false, f, 233)) << "the CJK glyphs measure otherwise now";
    EXPECT_TRUE(m.update(ctx, mixed, false, f, 233));
    expect_read(p, plain, f, 233);
    expect_read(m, mixed, f, 233);
    EXPECT_FALSE(p.update(ctx, plain, false, f, 233)) << "nothing changed since";

    (void)gui::text_size(ctx, "漢字한국어", f);
    ASSERT_TRUE(bake()) << "glyphs the texts do not have";
    EXPECT_FALSE(p.update(ctx, plain, false, f, 233));
    m.update(ctx, mixed, false, f, 233);
    expect_read(p, plain, f, 233);
    expect_read(m, mixed, f, 233);

    for (const float width : {97.5f, 40.0f, 5000.0f}) {
        EXPECT_TRUE(p.update(ctx, plain, false, f, width));
        m.update(ctx, mixed, false, f, width);
        expect_read(p, plain, f, width);
        expect_read(m, mixed, f, width);
    }
    const FontId big = font(family_proportional, 20.0f), odd = font(family_proportional, 15.25f);
    for (const FontId& in : {big, odd}) {
        p.update(ctx, plain, false, in, 97.5f);
        m.update(ctx, mixed, false, in, 97.5f);
        expect_read(p, plain, in, 97.5f);
        expect_read(m, mixed, in, 97.5f);
    }
    ASSERT_TRUE(bake()) << "the size first asked for";
    EXPECT_TRUE(p.update(ctx, plain, false, odd, 97.5f)) << "measured in its own size now";
    m.update(ctx, mixed, false, odd, 97.5f);
    expect_read(p, plain, odd, 97.5f);
    expect_read(m, mixed, odd, 97.5f);

    const std::string short_text = "Short\nnote";
    EXPECT_TRUE(p.update(ctx, short_text, true, odd, 97.5f));
    expect_read(p, short_text, odd, 97.5f);
}

} // namespace
} // namespace vorna
