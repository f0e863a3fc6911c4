#include "online/import.h"

#include "base/unicode.h"

namespace vorna {
namespace {

constexpr std::string_view video_words[] = {"official",   "video", "audio", "lyric", "visualizer",
                                            "visualiser", "hd",    "4k",    "mv",    "music"};
constexpr std::pair<char, char> bracket_kinds[] = {{'(', ')'}, {'[', ']'}};
constexpr std::string_view title_separators[] = {" - ", " \u2013 ", " \u2014 ", " | "};

std::string clean_channel(std::string_view channel) {
    channel = trim_white_space(channel);
    while (channel.ends_with(" - Topic"))
        channel.remove_suffix(8);
    while (channel.ends_with("VEVO"))
        channel.remove_suffix(4);
    return std::string(trim_white_space(channel));
}

bool holds_video_word(std::string_view inside) {
    const std::string lower = lowercase_text(inside);
    for (std::string_view word : video_words)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

// Drops, for each bracket kind, the leading groups that name the video rather than the song; the
// first group of a kind without a video word ends the search for that kind.
void drop_video_groups(std::string& title) {
    for (auto [open, close] : bracket_kinds) {
        for (;;) {
            const size_t o = title.find(open);
            if (o == std::string::npos)
                break;
            const size_t c = title.find(close, o + 1);
            if (c == std::string::npos)
                break;
            if (!holds_video_word(std::string_view(title).substr(o + 1, c - o - 1)))
                break;
            title.erase(o, c - o + 1);
        }
    }
}

} // namespace

std::pair<std::string, std::string> clean_import_title(std::string_view title, std::string_view channel) {
    std::string work = to_valid_utf8(title);
    drop_video_groups(work);
    std::string joined = join_words(work);
    for (std::string_view sep : title_separators) {
        const size_t at = joined.find(sep);
        if (at == std::string::npos)
            continue;
        const std::string_view whole = joined;
        return {std::string(trim_white_space(whole.substr(0, at))),
                std::string(trim_white_space(whole.substr(at + sep.size())))};
    }
    return {clean_channel(to_valid_utf8(channel)), std::move(joined)};
}

} // namespace vorna
