/*
 * Answers one search query with catalogue results. search_entry first looks for a video link; if
 * there is one, the video's title and channel are fetched and take the place of the query, and
 * everything then goes through search_text. That function makes a plain catalogue search, adds a
 * named artist's songs when no found song fits the words, and tries up to three reworded queries
 * one after another while the result stays empty. No state is kept between calls, and a failed
 * request ends the search, except in the artist step, where it is passed over.
 */
#include "online/search/youtube_entry.h"

#include <fmt/format.h>

#include "base/json_reader.h"
#include "base/text.h"
#include "base/unicode.h"
#include "library/track.h"
#include "net/net.h"
#include "online/search/match_words.h"
#include "online/search/search.h"
#include "online/youtube/youtube.h"

namespace vorna {
namespace {

constexpr std::string_view site_domain = "youtube.com";
constexpr std::string_view short_domain = "youtu.be";
// The order counts: youtube_link_video_id takes the first marker of this table that occurs in the
// text, not the one that stands first in the text.
constexpr std::string_view link_markers[] = {"v=", "youtu.be/", "/shorts/", "/live/"};

// Matches single ASCII bytes, so any byte of a multi-byte character ends an id.
bool id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool holds_white_space(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size())
        if (is_white_space(next_char(text, pos)))
            return true;
    return false;
}

bool results_empty(const CatalogResults& r) {
    return r.songs.empty() && r.artists.empty() && r.albums.empty() && r.playlists.empty();
}

// S's artist is named in the query: every word of its name but "the" stands in the query as a word.
bool artist_named_in_query(std::string_view query, const Track& song) {
    const std::string nq = normalize_for_match(query);
    const MatchWords query_words(nq);
    const std::string name = normalize_for_match(song.artist.name);
    // Counts the words that had to be found. A name with no word besides "the" leaves it at 0, and
    // the song then doesn't count as named.
    size_t words = 0;
    for (std::string_view w : split_white_space(name)) {
        if (w == "the")
            continue;
        ++words;
        if (!query_words.contains(w))
            return false;
    }
    return words > 0;
}

// The empty text is refused explicitly, as the loop alone would accept it.
bool all_digits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Every character that is neither a letter or digit nor white space becomes a space; words are
// then joined by single spaces.
std::string loosened_query(std::string_view query) {
    std::string out;
    size_t pos = 0;
    while (pos < query.size()) {
        // Remembers where the character began, so that one of several bytes is copied whole.
        const size_t start = pos;
        const char32_t c = next_char(query, pos);
        if (is_letter_or_digit(c) || is_white_space(c))
            out.append(query.substr(start, pos - start));
        else
            out += ' ';
    }
    return join_words(out);
}

constexpr json::Field<OEmbed> oembed_fields[] = {
    {"title", [](json::Reader& r, OEmbed& o) { return r.read(o.title); }, true},
    {"author_name", [](json::Reader& r, OEmbed& o) { return r.read(o.author_name); }, true},
};
constexpr json::Record<OEmbed> oembed_record{"struct OEmbed", oembed_fields};

Result<CatalogResults> search_text(std::string_view query, const CatalogClient& client);

// depth 0 for the typed text; a link found in a video's own title is searched as text.
Result<CatalogResults> search_entry(std::string_view query, int depth, const CatalogClient& client) {
    // Only the typed text is looked at for a link. The call below passes depth 1, so one search
    // makes at most one oEmbed request. If that request or its reply fails, the search fails too;
    // the link is never searched as plain text.
    if (depth == 0) {
        if (auto id = youtube_link_video_id(query)) {
            auto body = net_get_bytes(youtube_oembed_url(*id));
            if (!body)
                return fail(body.error());
            auto oembed = read_oembed(*body);
            if (!oembed)
                return fail(oembed.error());
            return search_entry(video_title_to_query(oembed->title, oembed->author_name), depth + 1, client);
        }
    }
    return search_text(query, client);
}

Result<CatalogResults> search_text(std::string_view query, const CatalogClient& client) {
    auto first = search_catalog(query, client);
    if (!first)
        return first;
    CatalogResults& results = *first;

    bool any_match = false;
    for (const Track& song : results.songs)
        if (dz_track_matches_query(query, song)) {
            any_match = true;
            break;
        }
    // With no fitting song the query may name an artist. A failure here isn't reported: the first
    // results stay as they were.
    if (!any_match) {
        if (auto found = search_artists_top_tracks(query, client)) {
            ArtistInfo& artist = found->first;
            std::vector<Track>& songs = found->second;
            // The artist's songs go in front, without those already found. With results A, B and
            // top tracks B, C the list becomes C, A, B.
            std::vector<Track> merged;
            for (Track& s : songs) {
                bool known = false;
                for (const Track& old : results.songs)
                    if (old.id == s.id) {
                        known = true;
                        break;
                    }
                if (!known)
                    merged.push_back(std::move(s));
            }
            for (Track& old : results.songs)
                merged.push_back(std::move(old));
            results.songs = std::move(merged);
            // Removes the artist from its old place first, so that it isn't listed twice after
            // going to the front.
            std::erase_if(results.artists, [&](const ArtistInfo& a) { return a.id == artist.id; });
            results.artists.insert(results.artists.begin(), artist);
        }
    }

    // Runs after the merge, so the front song may be one of the artist's top tracks. The song is
    // passed as a copy because s refers into the results handed to the same call.
    if (!results.songs.empty()) {
        const Track& s = results.songs.front();
        if (dz_track_matches_query(query, s) && artist_named_in_query(query, s) && all_digits(s.artist.id))
            search_artist_details(results, Track(s), client);
    }
    if (!results_empty(results))
        return first;

    // The retries go from the closest wording to the loosest. Each is skipped if its text is empty
    // or equal to the query, and a retry that fails or finds something is the final answer.
    const std::string q1 = video_title_to_query(query, "");
    if (!q1.empty() && q1 != query) {
        auto r = search_catalog(q1, client);
        if (!r || !results_empty(*r))
            return r;
    }
    const std::string q2 = loosened_query(query);
    if (!q2.empty() && q2 != query) {
        auto r = search_catalog(q2, client);
        if (!r || !results_empty(*r))
            return r;
    }
    // The last retry drops the final word: "one two three" is searched as "one two". Its result is
    // returned even if empty. A single word has no space, so the empty first result is returned
    // instead.
    if (const size_t space = q2.rfind(' '); space != std::string::npos) {
        const std::string q3 = q2.substr(0, space);
        if (!q3.empty())
            return search_catalog(q3, client);
    }
    return first;
}

} // namespace

