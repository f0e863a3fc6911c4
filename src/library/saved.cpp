#include "library/saved.h"

#include <array>
#include <cmath>

#include "library/notation.h"

namespace vorna {

namespace {

constexpr std::array<std::string_view, 34> saved_fields = {
    "liked",
    "recent",
    "playlists",
    "volume",
    "repeat",
    "shuffle",
    "last_track",
    "light_mode",
    "autoplay",
    "youtube_ids",
    "settings",
    "downloads",
    "liked_added",
    "album_genres",
    "views",
    "played_artists",
    "played_albums",
    "visits",
    "profile",
    "featured_checked",
    "account_asked",
    "liked_albums",
    "liked_playlists",
    "followed_artists",
    "artists_picked",
    "intro_seen",
    "setup_done",
    "artist_ids",
    "recent_searches",
    "taste_related",
    "taste_related_at",
    "last_queue",
    "last_queue_pos",
    "last_position",
};

template <typename F> bool read_list(NotationReader& r, F&& element) {
    if (!r.begin_list())
        return false;
    NotationReader::Seq items;
    while (r.list_next(items))
        if (!element())
            return false;
    return r.ok();
}

// A map with text keys; a repeated key keeps the value written last.
template <typename F> bool read_map(NotationReader& r, F&& entry) {
    if (!r.begin_map())
        return false;
    NotationReader::Seq items;
    std::string key;
    while (r.map_next(items))
        if (!r.read_text(key) || !r.colon() || !entry(key))
            return false;
    return r.ok();
}

void write_text_map(NotationWriter& w, std::string_view key,
                    const std::unordered_map<std::string, std::string>& m) {
    w.raw(key);
    w.raw(":{");
    bool first = true;
    for (const auto& [k, v] : m) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(k);
        w.ch(':');
        w.text(v);
    }
    w.ch('}');
}

void write_track_list(NotationWriter& w, std::string_view key, const std::vector<Track>& tracks) {
    w.list_field(key, tracks, write_track);
}

template <typename T, typename F>
void write_list(NotationWriter& w, std::string_view key, const std::vector<T>& list, F&& element) {
    w.raw(key);
    w.raw(":[");
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            w.ch(',');
        element(w, list[i]);
    }
    w.ch(']');
}

bool read_repeat(NotationReader& r, Repeat& out) {
    std::string_view name;
    if (!r.read_ident(name))
        return false;
    if (name == "Off")
        out = Repeat::Off;
    else if (name == "All")
        out = Repeat::All;
    else if (name == "One")
        out = Repeat::One;
    else
        return r.fail("unknown repeat mode, expected `Off`, `All` or `One`");
    return true;
}

