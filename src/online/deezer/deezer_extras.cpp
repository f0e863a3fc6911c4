/*
 * Edits an artist page's lists in place: drops hidden entries, fetches missing songs and albums,
 * merges the replies, and then looks in the replies' credits for another artist of the same name.
 * The order of the steps matters: hiding comes before the title keys are gathered, songs join
 * before albums, and the final check uses the keys as they stood before anything was added.
 * Entries asked for by number are judged by id alone, while those found by ISRC or UPC must also
 * credit the page's artist and bring a new title.
 */
#include "online/deezer/deezer_extras.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "base/text.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_request.h"
#include "online/deezer/deezer_work.h"

namespace vorna {

namespace {

// The code goes into a request path, so it must be exactly 12 ASCII letters or digits; the ranges
// are spelled out so that the locale plays no part.
bool isrc_ok(std::string_view s) {
    if (s.size() != 12)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

bool upc_ok(std::string_view s) {
    return s.size() >= 8 && s.size() <= 14 && is_all_digits(s);
}

using CreditList = std::vector<std::pair<std::string, std::string>>; // (number, name)

CreditList credit_list(const std::vector<DzArtist>& artists) {
    CreditList out;
    for (const auto& a : artists)
        out.emplace_back(std::to_string(a.id), a.name);
    return out;
}

// Newest first by release date as text; undated albums last, order kept among equals.
void sort_newest_first(std::vector<AlbumInfo>& albums) {
    std::stable_sort(albums.begin(), albums.end(), [](const AlbumInfo& a, const AlbumInfo& b) {
        // Two undated albums must compare false both ways, or the ordering would not be the strict
        // weak one that stable_sort requires.
        if (!a.release_date || !b.release_date)
            return a.release_date.has_value() && !b.release_date.has_value();
        return *a.release_date > *b.release_date;
    });
}

} // namespace

std::vector<std::string> prefixed_refs(const std::vector<std::string>& refs, std::string_view prefix) {
    std::vector<std::string> out;
    // Order and repeats are kept. With the prefix "album:", "album:42" gives "42", while
    // "track:42" and "album:4x" give nothing.
    for (const auto& r : refs)
        if (r.size() >= prefix.size() && std::string_view(r).substr(0, prefix.size()) == prefix &&
            is_all_digits(std::string_view(r).substr(prefix.size())))
            out.push_back(r.substr(prefix.size()));
    return out;
}

// Either the number or the name key is enough, so an artist of the same name with another number
// passes too. name_key must already be a match_key result, since only the credited names are
// converted here.
bool credits_include_artist(const std::string& number, const std::string& name_key,
                            const std::vector<DzArtist>& artists) {
    for (const auto& a : artists) {
        if (std::to_string(a.id) == number)
            return true;
        if (match_key(a.name) == name_key)
            return true;
    }
    return false;
}

std::optional<std::string> apply_artist_extras(const ArtistRef& page_artist, const ArtistExtra& extras,
                                               std::vector<Track>& page_songs,
                                               std::vector<AlbumInfo>& page_albums,
                                               std::vector<AlbumInfo>& namesake_albums) {
    // 1. Hide.
    auto hidden_tracks = prefixed_refs(extras.hide, "track:");
    auto hidden_albums = prefixed_refs(extras.hide, "album:");
    {
        // Song ids carry "dz:" before the number and album ids are the bare number, so "track:5"
        // hides the song "dz:5" and "album:5" the album "5".
        std::unordered_set<std::string> ids;
        for (const auto& n : hidden_tracks)
            ids.insert("dz:" + n);
        std::erase_if(page_songs, [&](const Track& t) { return ids.count(t.id) > 0; });
        std::unordered_set<std::string> album_ids(hidden_albums.begin(), hidden_albums.end());
        std::erase_if(page_albums, [&](const AlbumInfo& a) { return album_ids.count(a.id) > 0; });
        std::erase_if(namesake_albums, [&](const AlbumInfo& a) { return album_ids.count(a.id) > 0; });
    }

    // 2. The page's title keys. With them the ids on the page and the songs' and albums' keys
    // apart, kept up to date as songs and albums join it.
    std::unordered_set<std::string> page_keys;
    std::unordered_set<std::string> song_ids, album_ids, song_keys, album_keys;
    for (const auto& t : page_songs) {
        song_ids.insert(t.id);
        const auto key = song_keys.insert(title_feat_key(t.title)).first;
        page_keys.insert(*key);
    }
    for (const auto& a : page_albums) {
        album_ids.insert(a.id);
        const auto key = album_keys.insert(title_feat_key(a.title)).first;
        page_keys.insert(*key);
    }

    // 3. Requests by number.
    std::vector<std::string> track_paths, album_paths;
    for (const auto& n : prefixed_refs(extras.add, "track:"))
        if (!song_ids.contains("dz:" + n))
            track_paths.push_back("/track/" + n);
    for (const auto& n : prefixed_refs(extras.add, "album:"))
        if (!album_ids.contains(n))
            album_paths.push_back("/album/" + n);
    // Paths up to this count were asked for by number, later ones by code. Steps 7 and 8 tell the
    // two apart by index alone, so the by-number paths must be pushed first.
    const size_t tracks_by_number = track_paths.size();
    const size_t albums_by_number = album_paths.size();

    // 4. Requests by code, only while no namesake albums were set apart.
    if (namesake_albums.empty()) {
        // Counts requests, not entries: one with a malformed code or a title already on the page
        // uses up none of the 10. Albums get 10 of their own.
        size_t n = 0;
        for (const auto& e : extras.tracks) {
            if (n == 10)
                break;
            if (isrc_ok(e.isrc) && page_keys.count(title_feat_key(e.title)) == 0) {
                track_paths.push_back("/track/isrc:" + e.isrc);
                ++n;
            }
        }
        n = 0;
        for (const auto& e : extras.albums) {
            if (n == 10)
                break;
            if (upc_ok(e.upc) && page_keys.count(title_feat_key(e.title)) == 0) {
                album_paths.push_back("/album/upc:" + e.upc);
                ++n;
            }
        }
    }

    // 5. Nothing to fetch.
    if (track_paths.empty() && album_paths.empty())
        return std::nullopt;

    // 6. Fetch on a small pool; results stay in request order.
    struct Fetched {
        std::optional<DzTrack> track;
        std::optional<DzAlbum> album;
    };
    // Songs take the first places in the results and albums follow, so with 3 song paths the album
    // path 0 is result 3. A failed request leaves both fields empty and is passed over later.
    const size_t total = track_paths.size() + album_paths.size();
    auto results = run_scoped_pool<Fetched>(total, [&](size_t i) {
        Fetched f;
        if (i < track_paths.size()) {
            if (auto t = deezer_get_track(track_paths[i]))
                f.track = std::move(*t);
        } else if (auto a = deezer_get_album(album_paths[i - track_paths.size()])) {
            f.album = std::move(*a);
        }
        return f;
    });

    const std::string page_key = match_key(page_artist.name);
    std::vector<CreditList> credit_lists;

    // 7. Songs.
    std::vector<Track> new_songs;
    std::unordered_set<std::string> new_keys; // of new_songs
    for (size_t i = 0; i < track_paths.size(); ++i) {
        if (!results[i].track)
            continue;
        DzTrack& dz = *results[i].track;
        const bool by_code = i >= tracks_by_number;
        if (by_code) {
            std::vector<DzArtist> credited{dz.artist};
            credited.insert(credited.end(), dz.contributors.begin(), dz.contributors.end());
            // The credits are kept before the artist test, because replies that do not name the
            // page's artist still count in step 9.
            credit_lists.push_back(credit_list(credited));
            if (!credits_include_artist(page_artist.id, page_key, credited))
                continue;
        }
        Track t = track_from_dz(std::move(dz));
        std::string key = title_feat_key(t.title);
        // By number, a repeated id is the only bar. By code, the title must also be new to the
        // page and to the songs accepted earlier in this loop.
        if (song_ids.contains(t.id) || (by_code && (song_keys.contains(key) || new_keys.contains(key))))
            continue;
        song_ids.insert(t.id);
        new_keys.insert(std::move(key));
        new_songs.push_back(std::move(t));
    }
    fetch_fixes_for_previews(new_songs);
    for (auto& t : new_songs) {
        // The key is taken again from the title as it stands after the call above, so that step 8
        // compares album songs with what the page holds.
        song_keys.insert(title_feat_key(t.title));
        page_songs.push_back(std::move(t));
    }

    // 8. Albums and their songs.
    std::unordered_set<std::string> moved_albums; // leave the namesake's albums
    for (size_t i = 0; i < album_paths.size(); ++i) {
        auto& slot = results[track_paths.size() + i].album;
        if (!slot)
            continue;
        DzAlbum& dz = *slot;
        const bool by_code = i >= albums_by_number;
        if (by_code) {
            std::vector<DzArtist> credited;
            if (dz.artist)
                credited.push_back(*dz.artist);
            credited.insert(credited.end(), dz.contributors.begin(), dz.contributors.end());
            credit_lists.push_back(credit_list(credited));
            if (!credits_include_artist(page_artist.id, page_key, credited))
                continue;
        }
        // The songs and the record type are read out first, since dz is given away right after.
        std::vector<DzTrack> album_tracks = std::move(dz.tracks.data);
        const bool compilation = dz.record_type && *dz.record_type == "compile";
        AlbumInfo info = album_info_from_dz(std::move(dz), page_artist);
        std::string info_key = title_feat_key(info.title);
        if (album_ids.contains(info.id) || (by_code && album_keys.contains(info_key)))
            continue;
        // A compilation joins the page as an album, but its songs are not added to the song list.
        if (!compilation) {
            // An album's songs clash with the page as it stood before the album, not among themselves.
            std::vector<Track> kept;
            std::vector<std::string> kept_keys;
            for (auto& dt : album_tracks) {
                Track t = track_from_dz(std::move(dt), info);
                std::string key = title_feat_key(t.title);
                if (!song_ids.contains(t.id) && !song_keys.contains(key)) {
                    kept.push_back(std::move(t));
                    kept_keys.push_back(std::move(key));
                }
            }
            fetch_fixes_for_previews(kept);
            for (auto& t : kept) {
                song_ids.insert(t.id);
                page_songs.push_back(std::move(t));
            }
            for (auto& key : kept_keys)
                song_keys.insert(std::move(key));
        }
        moved_albums.insert(info.id);
        album_ids.insert(info.id);
        album_keys.insert(std::move(info_key));
        page_albums.push_back(std::move(info));
    }
    std::erase_if(namesake_albums, [&](const AlbumInfo& a) { return moved_albums.contains(a.id); });
    sort_newest_first(page_albums);

    // 9. Namesake check.
    std::unordered_set<std::string> extra_keys;
    for (const auto& e : extras.albums)
        extra_keys.insert(title_feat_key(e.title));
    for (const auto& e : extras.tracks)
        extra_keys.insert(title_feat_key(e.title));
    size_t common = 0;
    for (const auto& k : extra_keys)
        common += page_keys.count(k);
    // Too few titles settle nothing, and an overlap of a quarter or more means the page fits the
    // extras. With 8 titles, 2 in common end the check (4 * 2 >= 8), while 1 lets it go on.
    if (extra_keys.size() < 8 || 4 * common >= extra_keys.size())
        return std::nullopt;
    std::map<std::string, size_t> counts;
    for (const auto& list : credit_lists) {
        std::unordered_set<std::string> once;
        for (const auto& [number, name] : list) {
            if (number == page_artist.id || number == "0" || match_key(name) != page_key)
                continue;
            // A number counts once per reply however often it is credited there, so a count cannot
            // exceed the number of lists.
            if (once.insert(number).second)
                ++counts[number];
        }
    }
    std::optional<std::string> best_id;
    size_t best = 0;
    for (const auto& [number, count] : counts)
        if (count > best) {
            best = count;
            best_id = number;
        }
    const size_t m = credit_lists.size();
    // At least 3 replies, and two thirds of those that answered by code, must credit the number: 3
    // of 4 is enough (9 >= 8), 3 of 5 is not (9 < 10).
    if (best_id && best >= 3 && 3 * best >= 2 * m)
        return best_id;
    return std::nullopt;
}

} // namespace vorna
