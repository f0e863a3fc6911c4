/*
 * Defines the stored form of the whole library: a table of its fields, with codecs for the two
 * kinds of pair and for the repeat mode. Saved::parse and Saved::write_text run that same table
 * over the notation, so both directions agree on keys and forms. After a successful parse,
 * share_songs goes over the song lists once so that equal songs share their texts. The Codec
 * specialisations stand before the table because they must be declared before its fields first use
 * them.
 */
#include "library/saved.h"

#include <cmath>

#include "library/notation.h"
#include "library/stored.h"

namespace vorna {
namespace {

// The names follow the order of the Repeat enumerators, since to_name uses the enum value as an
// index: One is 2 and gives "One".
constexpr stored::Choices<Repeat, 3> repeats{
    "enum Repeat", {"Off", "All", "One"}, "unknown repeat mode, expected `Off`, `All` or `One`"};
using RepeatForm = stored::ChoiceForm<repeats>;

} // namespace
} // namespace vorna

namespace vorna::stored {

// A view count and its time: (count, time) in the notation, [count, time] in the JSON.
template <> struct Codec<std::pair<uint64_t, uint64_t>> {
    using Pair = std::pair<uint64_t, uint64_t>;
    // The count comes first and the time second, as in (12,1700000000). trim_saved_collections
    // picks the newest views by the second number, so swapping them would keep the wrong entries.
    static bool read(NotationReader& r, Pair& v) {
        return r.begin_tuple() && r.read_u64(v.first) && r.tuple_comma() && r.read_u64(v.second) &&
               r.end_tuple();
    }
    static void write(NotationWriter& w, const Pair& v) {
        w.ch('(');
        w.u64(v.first);
        w.ch(',');
        w.u64(v.second);
        w.ch(')');
    }
    static bool read(json::Reader& r, Pair& v) {
        // The callback runs per element with its index, so 0 fills the count and 1 the time.
        return json::read_tuple(r, 2, "a tuple of size 2", [&](json::Reader& e, size_t i) {
            return e.read(i == 0 ? v.first : v.second);
        });
    }
    static bool write(JsonText& o, const Pair& v) {
        o.begin_array();
        o.integer(v.first);
        o.integer(v.second);
        o.end_array();
        return true;
    }
};

// A related artist and its weight. A weight that is not a number counts for nothing: the notation
// reads and writes it as 0, the JSON writes null and reads null as 0.
template <> struct Codec<std::pair<std::string, double>> {
    using Pair = std::pair<std::string, double>;
    static bool read(NotationReader& r, Pair& v) {
        if (!r.begin_tuple() || !r.read_text(v.first) || !r.tuple_comma() || !r.read_f64(v.second) ||
            !r.end_tuple())
            return false;
        // Besides being useless as a weight, a NaN is not equal to itself, so a Saved holding one
        // would differ from its own copy under ==.
        if (!std::isfinite(v.second))
            v.second = 0.0;
        return true;
    }
    static void write(NotationWriter& w, const Pair& v) {
        w.ch('(');
        w.text(v.first);
        w.ch(',');
        // Repeats the check of the reader, because a weight computed during the run has not passed
        // through it.
        w.f64(std::isfinite(v.second) ? v.second : 0.0);
        w.ch(')');
    }
    static bool read(json::Reader& r, Pair& v) {
        return json::read_tuple(r, 2, "a tuple of size 2", [&](json::Reader& e, size_t i) {
            if (i == 0)
                return e.read(v.first);
            // Null is tried before the number. Taking it leaves v.second untouched, so the 0 comes
            // from the pair having been newly made with a zero weight.
            return e.take_null() || e.read(v.second);
        });
    }
    static bool write(JsonText& o, const Pair& v) {
        o.begin_array();
        o.str(v.first);
        o.number64(v.second);
        o.end_array();
        return true;
    }
};

} // namespace vorna::stored

