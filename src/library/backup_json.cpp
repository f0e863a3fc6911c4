#include "library/backup_json.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/unicode.h"
#include "library/settings_json.h"

namespace vorna {
namespace fs = std::filesystem;
using json::Field;
using json::Reader;

namespace {

bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0 || static_cast<size_t>(end - p) < len)
            return false;
        for (size_t i = 1; i < len; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90) ||
            (c == 0xF4 && p[1] >= 0x90))
            return false;
        p += len;
    }
    return true;
}

// Lays out shortest round-trip digits: plain decimals for moderate exponents, else d.ddde±x.
// `limit` is the largest decimal exponent written in plain form (13 for 32-bit, 16 for 64-bit),
// `low` the smallest (-6 and -5).
template <class F> std::string shortest_text(F v, int limit, int low) {
    if (!std::isfinite(v))
        return "null";
    if (v == 0)
        return std::signbit(v) ? "-0.0" : "0.0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.')
            digits += c;
    int exp10 = 0;
    std::string_view exp_text = sci.substr(e_at + 1);
    if (!exp_text.empty() && exp_text.front() == '+')
        exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
    const int length = static_cast<int>(digits.size());
    const int kk = exp10 + 1;  // 10^(kk-1) <= |v| < 10^kk
    const int k = kk - length; // value = digits × 10^k
    if (k >= 0 && kk <= limit) {
        out += digits;
        out.append(static_cast<size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= limit) {
        out += digits.substr(0, static_cast<size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<size_t>(kk));
    } else if (kk > low && kk <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits.substr(0, 1);
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

} // namespace

std::string number32_text(float v) {
    return shortest_text(v, 13, -6);
}
std::string number64_text(double v) {
    return shortest_text(v, 16, -5);
}

void JsonText::begin_object() {
    sep();
    out_ += '{';
    comma_ = false;
}
void JsonText::end_object() {
    out_ += '}';
    comma_ = true;
}
void JsonText::begin_array() {
    sep();
    out_ += '[';
    comma_ = false;
}
void JsonText::end_array() {
    out_ += ']';
    comma_ = true;
}
void JsonText::key(std::string_view k) {
    str(k);
    out_ += ':';
    comma_ = false;
}

void JsonText::str(std::string_view s) {
    // A text with broken UTF-8 (a file name from disk, say) is written with U+FFFD in its place, so
    // the document always reads again.
    std::string mended;
    if (!is_valid_utf8(s)) {
        mended = to_valid_utf8(s);
        s = mended;
    }
    sep();
    out_ += '"';
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out_.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\b':
            out_ += "\\b";
            break;
        case '\t':
            out_ += "\\t";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\f':
            out_ += "\\f";
            break;
        case '\r':
            out_ += "\\r";
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out_ += "\\u00";
            out_ += hex[c >> 4];
            out_ += hex[c & 15];
        }
        }
    }
    out_.append(s.data() + run, s.size() - run);
    out_ += '"';
}

void JsonText::opt_str(const std::optional<std::string>& s) {
    if (s)
        str(*s);
    else
        null();
}

bool JsonText::opt_path(const std::optional<fs::path>& p) {
    if (!p) {
        null();
        return true;
    }
    if (!valid_utf8(p->native()))
        return false;
    str(p->native());
    return true;
}

void JsonText::integer(uint64_t v) {
    sep();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
}
void JsonText::boolean(bool v) {
    sep();
    out_ += v ? "true" : "false";
}
void JsonText::null() {
    sep();
    out_ += "null";
}
void JsonText::number32(float v) {
    sep();
    out_ += number32_text(v);
}
void JsonText::number64(double v) {
    sep();
    out_ += number64_text(v);
}

// ---- writing ----

namespace {

void write_tracks(JsonText& o, const std::vector<Track>& tracks) {
    o.begin_array();
    for (const auto& t : tracks)
        write_track_json(o, t);
    o.end_array();
}

void write_text_map(JsonText& o, const std::unordered_map<std::string, std::string>& m) {
    o.begin_object();
    for (const auto& [k, v] : m) {
        o.key(k);
        o.str(v);
    }
    o.end_object();
}

} // namespace