std::optional<std::string> youtube_link_video_id(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    // Only the site test ignores case. Markers and id are read from the unchanged text, since ids
    // differ by case.
    const std::string lower = lowercase_text(t);
    const bool on_site = lower.find(std::string(site_domain) + "/") != std::string::npos ||
                         lower.find(std::string(short_domain) + "/") != std::string::npos;
    if (!on_site || holds_white_space(t))
        return std::nullopt;
    for (std::string_view marker : link_markers) {
        const size_t at = t.find(marker);
        if (at == std::string_view::npos)
            continue;
        // Reads on to the first character that can't be in an id: "v=abc-DEF_123&t=5" stops at "&"
        // and gives 11 characters. Any other length means no link, and later markers aren't tried.
        size_t end = at + marker.size();
        while (end < t.size() && id_char(t[end]))
            ++end;
        const std::string_view id = t.substr(at + marker.size(), end - at - marker.size());
        if (id.size() != 11)
            return std::nullopt;
        return std::string(id);
    }
    return std::nullopt;
}

std::string youtube_oembed_url(std::string_view video_id) {
    // Cuts off the scheme, as the inner link has its own in percent-encoded form. The id goes in
    // as it is: the characters id_char allows need no encoding.
    const std::string_view host = youtube_web_origin.substr(youtube_web_origin.find("://") + 3);
    return fmt::format("{}/oembed?format=json&url=https%3A%2F%2F{}%2Fwatch%3Fv%3D{}", youtube_web_origin,
                       host, video_id);
}

Result<OEmbed> read_oembed(std::string_view body) {
    json::Reader r(body);
    OEmbed out;
    if (!json::read_record(r, oembed_record, out) || !r.finish())
        return fail(fmt::format("Unexpected YouTube reply ({})", r.error()));
    return out;
}

std::string video_title_to_query(std::string_view title, std::string_view channel) {
    auto [artist, song] = clean_import_title(title, channel);
    // An empty part is left out together with the joining space.
    if (artist.empty())
        return song;
    if (song.empty())
        return artist;
    return artist + " " + song;
}

bool dz_track_matches_query(std::string_view query, const Track& song) {
    const std::string nq = normalize_for_match(query);
    const std::string nt = normalize_for_match(song.title + " " + song.artist_names());
    const auto words = split_white_space(nq);
    // A query without words matches no song; the loop below would otherwise accept every one.
    if (words.empty())
        return false;
    const MatchWords song_words(nt);
    for (std::string_view w : words)
        if (!song_words.contains(w))
            return false;
    return true;
}

Result<CatalogResults> youtube_search_entry(std::string_view query, const CatalogClient& client) {
    return search_entry(query, 0, client);
}

} // namespace vorna
