// The Spotify source.
#include "online/imports/import_spotify.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/json_reader.h"
#include "base/unicode.h"
#include "net/net.h"

namespace vorna {
using json::Field;
using json::Kind;
using json::Reader;
using json::Record;

namespace {

// Reads Spotify songs in one of two ways, chosen in import_spotify by how many track ids the
// pasted text holds. Two or more ids go to read_pasted_list, where four workers share a TrackList
// and fetch one embed page per id. Otherwise spotify_link_kind names one playlist, album or track,
// and its single embed page is read. Both ways parse a page with import_spotify_embed, which digs
// the entity out of the page's JSON. A playlist with 100 songs or more costs one further request
// for its full count.
struct SpTrack {
    std::string title;
    std::string subtitle;
    uint64_t duration = 0;
};
struct SpArtist {
    std::string name;
};
struct SpImage {
    std::string url;
};
struct SpCover {
    std::vector<SpImage> sources;
};
// Holds either a list or a single song: a list fills trackList, while for a single song the title,
// subtitle or artists, duration and cover are used.
struct SpEntity {
    std::optional<std::string> name;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<uint64_t> duration;
    std::vector<SpTrack> trackList;
    std::optional<SpCover> coverArt;
    std::vector<SpArtist> artists;
};

bool read_text(Reader& r, std::string& v) {
    return r.read(v);
}
bool read_opt_text(Reader& r, std::optional<std::string>& v) {
    return json::read_optional(r, v, read_text);
}

constexpr Field<SpTrack> track_fields[] = {
    {"title", [](Reader& r, SpTrack& t) { return r.read(t.title); }},
    {"subtitle", [](Reader& r, SpTrack& t) { return r.read(t.subtitle); }},
    {"duration", [](Reader& r, SpTrack& t) { return r.read(t.duration); }},
};
constexpr Record<SpTrack> track_record{"struct SpTrack", track_fields};
constexpr Field<SpArtist> artist_fields[] = {{"name", [](Reader& r, SpArtist& a) { return r.read(a.name); }}};
constexpr Record<SpArtist> artist_record{"struct SpArtist", artist_fields};
constexpr Field<SpImage> image_fields[] = {{"url", [](Reader& r, SpImage& i) { return r.read(i.url); }}};
constexpr Record<SpImage> image_record{"struct SpImage", image_fields};
constexpr Field<SpCover> cover_fields[] = {
    {"sources", [](Reader& r, SpCover& c) {
         return json::read_list(
             r, c.sources, [](Reader& rr, SpImage& i) { return json::read_record(rr, image_record, i); });
     }}};
constexpr Record<SpCover> cover_record{"struct SpCover", cover_fields};

constexpr Field<SpEntity> entity_fields[] = {
    {"name", [](Reader& r, SpEntity& e) { return read_opt_text(r, e.name); }},
    {"title", [](Reader& r, SpEntity& e) { return read_opt_text(r, e.title); }},
    {"subtitle", [](Reader& r, SpEntity& e) { return read_opt_text(r, e.subtitle); }},
    {"duration",
     [](Reader& r, SpEntity& e) {
         return json::read_optional(r, e.duration, [](Reader& rr, uint64_t& v) { return rr.read(v); });
     }},
    {"trackList",
     [](Reader& r, SpEntity& e) {
         return json::read_list(
             r, e.trackList, [](Reader& rr, SpTrack& t) { return json::read_record(rr, track_record, t); });
     }},
    {"coverArt",
     [](Reader& r, SpEntity& e) {
         return json::read_optional(
             r, e.coverArt, [](Reader& rr, SpCover& c) { return json::read_record(rr, cover_record, c); });
     }},
    {"artists",
     [](Reader& r, SpEntity& e) {
         return json::read_list(
             r, e.artists, [](Reader& rr, SpArtist& a) { return json::read_record(rr, artist_record, a); });
     }},
};
constexpr Record<SpEntity> entity_record{"struct SpEntity", entity_fields};

// The member names to descend through, outermost first; the depth in follow_pointer is an index
// into this list.
constexpr std::string_view entity_pointer[] = {"props", "pageProps", "state", "data", "entity"};

// Reads one value; at depth `depth` of the pointer, descends into the first member of that name.
bool follow_pointer(Reader& r, size_t depth, std::optional<std::string_view>& found) {
    // The whole path has matched, so this value is the entity. Its raw text is kept for a second
    // pass with entity_record.
    if (depth == std::size(entity_pointer)) {
        std::string_view raw;
        if (!r.capture(raw))
            return false;
        found = raw;
        return true;
    }
    // A value on the path that is no object ends the search without an error. found stays empty,
    // which import_spotify_embed reports differently from broken JSON.
    if (r.peek() != Kind::Object)
        return r.skip();
    // Only the first member of a name is followed; a later one with the same name is skipped and
    // cannot replace what was found.
    bool taken = false;
    return r.read_object([&](Reader& rr, std::string_view key) {
        if (!taken && key == entity_pointer[depth]) {
            taken = true;
            return follow_pointer(rr, depth + 1, found);
        }
        // Other members still have to be consumed, so that the reader reaches the end of the
        // object and the caller's finish() can check the whole text.
        return rr.skip();
    });
}

// Rounds down and limits before the cast: 215900 ms gives 215, and a value too large for 32 bits
// gives UINT32_MAX.
uint32_t seconds_of(uint64_t ms) {
    return static_cast<uint32_t>(std::min<uint64_t>(ms / 1000, UINT32_MAX));
}

std::string replace_nbsp(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // C2 A0 is the no-break space in UTF-8, and both bytes become one plain space. The length
        // check lets a C2 at the very end be copied as it is.
        if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Accepts one leading "+" and then digits only. Empty text, other characters and values over 64
// bits give none.
std::optional<uint64_t> decimal(std::string_view s) {
    if (s.starts_with('+'))
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so v never wraps. With v at 1844674407370955161, a next digit
        // of 5 still fits and gives UINT64_MAX, while 6 is refused.
        if (v > (UINT64_MAX - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// The shared state of one pasted list.
struct TrackList {
    // The list borrows the ids, the flag and the environment, so all three must outlive the
    // workers.
    const std::vector<std::string>& ids;
    const std::atomic<bool>& cancel;
    const ImportEnv& env;
    // The next index to hand out. It runs past the end of ids, as each worker takes one index too
    // many to learn that the work is over.
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    // Counts workers that have finished, not tracks; read_pasted_list waits on it.
    std::atomic<size_t> ended{0};
    std::vector<std::optional<ImportedSong>> slots; // slot i written only by the worker that took i
    std::vector<std::mutex> slot_mutex;
    std::mutex failure_mutex; // guards failure
    // The first exception from a worker; later ones are dropped.
    std::exception_ptr failure;
    // Slots and mutexes get their final size here. A mutex cannot be moved, so that vector could
    // not grow later.
    TrackList(const std::vector<std::string>& i, const std::atomic<bool>& c, const ImportEnv& e)
        : ids(i), cancel(c), env(e), slots(i.size()), slot_mutex(i.size()) {}
};

std::optional<ImportedSong> read_one_track(const std::string& id, const ImportEnv& env) {
    // Two tries, with 600 ms after the first failure and 1200 ms after the second, so a track that
    // cannot be read takes at least 1.8 seconds of pauses. A success returns at once.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (auto page = net_get_page(std::string(spotify_base) + "/embed/track/" + id))
            if (auto read = import_spotify_embed(*page); read && !read->second.empty())
                return std::move(read->second.front());
        env.pause(std::chrono::milliseconds(600 * attempt));
    }
    return std::nullopt;
}

void spotify_track_worker(TrackList& list) {
    // An exception leaving a thread's function would end the program, so it is stored for
    // read_pasted_list to throw again on its own thread.
    try {
        for (;;) {
            // fetch_add gives each index to exactly one worker, whichever is free first, so a slow
            // page holds up one worker and not the others.
            const size_t i = list.next.fetch_add(1);
            if (i >= list.ids.size() || list.cancel.load())
                break;
            std::optional<ImportedSong> song = read_one_track(list.ids[i], list.env);
            {
                std::lock_guard lock(list.slot_mutex[i]);
                list.slots[i] = std::move(song);
            }
            // Counts tracks tried, including those that gave no song, so the progress can still
            // reach the total.
            list.done.fetch_add(1);
        }
    } catch (...) {
        std::lock_guard lock(list.failure_mutex);
        if (!list.failure)
            list.failure = std::current_exception();
    }
    // Stands outside the try block so that a worker that threw is counted too; otherwise the loop
    // in read_pasted_list would wait for it without end.
    list.ended.fetch_add(1);
}

Result<SpotifyImport> read_pasted_list(const std::vector<std::string>& ids, ImportProgress& progress,
                                       const std::atomic<bool>& cancel, const ImportEnv& env) {
    // Declared before the threads, which hold a reference to it and are joined before it is
    // destroyed.
    TrackList list(ids, cancel, env);
    constexpr size_t workers = 4;
    {
        // The block's end joins the threads, also when something in it throws. After that slots
        // and failure can be read without their mutexes.
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (size_t w = 0; w < workers; ++w)
            threads.emplace_back([&list] { spotify_track_worker(list); });
        // This thread fetches nothing itself; it copies the shared count to the progress about
        // every 100 ms.
        while (list.ended.load() < workers) {
            import_progress(progress, "Reading the Spotify songs…", list.done.load(), ids.size());
            env.pause(std::chrono::milliseconds(100));
        }
    } // joined
    // Comes first, so an exception is passed on even if the import was cancelled as well.
    if (list.failure)
        std::rethrow_exception(list.failure);
    // Cancelled workers leave slots empty, so without this check a partial list would be returned
    // as a complete one.
    if (cancel.load())
        return fail(std::string(import_cancelled_text));
    SpotifyImport out;
    out.name = "Spotify songs";
    // Slots follow the pasted order, whatever order the pages came in. Ids A, B, C with B
    // unreadable give A and C.
    for (auto& slot : list.slots)
        if (slot)
            out.songs.push_back(std::move(*slot));
    if (out.songs.empty())
        return fail(std::string(spotify_list_failed_text));
    return out;
}

} // namespace

std::optional<std::pair<std::string, std::string>> spotify_link_kind(std::string_view link) {
    // Cut first, so that a "/" or a word such as "track" in the query cannot be taken for part of
    // the path.
    link = link.substr(0, link.find_first_of("?#"));
    std::vector<std::string_view> parts;
    size_t from = 0;
    // Splits at each "/" and keeps empty parts, so "a//b" gives "a", "" and "b".
    for (;;) {
        const size_t slash = link.find('/', from);
        parts.push_back(
            link.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
        if (slash == std::string_view::npos)
            break;
        from = slash + 1;
    }
    // Looks for a kind word followed by an id, wherever it stands: "intl-de/album/4aB?si=x" gives
    // ("album", "4aB"). If the next part is no id, the search goes on.
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string_view p = parts[i];
        if (p != "playlist" && p != "album" && p != "track")
            continue;
        if (i + 1 == parts.size())
            return std::nullopt;
        const std::string_view id = parts[i + 1];
        if (!id.empty() && std::all_of(id.begin(), id.end(), ascii_alnum))
            return std::pair{std::string(p), std::string(id)};
    }
    return std::nullopt;
}

std::vector<std::string> spotify_track_ids(std::string_view text) {
    // Each marker's finds come in text order, so the two lists merge into one without a sort.
    std::vector<std::pair<size_t, std::string_view>> by_marker[2];
    // The first form is found in web links, the second in Spotify URIs.
    const std::string_view markers[2] = {"track/", "track:"};
    for (size_t m = 0; m < 2; ++m) {
        const std::string_view marker = markers[m];
        for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at)) {
            at += marker.size();
            // Fewer than 22 characters remain, and a later marker would have fewer still, so this
            // marker's search can end.
            if (at + 22 > text.size())
                break;
            const std::string_view id = text.substr(at, 22);
            // Text that is no id is passed over, and the search resumes right after the marker, so
            // another marker within those 22 characters is still found.
            if (std::all_of(id.begin(), id.end(), ascii_alnum))
                by_marker[m].emplace_back(at, id);
        }
    }
    std::vector<std::pair<size_t, std::string_view>> found;
    found.reserve(by_marker[0].size() + by_marker[1].size());
    // Puts the finds of both forms in the order of the text, which becomes the order of the songs.
    std::merge(by_marker[0].begin(), by_marker[0].end(), by_marker[1].begin(), by_marker[1].end(),
               std::back_inserter(found), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The ids met so far, in one flat table probed in place: a long list stays a few passes over
    // contiguous memory instead of a chase through a node per id.
    struct Slot {
        size_t hash = 0;
        size_t found_at = 0; // 1 + the index into `found`; 0: empty
    };
    // A power of two, so that the mask can replace a division, and at least twice the finds, so
    // that an empty slot exists to end each probe. 100 finds ask for 202 and get 256 slots, with
    // mask 255.
    std::vector<Slot> seen(std::bit_ceil(found.size() * 2 + 2));
    const size_t mask = seen.size() - 1;
    std::vector<std::string> ids;
    for (size_t i = 0; i < found.size(); ++i) {
        const std::string_view id = found[i].second;
        const size_t hash = std::hash<std::string_view>{}(id);
        size_t slot = hash & mask;
        // Steps on while the slot belongs to another id and wraps round at the end. The stored
        // hash is compared first, which spares most text comparisons.
        while (seen[slot].found_at &&
               (seen[slot].hash != hash || found[seen[slot].found_at - 1].second != id))
            slot = (slot + 1) & mask;
        // An empty slot means the id is new. Only then is it stored, so ids keeps the first of
        // each repeat in its place.
        if (!seen[slot].found_at) {
            seen[slot] = {hash, i + 1};
            ids.emplace_back(id);
        }
    }
    return ids;
}

Result<std::pair<std::string, std::vector<ImportedSong>>> import_spotify_embed(std::string_view page) {
    const auto changed = [] { return fail(std::string(spotify_changed_text)); };
    const auto script =
        text_between(page, R"(<script id="__NEXT_DATA__" type="application/json">)", "</script>");
    if (!script)
        return changed();
    std::optional<std::string_view> raw;
    Reader r(*script);
    // Reads the whole script even after the entity is found; broken JSON anywhere in it counts as
    // a changed page.
    if (!follow_pointer(r, 0, raw) || !r.finish())
        return changed();
    // The JSON was sound but had no entity on the path, which is reported as a private list.
    if (!raw)
        return fail(std::string(spotify_private_text));
    SpEntity e;
    Reader er = r.reread(*raw);
    if (!json::read_record(er, entity_record, e) || !er.finish())
        return changed();
    std::string name = e.name ? *e.name : e.title ? *e.title : std::string("Spotify playlist");
    std::vector<ImportedSong> songs;
    songs.reserve(e.trackList.size());
    for (SpTrack& t : e.trackList) {
        ImportedSong s;
        s.title = std::move(t.title);
        // No-break spaces are replaced before trimming, so those at the ends go too. The copy must
        // be made in this statement, because the replaced text is a temporary.
        s.artist = std::string(trim_white_space(replace_nbsp(t.subtitle)));
        s.duration = seconds_of(t.duration);
        songs.push_back(std::move(s));
    }
    // Without rows the entity itself is taken as the one song, which needs a title; a name alone
    // is not enough.
    if (songs.empty() && e.title) {
        ImportedSong s;
        s.title = *e.title;
        if (e.subtitle && !e.subtitle->empty()) {
            s.artist = *e.subtitle;
        } else {
            // Used when the subtitle is missing or empty: artists "Nina" and "Ben" give "Nina,
            // Ben", and no artists give an empty text.
            for (size_t i = 0; i < e.artists.size(); ++i) {
                if (i > 0)
                    s.artist += ", ";
                s.artist += e.artists[i].name;
            }
        }
        s.duration = e.duration ? seconds_of(*e.duration) : 0;
        if (e.coverArt)
            for (const SpImage& img : e.coverArt->sources)
                if (!img.url.empty()) {
                    // The first picture with an address is the only one tried, whatever
                    // web_link_only makes of it.
                    s.cover = web_link_only(img.url);
                    break;
                }
        songs.push_back(std::move(s));
    }
    // The songs may be empty here without an error; read_one_track and run_playlist_import each
    // check for that.
    return std::pair{std::move(name), std::move(songs)};
}

std::optional<uint64_t> spotify_description_count(std::string_view page) {
    auto description = text_between(page, R"(<meta property="og:description" content=")", "\"");
    // The plain description is the fallback when the page has no og:description.
    if (!description)
        description = text_between(page, R"(<meta name="description" content=")", "\"");
    if (!description)
        return std::nullopt;
    std::string_view rest = *description;
    for (;;) {
        // C2 B7 is the middle dot in UTF-8, which separates the parts. In "Playlist · Nina · 1,250
        // songs" the first two parts do not fit, and the third gives 1250 once its comma is
        // dropped.
        const size_t dot = rest.find("\xC2\xB7");
        const std::string_view part = rest.substr(0, dot);
        const auto words = split_white_space(part);
        if (words.size() >= 2) {
            const std::string_view unit = words[1];
            if (unit == "song" || unit == "songs" || unit == "item" || unit == "items") {
                std::string digits;
                for (char c : words[0])
                    if (c != ',')
                        digits += c;
                // A first word that is no number does not end the search; the next part is tried.
                if (auto n = decimal(digits))
                    return n;
            }
        }
        if (dot == std::string_view::npos)
            return std::nullopt;
        // The dot takes two bytes, and both are removed with the part before it.
        rest.remove_prefix(dot + 2);
    }
}

// Any failure gives none. The count only serves the note, so the import goes on without it.
std::optional<uint64_t> import_spotify_description(const std::string& id) {
    auto page = net_get_page(std::string(spotify_base) + "/playlist/" + id);
    if (!page)
        return std::nullopt;
    return spotify_description_count(*page);
}

std::string spotify_note(uint64_t read, uint64_t count) {
    return fmt::format(
        "Spotify's link only shares the first {} of {} songs. To bring them all: open the playlist "
        "in Spotify, press Ctrl+A, then Ctrl+C, and paste here.",
        read, count);
}

Result<SpotifyImport> import_spotify(std::string_view text, ImportProgress& progress,
                                     const std::atomic<bool>& cancel, const ImportEnv& env) {
    const std::vector<std::string> ids = spotify_track_ids(text);
    // One id alone is not a pasted list: a link to a single track also contains one, and is read
    // through its kind below.
    if (ids.size() >= 2)
        return read_pasted_list(ids, progress, cancel, env);
    const auto kind = spotify_link_kind(text);
    if (!kind)
        return fail(std::string(spotify_not_link_text));
    // Both parts can go into the address unencoded, as the kind is one of three fixed words and
    // the id holds only ASCII letters and digits.
    auto page = net_get_page(std::string(spotify_base) + "/embed/" + kind->first + "/" + kind->second);
    if (!page)
        return fail(std::move(page.error()));
    auto read = import_spotify_embed(*page);
    if (!read)
        return fail(std::move(read.error()));
    SpotifyImport out;
    out.name = std::move(read->first);
    out.songs = std::move(read->second);
    // Shorter lists and albums skip the extra request. With 100 songs read, a count of 250 gives a
    // note about 100 of 250, and a count of 100 gives none.
    if (out.songs.size() >= 100 && kind->first == "playlist")
        if (auto count = import_spotify_description(kind->second); count && *count > out.songs.size())
            out.note = spotify_note(out.songs.size(), *count);
    return out;
}

} // namespace vorna