Result<std::string> library_json(const Saved& s) {
    JsonText o;
    auto bad_path = [] { return fail(std::string(invalid_path_text)); };
    o.begin_object();
    o.key("liked");
    write_tracks(o, s.liked);
    o.key("recent");
    write_tracks(o, s.recent);
    o.key("playlists");
    o.begin_array();
    for (const auto& p : s.playlists) {
        o.begin_object();
        o.key("name");
        o.str(p.name);
        o.key("tracks");
        write_tracks(o, p.tracks);
        o.key("cover");
        if (!o.opt_path(p.cover))
            return bad_path();
        o.key("added");
        o.begin_object();
        for (const auto& [id, at] : p.added) {
            o.key(id);
            o.integer(at);
        }
        o.end_object();
        if (p.public_id) {
            o.key("public_id");
            o.str(*p.public_id);
        }
        if (p.published != 0) {
            o.key("published");
            o.integer(p.published);
        }
        o.end_object();
    }
    o.end_array();
    o.key("volume");
    o.number32(s.volume);
    o.key("repeat");
    o.str(s.repeat == Repeat::All ? "All" : s.repeat == Repeat::One ? "One" : "Off");
    o.key("shuffle");
    o.boolean(s.shuffle);
    o.key("last_track");
    if (s.last_track)
        write_track_json(o, *s.last_track);
    else
        o.null();
    o.key("light_mode");
    o.boolean(s.light_mode);
    o.key("autoplay");
    o.boolean(s.autoplay);
    o.key("youtube_ids");
    write_text_map(o, s.youtube_ids);
    o.key("settings");
    if (!write_settings_json(o, s.settings))
        return bad_path();
    // Downloads belong to this computer; genres, views and the featured check are caches; the
    // saved queue is playback state. None of them travels in a backup.
    o.key("downloads");
    o.begin_object();
    o.end_object();
    o.key("liked_added");
    o.begin_object();
    for (const auto& [id, at] : s.liked_added) {
        o.key(id);
        o.integer(at);
    }
    o.end_object();
    o.key("album_genres");
    o.begin_object();
    o.end_object();
    o.key("views");
    o.begin_object();
    o.end_object();
    o.key("played_artists");
    write_visits_json(o, s.played_artists);
    o.key("played_albums");
    write_visits_json(o, s.played_albums);
    o.key("visits");
    write_visits_json(o, s.visits);
    o.key("profile");
    o.begin_object();
    o.key("name");
    o.str(s.profile.name);
    o.key("picture");
    if (!o.opt_path(s.profile.picture))
        return bad_path();
    o.key("bio");
    o.str(s.profile.bio);
    o.key("created");
    o.integer(s.profile.created);
    o.key("skipped");
    o.boolean(s.profile.skipped);
    o.end_object();
    o.key("featured_checked");
    o.begin_array();
    o.end_array();
    o.key("account_asked");
    o.boolean(s.account_asked);
    o.key("liked_albums");
    o.begin_array();
    for (const auto& a : s.liked_albums) {
        o.begin_object();
        o.key("id");
        o.str(a.id);
        o.key("title");
        o.str(a.title);
        o.key("cover");
        o.opt_str(a.cover);
        o.key("cover_small");
        o.opt_str(a.cover_small);
        o.key("artist");
        write_artist_ref_json(o, a.artist);
        o.key("release_date");
        o.opt_str(a.release_date);
        o.key("record_type");
        o.str(a.record_type);
        o.key("nb_tracks");
        o.integer(a.nb_tracks);
        o.key("label");
        o.opt_str(a.label);
        o.end_object();
    }
    o.end_array();
    o.key("liked_playlists");
    o.begin_array();
    for (const auto& p : s.liked_playlists) {
        o.begin_object();
        o.key("id");
        o.str(p.id);
        o.key("title");
        o.str(p.title);
        o.key("picture");
        o.opt_str(p.picture);
        o.key("creator");
        o.str(p.creator);
        o.key("nb_tracks");
        o.integer(p.nb_tracks);
        o.end_object();
    }
    o.end_array();
    o.key("followed_artists");
    o.begin_array();
    for (const auto& a : s.followed_artists) {
        o.begin_object();
        o.key("id");
        o.str(a.id);
        o.key("name");
        o.str(a.name);
        o.key("picture");
        o.opt_str(a.picture);
        o.key("picture_xl");
        o.opt_str(a.picture_xl);
        o.key("fans");
        o.integer(a.fans);
        o.key("albums");
        o.integer(a.albums);
        o.end_object();
    }
    o.end_array();
    o.key("artists_picked");
    o.boolean(s.artists_picked);
    o.key("intro_seen");
    o.boolean(s.intro_seen);
    o.key("setup_done");
    o.boolean(s.setup_done);
    o.key("artist_ids");
    write_text_map(o, s.artist_ids);
    o.key("recent_searches");
    o.begin_array();
    for (const auto& q : s.recent_searches)
        o.str(q);
    o.end_array();
    o.key("taste_related");
    o.begin_array();
    for (const auto& [name, weight] : s.taste_related) {
        o.begin_array();
        o.str(name);
        o.number64(weight);
        o.end_array();
    }
    o.end_array();
    o.key("taste_related_at");
    o.integer(s.taste_related_at);
    o.key("last_queue");
    o.begin_array();
    o.end_array();
    o.key("last_queue_pos");
    o.integer(s.last_queue_pos);
    o.key("last_position");
    o.number32(s.last_position);
    o.end_object();
    return o.take();
}