namespace vorna {
namespace {
using stored::field;
using stored::Opts;
using stored::Write;

// Downloads belong to this computer; genres, views and the featured check are caches; the saved
// queue is playback state. None of them travels in a backup: the JSON holds them empty. A backup
// names at least the songs, the playlists and the profile.
constexpr Opts backup_needs{.backup_required = true};
constexpr Opts local_only{.write = Write::JsonEmpty};

// Each row ties a key of the stored text to a member. write_repeat, write_last_queue_pos and the
// keyed writers of the records spell some of these keys again, so a rename has to be made in both
// places.
constexpr stored::Field<Saved> saved_fields[] = {
    field<&Saved::liked>("liked", backup_needs),
    field<&Saved::recent>("recent"),
    field<&Saved::playlists>("playlists", backup_needs),
    field<&Saved::volume>("volume"),
    field<&Saved::repeat, RepeatForm>("repeat"),
    field<&Saved::shuffle>("shuffle"),
    field<&Saved::last_track>("last_track"),
    field<&Saved::light_mode>("light_mode"),
    field<&Saved::autoplay>("autoplay"),
    field<&Saved::youtube_ids>("youtube_ids"),
    field<&Saved::settings>("settings"),
    field<&Saved::downloads>("downloads", local_only),
    field<&Saved::liked_added>("liked_added"),
    field<&Saved::album_genres>("album_genres", local_only),
    field<&Saved::views>("views", local_only),
    field<&Saved::played_artists>("played_artists"),
    field<&Saved::played_albums>("played_albums"),
    field<&Saved::visits>("visits"),
    field<&Saved::profile>("profile", backup_needs),
    field<&Saved::featured_checked>("featured_checked", local_only),
    field<&Saved::account_asked>("account_asked"),
    field<&Saved::liked_albums>("liked_albums"),
    field<&Saved::liked_playlists>("liked_playlists"),
    field<&Saved::followed_artists>("followed_artists"),
    field<&Saved::artists_picked>("artists_picked"),
    field<&Saved::intro_seen>("intro_seen"),
    field<&Saved::setup_done>("setup_done"),
    field<&Saved::artist_ids>("artist_ids"),
    field<&Saved::recent_searches>("recent_searches"),
    field<&Saved::taste_related>("taste_related"),
    field<&Saved::taste_related_at>("taste_related_at"),
    field<&Saved::last_queue>("last_queue", local_only),
    field<&Saved::last_queue_pos>("last_queue_pos"),
    field<&Saved::last_position>("last_position"),
};
constexpr stored::Record<Saved> saved_form{"struct Saved", saved_fields};
// Stops the build when a row is added or dropped without changing the number. It counts rows, not
// members: a member added to Saved without a row still compiles, but is neither saved nor read.
static_assert(std::size(saved_fields) == 34);

} // namespace

std::string_view to_name(Repeat r) {
    return repeats.names[static_cast<size_t>(r)];
}

bool repeat_from_json(json::Reader& r, Repeat& out) {
    return RepeatForm::read(r, out);
}

const stored::Record<Saved>& form_of(const Saved*) {
    return saved_form;
}

void write_repeat(NotationWriter& w, Repeat repeat) {
    stored::write_keyed<RepeatForm>(w, "repeat", repeat);
}

void write_last_queue_pos(NotationWriter& w, uint64_t pos) {
    stored::write_keyed(w, "last_queue_pos", pos);
}

// Changes the songs in place. The sharer lives only for this call, so texts are shared among the
// songs visited here and not with those of another Saved.
void Saved::share_songs() {
    // An upper bound for the songs to visit, with 1 for last_track: 10 liked, 5 recent, 20 queued
    // and 30 in playlists give 66.
    size_t songs = liked.size() + recent.size() + last_queue.size() + 1;
    for (const auto& p : playlists)
        songs += p.tracks.size();
    SongSharer sharer(songs);
    for (Track& t : liked)
        sharer.share(t);
    for (Track& t : recent)
        sharer.share(t);
    for (auto& p : playlists)
        for (Track& t : p.tracks)
            sharer.share(t);
    for (Track& t : last_queue)
        sharer.share(t);
    if (last_track)
        sharer.share(*last_track);
}

Result<Saved> Saved::parse(std::string_view text) {
    NotationReader r(text);
    r.reserve_texts(text.size() / 512); // about one distinct album, artist or cover text per 512 bytes
    Saved s;
    // The steps stop at the first fault, and finish() is part of the test, so a record that reads
    // well is still refused if the reader cannot end cleanly after it.
    if (!r.ok() || !stored::read_ron(r, saved_form, s) || !r.finish())
        return fail(r.error());
    s.share_songs();
    return s;
}

Result<std::string> Saved::write_text(const Saved& s) {
    NotationWriter w;
    // Only an estimate to save reallocations: 1000 songs reserve 304096 bytes. Playlist songs are
    // not counted, and the string grows if more is needed.
    w.out.reserve(4096 + 300 * (s.liked.size() + s.recent.size() + s.last_queue.size()));
    stored::write_ron(w, saved_form, s);
    // The writer holds on to its error, so one check after the whole record is enough, and a text
    // with a fault in it is not given out.
    if (w.failed())
        return fail(*w.error());
    // `out` is a member of the writer, so without the move the return would copy the whole text.
    return std::move(w.out);
}

} // namespace vorna