bool read_field(NotationReader& r, Saved& s, int index) {
    switch (index) {
    case 0:
        return read_track_list(r, s.liked);
    case 1:
        return read_track_list(r, s.recent);
    case 2:
        return read_list(r, [&] {
            s.playlists.emplace_back();
            return read_local_playlist(r, s.playlists.back());
        });
    case 3:
        return r.read_finite_f32(s.volume, Saved{}.volume);
    case 4:
        return read_repeat(r, s.repeat);
    case 5:
        return r.read_bool(s.shuffle);
    case 6: {
        bool present = false;
        if (!r.begin_option(present))
            return false;
        if (!present)
            return true;
        Track t;
        if (!read_track(r, t) || !r.end_some())
            return false;
        s.last_track = std::move(t);
        return true;
    }
    case 7:
        return r.read_bool(s.light_mode);
    case 8:
        return r.read_bool(s.autoplay);
    case 9:
        return read_map(r, [&](const std::string& k) {
            std::string v;
            if (!r.read_text(v))
                return false;
            s.youtube_ids.insert_or_assign(k, std::move(v));
            return true;
        });
    case 10:
        return Settings::parse(r, s.settings);
    case 11:
        return read_map(r, [&](const std::string& k) {
            std::filesystem::path v;
            if (!r.read_path(v))
                return false;
            s.downloads.insert_or_assign(k, std::move(v));
            return true;
        });
    case 12:
        return read_map(r, [&](const std::string& k) {
            uint64_t v;
            if (!r.read_u64(v))
                return false;
            s.liked_added.insert_or_assign(k, v);
            return true;
        });
    case 13:
        return read_map(r, [&](const std::string& k) {
            std::vector<std::string> names;
            if (!read_list(r, [&] {
                    names.emplace_back();
                    return r.read_text(names.back());
                }))
                return false;
            s.album_genres.insert_or_assign(k, std::move(names));
            return true;
        });
    case 14:
        return read_map(r, [&](const std::string& k) {
            std::pair<uint64_t, uint64_t> v;
            if (!r.begin_tuple() || !r.read_u64(v.first) || !r.tuple_comma() || !r.read_u64(v.second) ||
                !r.end_tuple())
                return false;
            s.views.insert_or_assign(k, v);
            return true;
        });
    case 15:
        return read_visits(r, s.played_artists);
    case 16:
        return read_visits(r, s.played_albums);
    case 17:
        return read_visits(r, s.visits);
    case 18:
        return read_profile(r, s.profile);
    case 19:
        return read_list(r, [&] {
            std::string id;
            if (!r.read_text(id))
                return false;
            s.featured_checked.insert(std::move(id));
            return true;
        });
    case 20:
        return r.read_bool(s.account_asked);
    case 21:
        return read_list(r, [&] {
            s.liked_albums.emplace_back();
            return read_album_info(r, s.liked_albums.back());
        });
    case 22:
        return read_list(r, [&] {
            s.liked_playlists.emplace_back();
            return read_playlist_info(r, s.liked_playlists.back());
        });
    case 23:
        return read_list(r, [&] {
            s.followed_artists.emplace_back();
            return read_artist_info(r, s.followed_artists.back());
        });
    case 24:
        return r.read_bool(s.artists_picked);
    case 25:
        return r.read_bool(s.intro_seen);
    case 26:
        return r.read_bool(s.setup_done);
    case 27:
        return read_map(r, [&](const std::string& k) {
            std::string v;
            if (!r.read_text(v))
                return false;
            s.artist_ids.insert_or_assign(k, std::move(v));
            return true;
        });
    case 28:
        return read_list(r, [&] {
            s.recent_searches.emplace_back();
            return r.read_text(s.recent_searches.back());
        });
    case 29:
        return read_list(r, [&] {
            std::pair<std::string, double> p;
            if (!r.begin_tuple() || !r.read_text(p.first) || !r.tuple_comma() || !r.read_f64(p.second) ||
                !r.end_tuple())
                return false;
            if (!std::isfinite(p.second))
                p.second = 0.0; // a weight that is not a number counts for nothing
            s.taste_related.push_back(std::move(p));
            return true;
        });
    case 30:
        return r.read_u64(s.taste_related_at);
    case 31:
        return read_track_list(r, s.last_queue);
    case 32:
        return r.read_u64(s.last_queue_pos);
    case 33:
        return r.read_finite_f32(s.last_position, Saved{}.last_position);
    }
    return false;
}

float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

void write_downloads(NotationWriter& w, const std::unordered_map<std::string, std::filesystem::path>& m) {
    w.raw("downloads:{");
    bool first = true;
    for (const auto& [k, v] : m) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(k);
        w.ch(':');
        w.path(v);
    }
    w.ch('}');
}

void write_album_genres(NotationWriter& w,
                        const std::unordered_map<std::string, std::vector<std::string>>& m) {
    w.raw("album_genres:{");
    bool first = true;
    for (const auto& [k, names] : m) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(k);
        w.raw(":[");
        for (size_t i = 0; i < names.size(); ++i) {
            if (i)
                w.ch(',');
            w.text(names[i]);
        }
        w.ch(']');
    }
    w.ch('}');
}

void write_views(NotationWriter& w, const std::unordered_map<std::string, std::pair<uint64_t, uint64_t>>& m) {
    w.raw("views:{");
    bool first = true;
    for (const auto& [k, v] : m) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(k);
        w.raw(":(");
        w.u64(v.first);
        w.ch(',');
        w.u64(v.second);
        w.ch(')');
    }
    w.ch('}');
}

void write_repeat(NotationWriter& w, Repeat repeat) {
    w.raw("repeat:");
    w.raw(to_name(repeat));
}

void write_last_queue_pos(NotationWriter& w, uint64_t pos) {
    w.raw("last_queue_pos:");
    w.u64(pos);
}