namespace {

std::string save_error(std::string_view cause) {
    return fmt::format("Couldn't save the backup ({})", cause);
}

} // namespace

Result<void> write_library_json(const Saved& saved, const fs::path& destination) {
    auto doc = library_json(saved);
    if (!doc)
        return fail(save_error(doc.error()));
    fs::path temp = destination;
    temp.replace_extension("part");
    if (temp == destination)
        temp += ".part";
    // A failed rename leaves the ".part" file; any earlier failure removes it.
    auto written = write_then_rename(temp, destination, *doc);
    if (!written)
        return fail(save_error(std::strerror(written.error().error)));
    return {};
}

// ---- reading ----

namespace {

bool text(Reader& r, std::string& s) {
    return r.read(s);
}
bool opt_text(Reader& r, std::optional<std::string>& s) {
    return json::read_optional(r, s, text);
}
bool opt_path(Reader& r, std::optional<fs::path>& p) {
    std::optional<std::string> s;
    if (!opt_text(r, s))
        return false;
    p.reset();
    if (s)
        p = fs::path(std::move(*s));
    return true;
}
bool number32_or_default(Reader& r, float& v) {
    if (r.take_null())
        return true; // how a value that was not finite is written: keep the default
    return r.read(v);
}
bool number64_or_default(Reader& r, double& v) {
    if (r.take_null())
        return true;
    return r.read(v);
}

// Indexes of the three members whose presence makes a document a backup.
constexpr size_t liked_field = 0, playlists_field = 2, profile_field = 18;

constexpr Field<Saved> saved_fields[] = {
    {"liked", [](Reader& r, Saved& s) { return tracks_from_json(r, s.liked); }},
    {"recent", [](Reader& r, Saved& s) { return tracks_from_json(r, s.recent); }},
    {"playlists", [](Reader& r, Saved& s) { return local_playlists_from_json(r, s.playlists); }},
    {"volume", [](Reader& r, Saved& s) { return number32_or_default(r, s.volume); }},
    {"repeat", [](Reader& r, Saved& s) { return repeat_from_json(r, s.repeat); }},
    {"shuffle", [](Reader& r, Saved& s) { return r.read(s.shuffle); }},
    {"last_track",
     [](Reader& r, Saved& s) {
         return json::read_optional(r, s.last_track,
                                    [](Reader& rr, Track& t) { return track_from_json(rr, t); });
     }},
    {"light_mode", [](Reader& r, Saved& s) { return r.read(s.light_mode); }},
    {"autoplay", [](Reader& r, Saved& s) { return r.read(s.autoplay); }},
    {"youtube_ids", [](Reader& r, Saved& s) { return json::read_map(r, s.youtube_ids, text); }},
    {"settings", [](Reader& r, Saved& s) { return settings_from_json(r, s.settings); }},
    {"downloads",
     [](Reader& r, Saved& s) {
         return json::read_map(r, s.downloads, [](Reader& rr, fs::path& p) {
             std::string t;
             if (!rr.read(t))
                 return false;
             p = fs::path(std::move(t));
             return true;
         });
     }},
    {"liked_added",
     [](Reader& r, Saved& s) {
         return json::read_map(r, s.liked_added, [](Reader& rr, uint64_t& v) { return rr.read(v); });
     }},
    {"album_genres",
     [](Reader& r, Saved& s) {
         return json::read_map(r, s.album_genres, [](Reader& rr, std::vector<std::string>& v) {
             return json::read_list(rr, v, text);
         });
     }},
    {"views",
     [](Reader& r, Saved& s) {
         return json::read_map(r, s.views, [](Reader& rr, std::pair<uint64_t, uint64_t>& v) {
             return json::read_tuple(rr, 2, "a tuple of size 2", [&](Reader& e, size_t i) {
                 return e.read(i == 0 ? v.first : v.second);
             });
         });
     }},
    {"played_artists", [](Reader& r, Saved& s) { return visits_from_json(r, s.played_artists); }},
    {"played_albums", [](Reader& r, Saved& s) { return visits_from_json(r, s.played_albums); }},
    {"visits", [](Reader& r, Saved& s) { return visits_from_json(r, s.visits); }},
    {"profile", [](Reader& r, Saved& s) { return profile_from_json(r, s.profile); }},
    {"featured_checked",
     [](Reader& r, Saved& s) {
         s.featured_checked.clear();
         std::string t;
         return r.read_array([&](Reader& rr) {
             if (!rr.read(t))
                 return false;
             s.featured_checked.insert(t);
             return true;
         });
     }},
    {"account_asked", [](Reader& r, Saved& s) { return r.read(s.account_asked); }},
    {"liked_albums", [](Reader& r, Saved& s) { return album_infos_from_json(r, s.liked_albums); }},
    {"liked_playlists", [](Reader& r, Saved& s) { return playlist_infos_from_json(r, s.liked_playlists); }},
    {"followed_artists", [](Reader& r, Saved& s) { return artist_infos_from_json(r, s.followed_artists); }},
    {"artists_picked", [](Reader& r, Saved& s) { return r.read(s.artists_picked); }},
    {"intro_seen", [](Reader& r, Saved& s) { return r.read(s.intro_seen); }},
    {"setup_done", [](Reader& r, Saved& s) { return r.read(s.setup_done); }},
    {"artist_ids", [](Reader& r, Saved& s) { return json::read_map(r, s.artist_ids, text); }},
    {"recent_searches", [](Reader& r, Saved& s) { return json::read_list(r, s.recent_searches, text); }},
    {"taste_related",
     [](Reader& r, Saved& s) {
         return json::read_list(r, s.taste_related, [](Reader& rr, std::pair<std::string, double>& v) {
             return json::read_tuple(rr, 2, "a tuple of size 2", [&](Reader& e, size_t i) {
                 return i == 0 ? e.read(v.first) : number64_or_default(e, v.second);
             });
         });
     }},
    {"taste_related_at", [](Reader& r, Saved& s) { return r.read(s.taste_related_at); }},
    {"last_queue", [](Reader& r, Saved& s) { return tracks_from_json(r, s.last_queue); }},
    {"last_queue_pos", [](Reader& r, Saved& s) { return r.read(s.last_queue_pos); }},
    {"last_position", [](Reader& r, Saved& s) { return number32_or_default(r, s.last_position); }},
};
static_assert(std::size(saved_fields) == 34);

} // namespace

