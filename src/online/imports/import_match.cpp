// Matching imported songs to the catalogue, one after the other with fixed pauses.
#include <unordered_set>

#include "base/perf.h"
#include "base/text.h"
#include "base/unicode.h"
#include "online/imports/import.h"
#include "online/imports/itunes.h"
#include "online/imports/song_search.h"
#include "online/search/search.h"

namespace vorna {

namespace {

// Turns imported songs into catalogue tracks, one by one and in list order. match_imported_songs
// searches by artist and title, may search again with the two swapped, and on a miss builds a
// track from the source's own data, with a looked-up cover and any account details added. Each
// track's id then decides whether it is kept, as a repeated id is dropped. The fixed pauses
// between searches make the running time grow with the length of the list.
std::string ascii_folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string source_name(ImportLinkKind kind) {
    return lowercase_text(import_kind_name(kind));
}

std::optional<Track> catalogue_search(const ImportEnv& env, const std::string& artist,
                                      const std::string& title, uint32_t duration) {
    // A failed search and a search without a hit both end as none, so an error on one song does
    // not stop the list.
    auto hit = env.search_track ? env.search_track(artist, title, duration)
                                : deezer_search_track(artist, title, duration);
    if (!hit || !*hit)
        return std::nullopt;
    if ((**hit).id.starts_with("local:"))
        return std::nullopt;
    return std::move(**hit);
}

void add_account_details(Track& track, const AccountSong& song) {
    // A length under 60 seconds is ignored and the track keeps the one from the source: 59 changes
    // nothing, 60 replaces it.
    if (song.duration >= 60)
        track.duration = song.duration;
    track.explicit_ = song.explicit_;
    // The names already credited, ASCII letters in lower case: a reply may list many artists.
    std::unordered_set<std::string> known{ascii_folded(track.artist.name)};
    for (const ArtistRef& f : track.featured)
        known.insert(ascii_folded(f.name));
    // insert reports whether the name was new, so this skips credited names and repeats within the
    // reply. With "Nina" credited, the names "NINA", "Ben", "ben" add only "Ben".
    for (const std::string& name : song.artists)
        if (known.insert(ascii_folded(name)).second)
            track.featured.push_back(ArtistRef{"", name, std::nullopt});
}

} // namespace

// The position keeps two songs with the same artist and title apart, so neither is dropped later
// as a repeat.
std::string keyed_import_id(std::string prefix, std::string_view artist, std::string_view title,
                            size_t position) {
    append_match_key(prefix, artist);
    prefix += '-';
    append_match_key(prefix, title);
    prefix += '-';
    prefix += std::to_string(position);
    return prefix;
}

Track unmatched_import_track(ImportLinkKind kind, const ImportedSong& song, size_t position,
                             const std::optional<std::string>& cover) {
    Track t;
    const std::string prefix = "imp:" + source_name(kind) + ":";
    // A video id makes the track id independent of the position, so the same video listed twice
    // gives one id and the second is dropped.
    t.id = song.youtube_id ? prefix + *song.youtube_id
                           : keyed_import_id(prefix, song.artist, song.title, position);
    t.title = song.title;
    t.duration = song.duration;
    auto [main, featured] = split_artist_credit(song.artist);
    t.artist.name = main.empty() ? std::string("Unknown artist") : std::move(main);
    for (std::string& name : featured)
        t.featured.push_back(ArtistRef{"", std::move(name), std::nullopt});
    // The looked-up cover wins; the source's own picture is the fallback.
    const std::optional<std::string> picture = cover ? cover : song.cover;
    t.cover_small = picture;
    t.cover_big = picture;
    return t;
}

Result<std::pair<MatchedSongs, uint64_t>>
match_imported_songs(ImportLinkKind kind, const std::vector<ImportedSong>& songs, ImportProgress& progress,
                     const std::atomic<bool>& cancel, const ImportEnv& env) {
    using std::chrono::milliseconds;
    MatchedSongs out;
    out.reserve(songs.size());
    uint64_t matched = 0;
    // The same ids as comparing with every song already taken, in one look-up each.
    std::unordered_set<std::string> ids;
    const size_t n = songs.size();
    for (size_t i = 0; i < n; ++i) {
        // Checked once per song. Cancelling gives up the songs matched so far as well.
        if (cancel.load())
            return fail(std::string(import_cancelled_text));
        import_progress(progress, "Matching songs…", i, n);
        const ImportedSong& song = songs[i];
        std::optional<Track> hit = catalogue_search(env, song.artist, song.title, song.duration);
        // Sources other than Spotify may give the two names the wrong way round: artist "Blue Sky"
        // with title "Nina" is searched again as artist "Nina", title "Blue Sky". An empty artist
        // is left out, because it would become an empty title.
        if (!hit && kind != ImportLinkKind::Spotify && !song.artist.empty()) {
            env.pause(milliseconds(220));
            hit = catalogue_search(env, song.title, song.artist, song.duration);
        }
        // Runs after a hit and a miss alike; a song searched twice costs two pauses, 440 ms.
        env.pause(milliseconds(220));
        const bool from_catalogue = hit.has_value();
        Track candidate;
        if (hit) {
            candidate = std::move(*hit);
        } else {
            const std::optional<std::string> cover = env.cover_lookup
                                                         ? env.cover_lookup(song.artist, song.title)
                                                         : itunes_cover_lookup(song.artist, song.title);
            candidate = unmatched_import_track(kind, song, i, cover);
            if (auto details = search_accounts_song(song.artist, song.title, song.duration))
                add_account_details(candidate, *details);
        }
        // The first song with an id wins, and a repeat is not counted as matched either. The set
        // holds its own copy of the id, so the candidate can be moved afterwards.
        if (!ids.insert(candidate.id).second)
            continue;
        out.emplace_back(std::move(candidate), song.youtube_id);
        if (from_catalogue)
            ++matched;
    }
    return std::pair{std::move(out), matched};
}

} // namespace vorna
