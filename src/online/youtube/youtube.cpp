#include "online/youtube/youtube.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "base/text_search.h"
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
// first group of a kind without a video word ends the search for that kind. Nothing before a dropped
// group holds an opener, so the next group is looked for after it, and the kept parts are copied
// once: a title of thousands of groups costs one pass, not one move of its tail per group.
void drop_video_groups(std::string& title) {
    for (auto [open, close] : bracket_kinds) {
        std::string kept;
        size_t from = 0; // where the part not yet copied to `kept` starts
        for (;;) {
            const size_t o = title.find(open, from);
            if (o == std::string::npos)
                break;
            const size_t c = title.find(close, o + 1);
            if (c == std::string::npos)
                break;
            if (!holds_video_word(std::string_view(title).substr(o + 1, c - o - 1)))
                break;
            kept.append(title, from, o - from);
            from = c + 1;
        }
        if (from == 0)
            continue;
        kept.append(title, from);
        title = std::move(kept);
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

// The longest title key whose near misses are looked for, in bytes. Real titles are a few hundred
// bytes at most; past this the key is no title, and the edit distance, which costs the product of
// the two lengths over eight, is not worked out at all.
constexpr size_t near_miss_limit = 1024;

// Whether the edit distance in code points is at most `most`, with one row of counters. Only the
// band of cells within `most` of the diagonal can lie on such a path, so only they are worked out.
bool within_edits(std::string_view a, std::string_view b, size_t most) {
    const std::u32string x = to_code_points(a), y = to_code_points(b);
    if ((x.size() > y.size() ? x.size() - y.size() : y.size() - x.size()) > most)
        return false;
    const size_t beyond = most + 1; // every count past `most` is the same as far as the answer goes
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = std::min(j, beyond);
    for (size_t i = 1; i <= x.size(); ++i) {
        const size_t lo = i > most ? i - most : 1;
        const size_t hi = std::min(y.size(), i + most);
        // row[lo - 1] holds the row above; outside the band a cell counts as `beyond`.
        size_t diagonal = row[lo - 1];
        row[lo - 1] = lo == 1 ? std::min(i, beyond) : beyond;
        size_t best = row[lo - 1];
        for (size_t j = lo; j <= hi; ++j) {
            const size_t above = j <= i - 1 + most ? row[j] : beyond;
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1), beyond});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        if (best > most)
            return false;
    }
    return row[y.size()] <= most;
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
    if (contains_text(match_key(found_title), key))
        return true;
    const std::string other = yt_title_key(found_title);
    if (other.size() >= 3) {
        if (10 * other.size() >= 7 * key.size() && contains_text(key, other))
            return true;
        if (key.size() >= 8 && other.size() >= 8 && key.size() <= near_miss_limit &&
            within_edits(key, other, key.size() / 8))
            return true;
    }
    if (found_title.find('*') != std::string_view::npos && 10 * other.size() >= 6 * key.size())
        return is_subsequence(other, key);
    return false;
}

} // namespace vorna