void write_featured_checked(NotationWriter& w, const std::unordered_set<std::string>& s) {
    w.raw("featured_checked:[");
    bool first = true;
    for (const auto& id : s) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(id);
    }
    w.ch(']');
}

void write_taste_related(NotationWriter& w, const std::vector<std::pair<std::string, double>>& list) {
    w.raw("taste_related:[");
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            w.ch(',');
        w.ch('(');
        w.text(list[i].first);
        w.ch(',');
        w.f64(std::isfinite(list[i].second) ? list[i].second : 0.0);
        w.ch(')');
    }
    w.ch(']');
}

Result<Saved> Saved::parse(std::string_view text) {
    NotationReader r(text);
    Saved s;
    if (!r.ok())
        return fail(r.error());
    if (!r.begin_record("Saved"))
        return fail(r.error());
    NotationReader::Seq seq;
    std::string_view key;
    uint64_t seen = 0;
    while (r.next_field(seq, key)) {
        int index = -1;
        for (size_t i = 0; i < saved_fields.size(); ++i)
            if (saved_fields[i] == key) {
                index = static_cast<int>(i);
                break;
            }
        bool good = index < 0 ? r.skip_value() : r.mark(seen, index, key) && read_field(r, s, index);
        if (!good)
            return fail(r.error());
    }
    if (!r.ok() || !r.finish())
        return fail(r.error());
    return s;
}

Result<std::string> Saved::write_text(const Saved& s) {
    NotationWriter w;
    w.out.reserve(4096 + 300 * (s.liked.size() + s.recent.size() + s.last_queue.size()));
    write_track_list(w, "(liked", s.liked);
    write_track_list(w, ",recent", s.recent);
    write_list(w, ",playlists", s.playlists, write_local_playlist);
    w.raw(",volume:");
    w.f32(finite_or(s.volume, 0.8f));
    w.ch(',');
    write_repeat(w, s.repeat);
    w.raw(",shuffle:");
    w.boolean(s.shuffle);
    w.ch(',');
    write_last_track(w, s.last_track);
    w.raw(",light_mode:");
    w.boolean(s.light_mode);
    w.raw(",autoplay:");
    w.boolean(s.autoplay);
    write_text_map(w, ",youtube_ids", s.youtube_ids);
    w.ch(',');
    s.settings.write(w);
    w.ch(',');
    write_downloads(w, s.downloads);
    w.raw(",liked_added:{");
    bool first = true;
    for (const auto& [k, v] : s.liked_added) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(k);
        w.ch(':');
        w.u64(v);
    }
    w.raw("},");
    write_album_genres(w, s.album_genres);
    w.ch(',');
    write_views(w, s.views);
    w.ch(',');
    write_visits(w, "played_artists", s.played_artists);
    w.ch(',');
    write_visits(w, "played_albums", s.played_albums);
    w.ch(',');
    write_visits(w, "visits", s.visits);
    w.ch(',');
    write_profile(w, s.profile);
    w.ch(',');
    write_featured_checked(w, s.featured_checked);
    w.raw(",account_asked:");
    w.boolean(s.account_asked);
    w.ch(',');
    write_liked_albums(w, s.liked_albums);
    w.ch(',');
    write_liked_playlists(w, s.liked_playlists);
    w.ch(',');
    write_followed_artists(w, s.followed_artists);
    w.raw(",artists_picked:");
    w.boolean(s.artists_picked);
    w.raw(",intro_seen:");
    w.boolean(s.intro_seen);
    w.raw(",setup_done:");
    w.boolean(s.setup_done);
    write_text_map(w, ",artist_ids", s.artist_ids);
    write_list(w, ",recent_searches", s.recent_searches,
               [](NotationWriter& wr, const std::string& t) { wr.text(t); });
    w.ch(',');
    write_taste_related(w, s.taste_related);
    w.raw(",taste_related_at:");
    w.u64(s.taste_related_at);
    write_track_list(w, ",last_queue", s.last_queue);
    w.ch(',');
    write_last_queue_pos(w, s.last_queue_pos);
    w.raw(",last_position:");
    w.f32(finite_or(s.last_position, 0.0f));
    w.ch(')');
    if (w.failed())
        return fail(*w.error());
    return std::move(w.out);
}

} // namespace vorna