bool place_from_json(Reader& r, Place& out) {
    using K = Place::Kind;
    size_t at = r.offset();
    json::Kind k = r.peek();
    if (k == json::Kind::String) {
        std::string name;
        if (!r.read(name))
            return false;
        if (name == "Liked") {
            out = Place::liked();
            return true;
        }
        if (name == "Album" || name == "Artist" || name == "Playlist" || name == "Yours" || name == "Mix")
            return r.fail_at(at, fmt::format("invalid type: unit variant, expected newtype variant"));
        return r.fail_at(at,
                         fmt::format("unknown variant `{}`, expected one of `Album`, `Artist`, `Playlist`, "
                                     "`Yours`, `Liked`, `Mix`",
                                     name));
    }
    if (k != json::Kind::Object)
        return r.fail_type("enum Place");
    if (!r.begin_object("enum Place"))
        return false;
    bool first = true;
    std::string_view key;
    size_t key_at = 0;
    if (!r.next_member(first, key, key_at))
        return r.ok() && r.fail_at(at, "invalid length 0, expected enum Place as a map of one member");
    static constexpr std::pair<std::string_view, K> kinds[] = {
        {"Album", K::Album}, {"Artist", K::Artist}, {"Playlist", K::Playlist},
        {"Yours", K::Yours}, {"Liked", K::Liked},   {"Mix", K::Mix}};
    const auto* found =
        std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& e) { return e.first == key; });
    if (found == std::end(kinds))
        return r.fail_at(key_at, fmt::format("unknown variant `{}`, expected one of `Album`, `Artist`, "
                                             "`Playlist`, `Yours`, `Liked`, `Mix`",
                                             key));
    Place place{found->second, {}};
    if (place.kind == K::Liked ? !r.read_null() : !r.read(place.value))
        return false;
    if (r.next_member(first, key, key_at))
        return r.fail_at(key_at, "invalid length 2, expected enum Place as a map of one member");
    if (!r.ok())
        return false;
    out = std::move(place);
    return true;
}

