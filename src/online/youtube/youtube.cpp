#include "online/youtube/youtube.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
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

std::string yt_title_key(std::string_view title) {
    const std::string cut = cut_at_feat_marker(title);
    std::string outside;
    outside.reserve(cut.size());
    int depth = 0;
    for (char c : cut) {
        if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0)
            outside += c;
    }
    const size_t dash = outside.find(" - ");
    return match_key(std::string_view(outside).substr(0, dash));
}

namespace {

// Edit distance in code points with one row of counters.
size_t levenshtein(std::string_view a, std::string_view b) {
    const std::u32string x = to_code_points(a), y = to_code_points(b);
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// Whether the code points of `part` occur in `whole` in the same order.
bool is_subsequence(std::string_view part, std::string_view whole) {
    const std::u32string p = to_code_points(part), w = to_code_points(whole);
    size_t i = 0;
    for (char32_t c : w)
        if (i < p.size() && p[i] == c)
            ++i;
    return i == p.size();
}

} // namespace

bool titles_match(std::string_view song_title, std::string_view found_title) {
    const std::string key = yt_title_key(song_title);
    if (key.empty())
        return true;
    if (match_key(found_title).find(key) != std::string::npos)
        return true;
    const std::string other = yt_title_key(found_title);
    if (other.size() >= 3) {
        if (key.find(other) != std::string::npos && 10 * other.size() >= 7 * key.size())
            return true;
        if (key.size() >= 8 && other.size() >= 8 && levenshtein(key, other) <= key.size() / 8)
            return true;
    }
    if (found_title.find('*') != std::string_view::npos && 10 * other.size() >= 6 * key.size())
        return is_subsequence(other, key);
    return false;
}

} // namespace vorna
