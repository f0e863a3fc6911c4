// The SoundCloud source.
#include "online/imports/import_soundcloud.h"

#include "base/json_reader.h"
#include "base/unicode.h"
#include "net/net.h"

namespace vorna {
using json::Field;
using json::Reader;
using json::Record;

namespace {

// Reads a SoundCloud playlist page into songs, in the page's order. import_soundcloud trims the
// link, fetches the page and hands it to read_soundcloud_page, which cuts the JSON array out of a
// script, finds the playlist item and parses that item's raw data in a second pass. Tracks with a
// title are complete at that point; those without one are stubs, and each costs one oEmbed request
// by id. The Field and Record tables tie JSON member names to the struct members they fill.
struct ScHydration {
    std::string hydratable;
    std::string_view data; // raw; "null" when missing
    bool has_data = false;
};

struct ScUser {
    std::string username;
};
struct ScPublisher {
    std::optional<std::string> artist;
};
// The title decides how a track is handled: without one it becomes a stub and only its id is used.
struct ScTrack {
    uint64_t id = 0;
    std::optional<std::string> title;
    std::optional<uint64_t> duration;
    std::optional<std::string> artwork_url;
    std::optional<ScUser> user;
    std::optional<ScPublisher> publisher_metadata;
};
struct ScPlaylist {
    std::string title;
    std::vector<ScTrack> tracks;
};
struct OEmbed {
    std::string title;
    std::string author_name;
    std::optional<std::string> thumbnail_url;
};

bool read_text(Reader& r, std::string& v) {
    return r.read(v);
}
bool read_opt_text(Reader& r, std::optional<std::string>& v) {
    return json::read_optional(r, v, read_text);
}

// The data member is captured as raw text rather than parsed, since only the playlist item's data
// has to fit the ScPlaylist record.
constexpr Field<ScHydration> hydration_fields[] = {
    {"hydratable", [](Reader& r, ScHydration& h) { return r.read(h.hydratable); }},
    {"data",
     [](Reader& r, ScHydration& h) {
         // Set when the member is met, which tells an item without data from one that has it.
         h.has_data = true;
         return r.capture(h.data);
     }},
};
constexpr Record<ScHydration> hydration_record{"struct ScHydration", hydration_fields};

constexpr Field<ScUser> user_fields[] = {
    {"username", [](Reader& r, ScUser& u) { return r.read(u.username); }}};
constexpr Record<ScUser> user_record{"struct ScUser", user_fields};
constexpr Field<ScPublisher> publisher_fields[] = {
    {"artist", [](Reader& r, ScPublisher& p) { return read_opt_text(r, p.artist); }}};
constexpr Record<ScPublisher> publisher_record{"struct ScPublisher", publisher_fields};

constexpr Field<ScTrack> track_fields[] = {
    {"id", [](Reader& r, ScTrack& t) { return r.read(t.id); }},
    {"title", [](Reader& r, ScTrack& t) { return read_opt_text(r, t.title); }},
    {"duration",
     [](Reader& r, ScTrack& t) {
         return json::read_optional(r, t.duration, [](Reader& rr, uint64_t& v) { return rr.read(v); });
     }},
    {"artwork_url", [](Reader& r, ScTrack& t) { return read_opt_text(r, t.artwork_url); }},
    {"user",
     [](Reader& r, ScTrack& t) {
         return json::read_optional(
             r, t.user, [](Reader& rr, ScUser& u) { return json::read_record(rr, user_record, u); });
     }},
    {"publisher_metadata",
     [](Reader& r, ScTrack& t) {
         return json::read_optional(r, t.publisher_metadata, [](Reader& rr, ScPublisher& p) {
             return json::read_record(rr, publisher_record, p);
         });
     }},
};
constexpr Record<ScTrack> track_record{"struct ScTrack", track_fields};

constexpr Field<ScPlaylist> playlist_fields[] = {
    {"title", [](Reader& r, ScPlaylist& p) { return r.read(p.title); }},
    {"tracks",
     [](Reader& r, ScPlaylist& p) {
         return json::read_list(
             r, p.tracks, [](Reader& rr, ScTrack& t) { return json::read_record(rr, track_record, t); });
     }},
};
constexpr Record<ScPlaylist> playlist_record{"struct ScPlaylist", playlist_fields};

constexpr Field<OEmbed> oembed_fields[] = {
    {"title", [](Reader& r, OEmbed& o) { return r.read(o.title); }},
    {"author_name", [](Reader& r, OEmbed& o) { return r.read(o.author_name); }},
    {"thumbnail_url", [](Reader& r, OEmbed& o) { return read_opt_text(r, o.thumbnail_url); }},
};
constexpr Record<OEmbed> oembed_record{"struct OEmbed", oembed_fields};

bool only_white_space(std::string_view s) {
    return trim_white_space(s).empty();
}

// The title must be set, because both branches read it without a check; read_soundcloud_page calls
// this only for tracks that are not stubs.
ImportedSong song_from_page(const ScTrack& t) {
    const std::string fallback = t.user ? t.user->username : std::string();
    ImportedSong s;
    // A publisher artist that is not blank is taken as it is and the title stays whole. Otherwise
    // the title is split: "Nina - Blue Sky" gives artist "Nina" and title "Blue Sky", and a title
    // without " - " gets the user name as artist.
    if (t.publisher_metadata && t.publisher_metadata->artist &&
        !only_white_space(*t.publisher_metadata->artist)) {
        s.artist = *t.publisher_metadata->artist;
        s.title = *t.title;
    } else {
        std::tie(s.artist, s.title) = split_artist_title(*t.title, fallback);
    }
    // Milliseconds to whole seconds, rounded down: 215900 gives 215. The limit is applied before
    // the cast, so a huge value ends at UINT32_MAX instead of wrapping round.
    s.duration = t.duration ? static_cast<uint32_t>(std::min<uint64_t>(*t.duration / 1000, UINT32_MAX)) : 0;
    // The bigger picture's link is never shorter, so a link already past the limit stays refused
    // without being rewritten.
    if (t.artwork_url && t.artwork_url->size() <= outside_link_limit)
        s.cover = web_link_only(replace_each(*t.artwork_url, "-large.", "-t500x500."));
    return s;
}

} // namespace

std::pair<std::string, std::string> split_artist_title(std::string_view text,
                                                       std::string_view fallback_artist) {
    // The spaces are part of the separator, so "Jay-Z" is not split, and only the first one
    // counts: "A - B - C" gives "A" and "B - C".
    const size_t at = text.find(" - ");
    if (at != std::string_view::npos)
        return {std::string(trim_white_space(text.substr(0, at))),
                std::string(trim_white_space(text.substr(at + 3)))};
    return {std::string(fallback_artist), std::string(trim_white_space(text))};
}

std::optional<std::string> soundcloud_page_address(std::string_view link) {
    std::string_view page = trim_white_space(link);
    // Without a "?" or "#" the search gives npos and substr keeps the whole link. The host is
    // checked on the cut text, which is also what gets fetched.
    page = page.substr(0, page.find_first_of("?#"));
    if (!link_host_in(page, {"soundcloud.com", "www.soundcloud.com", "m.soundcloud.com"}, true))
        return std::nullopt;
    return std::string(page);
}

Result<std::pair<std::string, std::vector<ScTrackRead>>> read_soundcloud_page(std::string_view page) {
    const auto changed = [] { return fail(std::string(soundcloud_changed_text)); };
    const auto script = text_between(page, "window.__sc_hydration = ", ";</script>");
    if (!script)
        return changed();
    std::vector<ScHydration> items;
    Reader r(*script);
    // The whole array must parse and nothing may follow it; otherwise the page counts as changed,
    // even if the playlist item itself was readable.
    if (!json::read_list(
            r, items,
            [](Reader& rr, ScHydration& h) { return json::read_record(rr, hydration_record, h); }) ||
        !r.finish())
        return changed();
    // Points into items, which must stay unchanged while the pointer is in use.
    const ScHydration* item = nullptr;
    for (const ScHydration& h : items)
        if (h.hydratable == "playlist") {
            item = &h;
            break;
        }
    // The page was read but holds no playlist, so the user is told about the link rather than
    // about a changed page.
    if (!item)
        return fail(std::string(soundcloud_not_playlist_text));
    ScPlaylist playlist;
    if (!item->has_data) // a missing data is null, which is no playlist record
        return changed();
    // A second reader goes over the text captured in the first pass, with the same demand that
    // nothing is left over.
    Reader data = r.reread(item->data);
    if (!json::read_record(data, playlist_record, playlist) || !data.finish())
        return changed();
    std::vector<ScTrackRead> tracks;
    tracks.reserve(playlist.tracks.size());
    for (const ScTrack& t : playlist.tracks) {
        ScTrackRead read;
        read.id = t.id;
        read.stub = !t.title.has_value();
        // Guards song_from_page, which needs the title. A stub keeps its empty song until
        // import_soundcloud looks it up.
        if (!read.stub)
            read.song = song_from_page(t);
        tracks.push_back(std::move(read));
    }
    return std::pair{std::move(playlist.title), std::move(tracks)};
}

std::optional<ImportedSong> read_soundcloud_oembed(std::string_view body) {
    OEmbed o;
    auto read = json::read_text(body, [&](Reader& r) { return json::read_record(r, oembed_record, o); });
    if (!read)
        return std::nullopt;
    // A view into o.title, so that string must stay untouched until the split below has copied its
    // parts.
    std::string_view title = o.title;
    const std::string by = " by " + o.author_name;
    // Takes off the author the reply adds to the title. With author "Nina", "Blue Sky by Nina"
    // becomes "Blue Sky" by the fallback artist "Nina", while "Ray - Blue Sky by Nina" gives
    // artist "Ray".
    if (title.ends_with(by))
        title.remove_suffix(by.size());
    ImportedSong s;
    std::tie(s.artist, s.title) = split_artist_title(title, o.author_name);
    s.cover = web_link_only(std::move(o.thumbnail_url));
    return s;
}

std::string soundcloud_oembed_url(uint64_t id) {
    const std::string api = std::string(soundcloud_api_base) + "/tracks/" + std::to_string(id);
    // The API address is itself a query value here, so it is encoded to keep its own ":" and "/"
    // from being read as part of the outer address.
    return std::string(soundcloud_web_base) + "/oembed?format=json&url=" + url_encode(api);
}

Result<std::pair<std::string, std::vector<ImportedSong>>> import_soundcloud(std::string_view link,
                                                                            ImportProgress& progress,
                                                                            const std::atomic<bool>& cancel,
                                                                            const ImportEnv& env) {
    const auto address = soundcloud_page_address(link);
    if (!address)
        return fail(std::string(import_not_a_link_text));
    auto page = net_get_page(*address);
    if (!page)
        return fail(std::move(page.error()));
    auto read = read_soundcloud_page(*page);
    if (!read)
        return fail(std::move(read.error()));
    // These names refer into read, so the moves below empty it in place.
    auto& [title, tracks] = *read;
    std::vector<ImportedSong> songs;
    songs.reserve(tracks.size());
    const size_t n = tracks.size();
    for (size_t i = 0; i < n; ++i) {
        // Checked before each track, so a cancel waits for at most one lookup and its pause; the
        // songs read so far are dropped.
        if (cancel.load())
            return fail(std::string(import_cancelled_text));
        import_progress(progress, "Reading the SoundCloud playlist…", i, n);
        if (!tracks[i].stub) {
            songs.push_back(std::move(tracks[i].song));
            continue;
        }
        auto body = net_get_page(soundcloud_oembed_url(tracks[i].id));
        // A lookup that fails or cannot be read only leaves that track out: three tracks with one
        // failed stub give two songs.
        if (body)
            if (auto song = read_soundcloud_oembed(*body))
                songs.push_back(std::move(*song));
        // Follows each request, failed ones too. Tracks read from the page never get here, so a
        // list without stubs has no pauses.
        env.pause(std::chrono::milliseconds(120));
    }
    return std::pair{std::move(title), std::move(songs)};
}

} // namespace vorna
