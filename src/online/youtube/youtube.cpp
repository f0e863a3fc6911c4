#include "online/youtube/youtube.h"
#include "online/deezer/deezer_convert.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "base/unicode.h"

namespace vorna {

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