bool repeat_from_json(Reader& r, Repeat& out) {
    static constexpr std::pair<std::string_view, Repeat> names[] = {
        {"Off", Repeat::Off}, {"All", Repeat::All}, {"One", Repeat::One}};
    auto find = [&](size_t at, std::string_view name) {
        for (const auto& [n, v] : names)
            if (n == name) {
                out = v;
                return true;
            }
        return r.fail_at(at, fmt::format("unknown variant `{}`, expected one of `Off`, `All`, `One`", name));
    };
    size_t at = r.offset();
    json::Kind k = r.peek();
    if (k == json::Kind::String) {
        std::string name;
        return r.read(name) && find(at, name);
    }
    if (k != json::Kind::Object)
        return r.fail_type("enum Repeat");
    if (!r.begin_object("enum Repeat"))
        return false;
    bool first = true;
    std::string_view key;
    size_t key_at = 0;
    if (!r.next_member(first, key, key_at))
        return r.ok() && r.fail_at(at, "invalid length 0, expected enum Repeat as a map of one member");
    if (!find(key_at, key) || !r.read_null())
        return false;
    if (r.next_member(first, key, key_at))
        return r.fail_at(key_at, "invalid length 2, expected enum Repeat as a map of one member");
    return r.ok();
}

bool saved_from_json(Reader& r, Saved& out) {
    // Only an object can be a backup: its fields are found by name.
    if (r.peek() != json::Kind::Object)
        return r.fail_type("struct Saved");
    size_t start = r.offset();
    bool have_liked = false, have_playlists = false, have_profile = false;
    uint64_t seen = 0;
    bool first = true;
    std::string_view key;
    size_t key_at = 0;
    if (!r.begin_object("struct Saved"))
        return false;
    while (r.next_member(first, key, key_at)) {
        size_t i = 0;
        while (i < std::size(saved_fields) && saved_fields[i].name != key)
            ++i;
        if (i == std::size(saved_fields)) {
            if (!r.skip())
                return false;
            continue;
        }
        if ((seen >> i) & 1)
            return r.fail_at(key_at, fmt::format("duplicate field `{}`", key));
        seen |= uint64_t{1} << i;
        have_liked |= i == liked_field;
        have_playlists |= i == playlists_field;
        have_profile |= i == profile_field;
        if (!saved_fields[i].read(r, out))
            return false;
    }
    if (!r.ok())
        return false;
    for (auto [has, name] :
         {std::pair{have_liked, "liked"}, {have_playlists, "playlists"}, {have_profile, "profile"}})
        if (!has)
            return r.fail_at(start, fmt::format("missing field `{}`", name));
    return true;
}

Result<Saved> read_backup_text(std::string_view text) {
    Saved saved;
    auto done = json::read_text(text, [&](Reader& r) { return saved_from_json(r, saved); });
    if (!done)
        return fail(done.error());
    return saved;
}

Result<Saved> read_backup_file(const fs::path& path, std::string* why) {
    // Only a regular file, and never more than a backup can be: a FIFO would block, a device never end.
    auto read = read_data_file(path, max_backup_bytes);
    if (!read)
        return fail(fmt::format("Couldn't open the file ({})", read_failure_reason(read.error())));
    const std::string bytes = std::move(*read);
    auto saved = read_backup_text(bytes);
    if (!saved) {
        if (why)
            *why = saved.error();
        return fail(std::string(not_a_backup_text));
    }
    return saved;
}

} // namespace vorna
