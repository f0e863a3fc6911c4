/*
 * Turns the JSON body of a Deezer reply into a plain record, an error object from the service, or
 * the text of the first problem met. A constexpr table per record pairs each key with a small
 * reader function, and nested values go from the tables through read_value to read_dz and back to
 * the tables. read_deezer_body drives it all: it tries the array form of an error, may make a
 * counting pass, reads the record, and then looks for an error member. Two thread-local variables,
 * the record count and the keep-nothing switch, connect these steps, so the count must be zeroed
 * before each full reading.
 */
#include "online/deezer/deezer_records.h"

#include <charconv>
#include <cstring>

#include <fmt/format.h>

namespace vorna {
using json::Field;
using json::Kind;
using json::Reader;
using json::Record;

// Written out: the album and the track contain each other, which a defaulted comparison outside the
// class trips clang 14 over.
bool DzAlbum::operator==(const DzAlbum& o) const {
    // A field added to DzAlbum must be added here by hand. read_elements uses this comparison to
    // decide whether an album carries anything, so a forgotten field would let an album holding
    // nothing else be dropped from its list.
    return id == o.id && title == o.title && cover_small == o.cover_small && cover_medium == o.cover_medium &&
           cover_big == o.cover_big && cover_xl == o.cover_xl && release_date == o.release_date &&
           record_type == o.record_type && nb_tracks == o.nb_tracks && label == o.label &&
           artist == o.artist && fans == o.fans && genre_id == o.genre_id && contributors == o.contributors &&
           tracks.data == o.tracks.data;
}

namespace {

// Records read so far in the reply on this thread; a reply may hold at most dz_max_records.
thread_local size_t records_read = 0;
// While set, lists are read element by element and nothing is kept: a first pass that counts the
// records (and meets every other problem in the same place) without building them.
thread_local bool keep_nothing = false;

// Counts before the record is read, so the reply is refused before the record that goes over the
// limit is built: with a limit of 200000, record 200000 passes and record 200001 fails. Nested
// records count as well.
bool count_record(Reader& r) {
    if (++records_read > dz_max_records)
        return r.fail(fmt::format("more than {} records in one reply", dz_max_records));
    return true;
}

// One reader per field type; nested records go through read_dz.
bool read_value(Reader& r, uint64_t& v) {
    return r.read(v);
}
bool read_value(Reader& r, uint32_t& v) {
    return r.read(v);
}
bool read_value(Reader& r, int64_t& v) {
    return r.read(v);
}
bool read_value(Reader& r, bool& v) {
    return r.read(v);
}
bool read_value(Reader& r, std::string& v) {
    return r.read(v);
}
bool read_value(Reader& r, float& v) {
    return r.read(v);
}
// The catch-all for records and List pages. The plain overloads above win for scalars, and the
// more specialised templates below win for optionals and vectors.
template <class T> bool read_value(Reader& r, T& v) {
    return read_dz(r, v);
}
// The inner value goes back through read_value, so an optional can hold a scalar, a record or a
// List page alike.
template <class T> bool read_value(Reader& r, std::optional<T>& v) {
    return json::read_optional(r, v, [](Reader& rr, T& x) { return read_value(rr, x); });
}
// Each element of a list is held at its full size: a record that carries nothing ("{}") is let go, and
// the others count against the text (see `HeldRecords`) at a twelfth of their size (a song 73 bytes,
// where Deezer sends hundreds).
template <class T> bool read_elements(Reader& r, std::vector<T>& v, size_t& received) {
    v.clear();
    received = 0;
    return r.read_array([&](Reader& rr) {
        // Counted before the element is read or dropped, so that received covers the dropped ones
        // too. Three elements of which one is "{}" give received 3 and two kept.
        ++received;
        T x{};
        if (!read_value(rr, x))
            return false;
        // Values equal to the defaults also count as nothing, so an artist sent as {"id":0} is
        // dropped like "{}". A track sent as {"album":{}} is kept, because a present but empty
        // album differs from no album.
        if (keep_nothing || x == T{})
            return true;
        v.push_back(std::move(x));
        return rr.count_held(held_text_bytes_of(sizeof(T)) / 2, held_free_in_reply);
    });
}
// Plain vectors, such as contributors, have nowhere to keep the received count, so it is discarded
// here. List pages keep it through read_list_data.
template <class T> bool read_value(Reader& r, std::vector<T>& v) {
    size_t received = 0;
    return read_elements(r, v, received);
}

// The member pointer is a template argument, which gives each member a function of its own. Its
// address is a plain function pointer and fits in a constexpr table without any captured state.
template <class T, auto Member> bool field(Reader& r, T& out) {
    return read_value(r, out.*Member);
}

template <class T, auto M> constexpr Field<T> f(std::string_view name) {
    return Field<T>{name, &field<T, M>};
}

constexpr Field<DzArtist> artist_fields[] = {
    f<DzArtist, &DzArtist::id>("id"),
    f<DzArtist, &DzArtist::name>("name"),
    f<DzArtist, &DzArtist::picture_medium>("picture_medium"),
    f<DzArtist, &DzArtist::picture_big>("picture_big"),
    f<DzArtist, &DzArtist::picture_xl>("picture_xl"),
    f<DzArtist, &DzArtist::nb_fan>("nb_fan"),
    f<DzArtist, &DzArtist::nb_album>("nb_album"),
};
constexpr Record<DzArtist> artist_record{"struct DzArtist", artist_fields};

// An entry's index doubles as its bit number in the 64-bit mask of read_album_full_album, so this
// table can't grow past 64 entries. The order also matters for the array form, where values are
// matched to fields by position.
constexpr Field<DzAlbum> album_fields[] = {
    f<DzAlbum, &DzAlbum::id>("id"),
    f<DzAlbum, &DzAlbum::title>("title"),
    f<DzAlbum, &DzAlbum::cover_small>("cover_small"),
    f<DzAlbum, &DzAlbum::cover_medium>("cover_medium"),
    f<DzAlbum, &DzAlbum::cover_big>("cover_big"),
    f<DzAlbum, &DzAlbum::cover_xl>("cover_xl"),
    f<DzAlbum, &DzAlbum::release_date>("release_date"),
    f<DzAlbum, &DzAlbum::record_type>("record_type"),
    f<DzAlbum, &DzAlbum::nb_tracks>("nb_tracks"),
    f<DzAlbum, &DzAlbum::label>("label"),
    f<DzAlbum, &DzAlbum::artist>("artist"),
    f<DzAlbum, &DzAlbum::fans>("fans"),
    f<DzAlbum, &DzAlbum::genre_id>("genre_id"),
    f<DzAlbum, &DzAlbum::contributors>("contributors"),
    f<DzAlbum, &DzAlbum::tracks>("tracks"),
};
constexpr Record<DzAlbum> album_record{"struct DzAlbum", album_fields};

// The artist isn't optional: a track without one gets a default artist, but a null there fails the
// reply. The album may be missing or null.
constexpr Field<DzTrack> track_fields[] = {
    f<DzTrack, &DzTrack::id>("id"),
    f<DzTrack, &DzTrack::title>("title"),
    f<DzTrack, &DzTrack::duration>("duration"),
    f<DzTrack, &DzTrack::explicit_lyrics>("explicit_lyrics"),
    f<DzTrack, &DzTrack::preview>("preview"),
    f<DzTrack, &DzTrack::artist>("artist"),
    f<DzTrack, &DzTrack::album>("album"),
    f<DzTrack, &DzTrack::rank>("rank"),
    f<DzTrack, &DzTrack::contributors>("contributors"),
};
constexpr Record<DzTrack> track_record{"struct DzTrack", track_fields};

constexpr Field<DzUser> user_fields[] = {f<DzUser, &DzUser::name>("name")};
constexpr Record<DzUser> user_record{"struct DzUser", user_fields};

constexpr Field<DzPlaylist> playlist_fields[] = {
    f<DzPlaylist, &DzPlaylist::id>("id"),
    f<DzPlaylist, &DzPlaylist::title>("title"),
    f<DzPlaylist, &DzPlaylist::nb_tracks>("nb_tracks"),
    f<DzPlaylist, &DzPlaylist::picture_medium>("picture_medium"),
    f<DzPlaylist, &DzPlaylist::picture_big>("picture_big"),
    f<DzPlaylist, &DzPlaylist::user>("user"),
    f<DzPlaylist, &DzPlaylist::creator>("creator"),
    f<DzPlaylist, &DzPlaylist::tracks>("tracks"),
};
constexpr Record<DzPlaylist> playlist_record{"struct DzPlaylist", playlist_fields};

constexpr Field<DzGenre> genre_fields[] = {f<DzGenre, &DzGenre::name>("name")};
constexpr Record<DzGenre> genre_record{"struct DzGenre", genre_fields};

constexpr Field<DzGenres> genres_fields[] = {f<DzGenres, &DzGenres::data>("data")};
constexpr Record<DzGenres> genres_record{"struct DzGenres", genres_fields};

constexpr Field<DzAlbumLabel> album_label_fields[] = {
    f<DzAlbumLabel, &DzAlbumLabel::label>("label"),
    f<DzAlbumLabel, &DzAlbumLabel::genres>("genres"),
};
constexpr Record<DzAlbumLabel> album_label_record{"struct DzAlbumLabel", album_label_fields};

// Used for the credits only. The contributors of albums and tracks are read as DzArtist, which has
// no role.
constexpr Field<DzContributor> contributor_fields[] = {
    f<DzContributor, &DzContributor::name>("name"),
    f<DzContributor, &DzContributor::role>("role"),
};
constexpr Record<DzContributor> contributor_record{"struct DzContributor", contributor_fields};

constexpr Field<DzTrackCredits> credits_fields[] = {
    f<DzTrackCredits, &DzTrackCredits::contributors>("contributors"),
    f<DzTrackCredits, &DzTrackCredits::isrc>("isrc"),
    f<DzTrackCredits, &DzTrackCredits::bpm>("bpm"),
    f<DzTrackCredits, &DzTrackCredits::release_date>("release_date"),
    f<DzTrackCredits, &DzTrackCredits::album>("album"),
};
constexpr Record<DzTrackCredits> credits_record{"struct DzTrackCredits", credits_fields};

constexpr Field<DzChart> chart_fields[] = {
    f<DzChart, &DzChart::tracks>("tracks"),
    f<DzChart, &DzChart::albums>("albums"),
    f<DzChart, &DzChart::artists>("artists"),
    f<DzChart, &DzChart::playlists>("playlists"),
};
constexpr Record<DzChart> chart_record{"struct DzChart", chart_fields};

// Fills both members of the page from the one "data" key, which is why it calls read_elements
// directly instead of using f.
template <class T> bool read_list_data(Reader& r, List<T>& out) {
    return read_elements(r, out.data, out.received);
}
template <class T> constexpr Field<List<T>> list_fields[] = {{"data", &read_list_data<T>}};
template <class T> constexpr Record<List<T>> list_record{"struct List", list_fields<T>};

// Code comes before message because the array form [code, message] is read in this order.
constexpr Field<DzErrorBody> error_body_fields[] = {
    f<DzErrorBody, &DzErrorBody::code>("code"),
    f<DzErrorBody, &DzErrorBody::message>("message"),
};
constexpr Record<DzErrorBody> error_body_record{"struct DzErrorBody", error_body_fields};

// Goes to read_record directly and so leaves the record count alone. Strict error reading
// therefore doesn't depend on the count having been zeroed.
bool read_error_body(Reader& r, DzErrorBody& out) {
    return json::read_record(r, error_body_record, out);
}
bool read_error(Reader& r, DzError& out) {
    static constexpr Field<DzError> fields[] = {
        {"error", [](Reader& rr, DzError& e) { return read_error_body(rr, e.error); }}};
    static constexpr Record<DzError> record{"struct DzError", fields};
    return json::read_record(r, record, out);
}

// The count comes first, and && stops the reading at once when the limit is passed.
template <class T> bool counted(Reader& r, const Record<T>& rec, T& out) {
    return count_record(r) && json::read_record(r, rec, out);
}

// A code sent as a number or as a text of digits; anything else reads as 0.
int64_t lenient_code(Reader& r) {
    if (r.peek() == Kind::Number) {
        json::Number n;
        if (!r.read_number(n))
            return 0;
        return n.cls == json::NumberClass::Unsigned   ? static_cast<int64_t>(n.u)
               : n.cls == json::NumberClass::Negative ? n.i
                                                      : 0;
    }
    if (r.peek() == Kind::String) {
        std::string text;
        if (!r.read(text))
            return 0;
        int64_t v = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be used up: "4" gives 4, while "4x", " 4", an empty text and a
        // number too large for 64 bits all give 0.
        return ec == std::errc() && p == text.data() + text.size() ? v : 0;
    }
    // A value of another kind still has to be passed over, or the reader would not stand at the
    // next member.
    r.skip();
    return 0;
}

// Deezer's error member read leniently: an object with code and message, a text that is the
// message, anything else an error without either.
bool read_lenient_error(Reader& r, DzErrorBody& out) {
    Kind k = r.peek();
    if (k == Kind::String)
        return r.read(out.message);
    // Even a null is an error here, with code 0 and an empty message, since the caller has already
    // seen the "error" key.
    if (k != Kind::Object)
        return r.skip();
    bool seen_code = false, seen_message = false;
    return r.read_object([&](Reader& rr, std::string_view key) {
        // The first code wins, even when it read as 0; later ones are skipped.
        if (key == "code" && !seen_code) {
            seen_code = true;
            out.code = lenient_code(rr);
            return rr.ok();
        }
        // A message that isn't a string is skipped without being marked as seen, so
        // {"message":5,"message":"x"} still gives "x".
        if (key == "message" && !seen_message && rr.peek() == Kind::String) {
            seen_message = true;
            return rr.read(out.message);
        }
        return rr.skip();
    });
}

} // namespace

// Readers that go through counted spend one unit of the reply's record limit per object or array
// read. may_pass_record_limit depends on this: a counted record must open a bracket of its own in
// the text.
bool read_dz(Reader& r, DzArtist& out) {
    return counted(r, artist_record, out);
}
bool read_dz(Reader& r, DzAlbum& out) {
    return counted(r, album_record, out);
}
bool read_dz(Reader& r, DzTrack& out) {
    return counted(r, track_record, out);
}
bool read_dz(Reader& r, DzUser& out) {
    return counted(r, user_record, out);
}
bool read_dz(Reader& r, DzPlaylist& out) {
    return counted(r, playlist_record, out);
}
bool read_dz(Reader& r, DzGenre& out) {
    return counted(r, genre_record, out);
}
// Wrapper records like this one aren't counted themselves, but the genres, contributors, albums
// and other counted records inside them are.
bool read_dz(Reader& r, DzGenres& out) {
    return json::read_record(r, genres_record, out);
}
bool read_dz(Reader& r, DzAlbumLabel& out) {
    return json::read_record(r, album_label_record, out);
}
bool read_dz(Reader& r, DzContributor& out) {
    return counted(r, contributor_record, out);
}
bool read_dz(Reader& r, DzTrackCredits& out) {
    return json::read_record(r, credits_record, out);
}
bool read_dz(Reader& r, DzChart& out) {
    return json::read_record(r, chart_record, out);
}
// The page is not counted, while each element is, because read_elements comes back through the
// element's own read_dz.
bool read_dz(Reader& r, List<DzTrack>& out) {
    return json::read_record(r, list_record<DzTrack>, out);
}
bool read_dz(Reader& r, List<DzAlbum>& out) {
    return json::read_record(r, list_record<DzAlbum>, out);
}
bool read_dz(Reader& r, List<DzArtist>& out) {
    return json::read_record(r, list_record<DzArtist>, out);
}
bool read_dz(Reader& r, List<DzPlaylist>& out) {
    return json::read_record(r, list_record<DzPlaylist>, out);
}

namespace {

// First stage: `tracks` read at once, every album key held back as its text. Second stage (once the
// whole reply has read cleanly): the held keys read as one album object. A problem of the second
// stage goes to `late`, with its place in the whole text.
struct HeldKey {
    // Index into album_fields. The key's offset is kept beside it to place a duplicate error, and
    // raw is only a view, so the text it points into must outlive the held list.
    int field;
    size_t key_at;
    std::string_view raw;
};

// Only an object is accepted, since values in an array would have no keys to sort into songs and
// album.
bool read_album_full_keys(Reader& r, DzAlbumFull& out, std::vector<HeldKey>& held) {
    if (r.peek() != Kind::Object)
        return r.fail_type("struct DzAlbumFull");
    bool seen_tracks = false;
    if (!r.begin_object("struct DzAlbumFull"))
        return false;
    bool first = true;
    std::string_view key;
    size_t key_at = 0;
    while (r.next_member(first, key, key_at)) {
        // Must be tested before the table look-up: album_fields has a "tracks" entry too, and the
        // songs would otherwise end up held for the album instead of going to out.tracks.
        if (key == "tracks") {
            if (seen_tracks)
                return r.fail_at(key_at, json::detail::duplicate_field("tracks"));
            seen_tracks = true;
            if (!read_value(r, out.tracks))
                return false;
            continue;
        }
        int i = json::detail::find_field(album_record, key);
        std::string_view raw;
        // Unknown keys are captured as well, simply to move past their values, and then not held.
        if (!r.capture(raw))
            return false;
        if (i >= 0)
            held.push_back({i, key_at, raw});
    }
    // The loop ends both at the closing brace and on an error, and only the reader's state tells
    // them apart.
    return r.ok();
}

bool read_album_full_album(const Reader& r, DzAlbumFull& out, const std::vector<HeldKey>& held,
                           std::string& late) {
    // The album's own fields are read one by one without counted, so the album is counted by hand
    // here. The reader is const at this stage, hence the text goes to late.
    if (records_read + 1 > dz_max_records) {
        late = fmt::format("more than {} records in one reply", dz_max_records);
        return false;
    }
    ++records_read;
    uint64_t seen = 0;
    for (const auto& h : held) {
        Reader rr = r.reread(h.raw);
        // One bit per field marks the keys already read. The first "title", at index 1, sets the
        // bit of value 2; a second "title" finds it set and fails at its own key.
        if ((seen >> h.field) & 1) {
            rr.fail_at(h.key_at, json::detail::duplicate_field(album_fields[h.field].name));
            late = rr.error();
            return false;
        }
        seen |= uint64_t{1} << h.field;
        if (!album_fields[h.field].read(rr, out.album)) {
            late = rr.error();
            return false;
        }
    }
    return true;
}

// Reads the whole text as T (nothing but white space after it); the problem text on failure.
template <class T> bool read_whole(std::string_view body, T& out, std::string& problem) {
    Reader r(body);
    if constexpr (std::is_same_v<T, DzAlbumFull>) {
        std::vector<HeldKey> held;
        // The order matters: the held keys are read only after finish has accepted the end of the
        // text, so an error in the rest of the reply is reported before one in an album key.
        if (read_album_full_keys(r, out, held) && r.finish() && read_album_full_album(r, out, held, problem))
            return true;
        // An empty problem means that the first stage failed and the reader holds the error;
        // otherwise the second stage has written its own. The caller must pass problem in empty
        // for this to work.
        if (problem.empty())
            problem = r.error();
        return false;
    } else {
        if (read_dz(r, out) && r.finish())
            return true;
        // A reader may return false without recording an error, and the caller still needs some
        // text then.
        problem = r.ok() ? "invalid value" : r.error();
        return false;
    }
}

} // namespace

Result<DzError> DzError::deserialize(std::string_view body) {
    DzError e;
    auto done = json::read_text(body, [&](Reader& r) {
        // Accepts an array around one error body, such as [{"code":4}] or [[4,"x"]]. A second
        // element fails inside the loop, and an empty array fails after it, at the position saved
        // before the opening bracket.
        if (r.peek() == Kind::Array) {
            // One element, the body; the body itself may be [code, message].
            size_t count = 0;
            size_t at = r.offset();
            bool ok = r.read_array([&](Reader& rr) {
                if (count++ > 0)
                    return rr.fail("invalid length, expected struct DzError with 1 element");
                return read_error_body(rr, e.error);
            });
            return ok && (count == 1 || r.fail_at(at, "invalid length 0, expected struct DzError"));
        }
        return read_error(r, e);
    });
    if (!done)
        return fail(done.error());
    return e;
}

namespace {
// Gives nothing when the body isn't an object, has no top-level "error" key, or is malformed
// anywhere, even after the error member. A cut-off reply thus keeps its reader's problem text.
std::optional<DzErrorBody> read_lenient_error_object(std::string_view body) {
    Reader r(body);
    if (r.peek() != Kind::Object)
        return std::nullopt;
    std::optional<DzErrorBody> found;
    bool ok = r.read_object([&](Reader& rr, std::string_view key) {
        // Later "error" members are skipped, so the first one decides.
        if (key == "error" && !found) {
            found.emplace();
            return read_lenient_error(rr, *found);
        }
        return rr.skip();
    });
    if (!ok || !r.finish())
        return std::nullopt;
    return found;
}

// Every record is an object or an array of its own, so a body with no more of those than the limit
// allows can't pass it.
bool may_pass_record_limit(std::string_view body) {
    size_t open = 0;
    // Brackets inside strings are counted too, which can only make the number too high. The worst
    // result is a counting pass that wasn't needed.
    for (char c : body)
        open += c == '{' || c == '[';
    return open > dz_max_records;
}

// The first pass for a body that might hold too many records: the whole reading with nothing kept,
// so that a refused reply costs no more than its text. False with the problem when it fails.
template <class T> bool counts_within_limit(std::string_view body, std::string& problem) {
    // The destructor clears the switch on every way out, including an exception. Left set, it
    // would make later readings on this thread return empty lists.
    struct KeepNothing {
        KeepNothing() { keep_nothing = true; }
        ~KeepNothing() { keep_nothing = false; }
    } scope;
    // The count survives from the previous reply on this thread, so it has to start again here.
    records_read = 0;
    T scratch{};
    return read_whole(body, scratch, problem);
}

} // namespace

template <class T> DzReading<T> read_deezer_body(std::string_view body) {
    DzReading<T> out;
    size_t lead = body.find_first_not_of(" \t\r\n");
    // The array form of an error is tried first. When that strict reading fails, the body goes on
    // to be read as T, which may have an array form of its own.
    if (lead != std::string_view::npos && body[lead] == '[') {
        if (auto e = DzError::deserialize(body)) {
            out.error = e->error;
            return out;
        }
    }
    T record{};
    std::string problem;
    // A body with few enough brackets skips the first pass. If that pass fails, the full reading
    // is skipped and its problem text is kept.
    bool ok = !may_pass_record_limit(body) || counts_within_limit<T>(body, problem);
    if (ok) {
        // The first pass leaves its count behind. Without this reset, a reply of 150000 records
        // would reach 300000 in the second reading and be refused.
        records_read = 0;
        ok = read_whole(body, record, problem);
    }
    // A good reply is read once; only one that names "error" (or failed) is looked at again.
    if (!ok || body.find("\"error\"") != std::string_view::npos) {
        if (auto e = read_lenient_error_object(body)) {
            out.error = std::move(*e);
            return out;
        }
    }
    if (ok)
        out.record = std::move(record);
    else
        out.problem = std::move(problem);
    return out;
}

// The template's body is in this source file, so each type that other sources read needs a line
// here, or the program won't link.
template DzReading<DzArtist> read_deezer_body(std::string_view);
template DzReading<DzAlbum> read_deezer_body(std::string_view);
template DzReading<DzTrack> read_deezer_body(std::string_view);
template DzReading<DzPlaylist> read_deezer_body(std::string_view);
template DzReading<DzAlbumLabel> read_deezer_body(std::string_view);
template DzReading<DzTrackCredits> read_deezer_body(std::string_view);
template DzReading<DzChart> read_deezer_body(std::string_view);
template DzReading<DzAlbumFull> read_deezer_body(std::string_view);
template DzReading<List<DzTrack>> read_deezer_body(std::string_view);
template DzReading<List<DzAlbum>> read_deezer_body(std::string_view);
template DzReading<List<DzArtist>> read_deezer_body(std::string_view);
template DzReading<List<DzPlaylist>> read_deezer_body(std::string_view);

} // namespace vorna
