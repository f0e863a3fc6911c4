#pragma once
// One table per stored record: each field's name, the member it fills, how its value reads and
// writes in library.ron and in the backup JSON, and what its absence means. The notation reader and
// writer and both JSON directions walk the same table, so a new field is one line in it.
//
// A value's two forms come from `Codec<V>`: the plain values here, lists, maps, sets and options of
// them, and any record with a table (found through `form_of`). A record file adds codecs for its
// own odd shapes (choices, tuples) before its table.
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/json_reader.h"
#include "library/backup_json.h"
#include "library/notation.h"

namespace vorna::stored {

// Which of the forms write a field.
enum class Write : uint8_t {
    Always,
    WhenSet,    // neither form writes it at its default
    RonWhenSet, // library.ron leaves it out at its default; the JSON always has it
    JsonEmpty,  // the JSON always holds the empty value (it stays on this computer)
    Never,      // read from older files, never written
};

template <class T> struct Field {
    std::string_view name;
    bool (*read_ron)(NotationReader&, T&);
    void (*write_ron)(NotationWriter&, const T&);
    bool (*read)(json::Reader&, T&);         // the JSON value, as json::read_record calls it
    bool (*write_json)(JsonText&, const T&); // false: a path that is not valid UTF-8
    bool (*skip_ron)(const T&) = nullptr;    // true: not written
    bool (*skip_json)(const T&) = nullptr;
    bool required = false;       // the JSON reader fails without it
    bool ron_required = false;   // the notation reader fails without it
    std::string_view alias = {}; // an older name that fills the same field
};

template <class T> struct Record {
    std::string_view expected; // "struct Track"; the notation's name follows "struct "
    std::span<const Field<T>> fields;
    std::string_view what = {}; // "a playlist", in the notation's missing-field text
    void (*after_read)(T&) = nullptr;
    std::string_view ron_name() const { return expected.substr(7); }
};

// Absence, presence and names of one field.
struct Opts {
    Write write = Write::Always;
    bool required = false;        // both readers
    bool backup_required = false; // the JSON reader only
    std::string_view alias = {};
};

// The table of a record type; each record file defines its own.
template <class V> struct Codec;

namespace detail {
template <class T, class V> T record_of(V T::*);
template <class T, class V> V value_of(V T::*);

// A float field takes its default in place of a value that is not finite.
template <class C, class V>
concept WithDefault = requires(NotationReader& r, V& v) {
    C::read(r, v, v);
};

template <auto M, class C> struct Bound {
    using T = decltype(record_of(M));
    using V = decltype(value_of(M));
    static const V& fallback() {
        static const V d = T{}.*M;
        return d;
    }
    static bool read_ron(NotationReader& r, T& t) {
        if constexpr (WithDefault<C, V>)
            return C::read(r, t.*M, fallback());
        else
            return C::read(r, t.*M);
    }
    static void write_ron(NotationWriter& w, const T& t) {
        if constexpr (WithDefault<C, V>)
            C::write(w, t.*M, fallback());
        else
            C::write(w, t.*M);
    }
    static bool read_json(json::Reader& r, T& t) { return C::read(r, t.*M); }
    static bool write_json(JsonText& o, const T& t) { return C::write(o, t.*M); }
    static bool write_empty(JsonText& o, const T&) { return C::write(o, V{}); }
    static bool at_default(const T& t) { return t.*M == fallback(); }
    static bool always(const T&) { return true; }
};

// Files hold the fields in table order, so the search starts at the one after the last found.
template <class T> int find(const Record<T>& rec, std::string_view key, size_t from = 0) {
    const auto* f = rec.fields.data();
    for (size_t k = 0, n = rec.fields.size(); k < n; ++k) {
        size_t i = from + k < n ? from + k : from + k - n;
        if (f[i].name.size() == key.size() && f[i].name == key)
            return static_cast<int>(i);
    }
    for (size_t i = 0, n = rec.fields.size(); i < n; ++i)
        if (!f[i].alias.empty() && f[i].alias == key)
            return static_cast<int>(i);
    return -1;
}
} // namespace detail

template <auto M, class C = Codec<decltype(detail::value_of(M))>>
constexpr Field<decltype(detail::record_of(M))> field(std::string_view name, Opts o = {}) {
    using B = detail::Bound<M, C>;
    Field<typename B::T> f{name, &B::read_ron, &B::write_ron, &B::read_json, &B::write_json};
    if (o.write == Write::WhenSet || o.write == Write::RonWhenSet)
        f.skip_ron = &B::at_default;
    if (o.write == Write::WhenSet)
        f.skip_json = &B::at_default;
    if (o.write == Write::JsonEmpty)
        f.write_json = &B::write_empty;
    if (o.write == Write::Never)
        f.skip_ron = f.skip_json = &B::always;
    f.required = o.required || o.backup_required;
    f.ron_required = o.required;
    f.alias = o.alias;
    return f;
}

// The notation: an optional record name, then (key:value,...) in any order; unknown keys are
// skipped, a key met twice fails.
template <class T> bool read_ron(NotationReader& r, const Record<T>& rec, T& out) {
    if (!r.begin_record(rec.ron_name()))
        return false;
    NotationReader::Seq seq;
    std::string_view key;
    uint64_t seen = 0;
    size_t next = 0;
    while (r.next_field(seq, key)) {
        int i = detail::find(rec, key, next);
        if (i < 0) {
            if (!r.skip_value())
                return false;
            continue;
        }
        next = static_cast<size_t>(i) + 1 == rec.fields.size() ? 0 : static_cast<size_t>(i) + 1;
        const Field<T>& f = rec.fields[static_cast<size_t>(i)];
        if (!r.mark(seen, i, f.name) || !f.read_ron(r, out))
            return false;
    }
    if (!r.ok())
        return false;
    // Only records that name themselves for the error have required fields.
    for (size_t i = 0; !rec.what.empty() && i < rec.fields.size(); ++i)
        if (rec.fields[i].ron_required && !(seen & (uint64_t{1} << i)))
            return r.fail(fmt::format("missing field `{}` in {}", rec.fields[i].name, rec.what));
    if (rec.after_read)
        rec.after_read(out);
    return true;
}

template <class T> void write_ron(NotationWriter& w, const Record<T>& rec, const T& v) {
    w.ch('(');
    bool first = true;
    for (const auto& f : rec.fields) {
        if (f.skip_ron && f.skip_ron(v))
            continue;
        if (!first)
            w.ch(',');
        first = false;
        w.raw(f.name);
        w.ch(':');
        f.write_ron(w, v);
    }
    w.ch(')');
}

template <class T> bool read_json(json::Reader& r, const Record<T>& rec, T& out) {
    if (!json::read_record(r, rec, out))
        return false;
    if (rec.after_read)
        rec.after_read(out);
    return true;
}

template <class T> bool write_json(JsonText& o, const Record<T>& rec, const T& v) {
    o.begin_object();
    for (const auto& f : rec.fields) {
        if (f.skip_json && f.skip_json(v))
            continue;
        o.key(f.name);
        if (!f.write_json(o, v))
            return false;
    }
    o.end_object();
    return true;
}

// "key:value", for the writers of one field.
template <class C, class V> void write_keyed(NotationWriter& w, std::string_view key, const V& v) {
    w.raw(key);
    w.ch(':');
    C::write(w, v);
}

// ---- codecs of the plain values ----

// Any record with a table: `form_of(const T*)` names it.
template <class V> struct Codec {
    static bool read(NotationReader& r, V& v) {
        v = V{};
        return read_ron(r, form_of(static_cast<const V*>(nullptr)), v);
    }
    static void write(NotationWriter& w, const V& v) {
        write_ron(w, form_of(static_cast<const V*>(nullptr)), v);
    }
    static bool read(json::Reader& r, V& v) {
        return read_json(r, form_of(static_cast<const V*>(nullptr)), v);
    }
    static bool write(JsonText& o, const V& v) {
        return write_json(o, form_of(static_cast<const V*>(nullptr)), v);
    }
};

template <> struct Codec<std::string> {
    static bool read(NotationReader& r, std::string& v) { return r.read_text(v); }
    static void write(NotationWriter& w, const std::string& v) { w.text(v); }
    static bool read(json::Reader& r, std::string& v) { return r.read(v); }
    static bool write(JsonText& o, const std::string& v) {
        o.str(v);
        return true;
    }
};

template <> struct Codec<bool> {
    static bool read(NotationReader& r, bool& v) { return r.read_bool(v); }
    static void write(NotationWriter& w, bool v) { w.boolean(v); }
    static bool read(json::Reader& r, bool& v) { return r.read(v); }
    static bool write(JsonText& o, bool v) {
        o.boolean(v);
        return true;
    }
};

template <class U> struct Unsigned {
    static bool read(NotationReader& r, U& v) {
        if constexpr (sizeof(U) == 8)
            return r.read_u64(v);
        else if constexpr (sizeof(U) == 4)
            return r.read_u32(v);
        else
            return r.read_u8(v);
    }
    static void write(NotationWriter& w, U v) { w.u64(v); }
    static bool read(json::Reader& r, U& v) { return r.read(v); }
    static bool write(JsonText& o, U v) {
        o.integer(v);
        return true;
    }
};
template <> struct Codec<uint64_t> : Unsigned<uint64_t> {};
template <> struct Codec<uint32_t> : Unsigned<uint32_t> {};
template <> struct Codec<uint8_t> : Unsigned<uint8_t> {};

// Non-finite numbers are never written to the notation (its reader refuses them, and a library that
// cannot be read back would be lost): the field's default stands in. The JSON writes null, read as
// the default.
template <> struct Codec<float> {
    static bool read(NotationReader& r, float& v, float d) { return r.read_finite_f32(v, d); }
    static void write(NotationWriter& w, float v, float d) { w.f32(std::isfinite(v) ? v : d); }
    static bool read(json::Reader& r, float& v) { return r.take_null() || r.read(v); }
    static bool write(JsonText& o, float v) {
        o.number32(v);
        return true;
    }
};

template <> struct Codec<std::optional<std::string>> {
    static bool read(NotationReader& r, std::optional<std::string>& v) { return r.read_opt_text(v); }
    static void write(NotationWriter& w, const std::optional<std::string>& v) { w.opt_text(v); }
    static bool read(json::Reader& r, std::optional<std::string>& v) {
        return json::read_optional(r, v, [](json::Reader& rr, std::string& s) { return rr.read(s); });
    }
    static bool write(JsonText& o, const std::optional<std::string>& v) {
        o.opt_str(v);
        return true;
    }
};

// Shared texts read through the reader's pool; both forms are those of std::string.
template <> struct Codec<SharedStr> {
    static bool read(NotationReader& r, SharedStr& v) { return r.read_text(v); }
    static void write(NotationWriter& w, const SharedStr& v) { w.text(v); }
    static bool read(json::Reader& r, SharedStr& v) { return r.read(v); }
    static bool write(JsonText& o, const SharedStr& v) {
        o.str(v);
        return true;
    }
};

template <> struct Codec<std::optional<SharedStr>> {
    static bool read(NotationReader& r, std::optional<SharedStr>& v) { return r.read_opt_text(v); }
    static void write(NotationWriter& w, const std::optional<SharedStr>& v) {
        if (!v) {
            w.raw("None");
            return;
        }
        w.raw("Some(");
        w.text(*v);
        w.ch(')');
    }
    static bool read(json::Reader& r, std::optional<SharedStr>& v) {
        return json::read_optional(r, v, [](json::Reader& rr, SharedStr& s) { return rr.read(s); });
    }
    static bool write(JsonText& o, const std::optional<SharedStr>& v) {
        if (v)
            o.str(*v);
        else
            o.null();
        return true;
    }
};

// A song's own texts (id, title, preview), seldom met twice in one list: kept out of the pool, whose
// lookups would cost more than they save; the same song in another list shares them afterwards
// (see `SongSharer`).
struct OwnText {
    static bool read(NotationReader& r, SharedStr& v) { return r.read_own_text(v); }
    static void write(NotationWriter& w, const SharedStr& v) { Codec<SharedStr>::write(w, v); }
    static bool read(json::Reader& r, SharedStr& v) { return r.read_own(v); }
    static bool write(JsonText& o, const SharedStr& v) { return Codec<SharedStr>::write(o, v); }
};
struct OwnOptText {
    using Opt = Codec<std::optional<SharedStr>>;
    static bool read(NotationReader& r, std::optional<SharedStr>& v) { return r.read_opt_own_text(v); }
    static void write(NotationWriter& w, const std::optional<SharedStr>& v) { Opt::write(w, v); }
    static bool read(json::Reader& r, std::optional<SharedStr>& v) {
        return json::read_optional(r, v, [](json::Reader& rr, SharedStr& s) { return rr.read_own(s); });
    }
    static bool write(JsonText& o, const std::optional<SharedStr>& v) { return Opt::write(o, v); }
};

template <> struct Codec<std::filesystem::path> {
    static bool read(NotationReader& r, std::filesystem::path& v) { return r.read_path(v); }
    static void write(NotationWriter& w, const std::filesystem::path& v) { w.path(v); }
    static bool read(json::Reader& r, std::filesystem::path& v) {
        std::string t;
        if (!r.read(t))
            return false;
        v = std::filesystem::path(std::move(t));
        return true;
    }
    static bool write(JsonText& o, const std::filesystem::path& v) { return o.opt_path(v); }
};

template <> struct Codec<std::optional<std::filesystem::path>> {
    static bool read(NotationReader& r, std::optional<std::filesystem::path>& v) {
        return r.read_opt_path(v);
    }
    static void write(NotationWriter& w, const std::optional<std::filesystem::path>& v) { w.opt_path(v); }
    static bool read(json::Reader& r, std::optional<std::filesystem::path>& v) {
        return json::read_optional(r, v, [](json::Reader& rr, std::filesystem::path& p) {
            return Codec<std::filesystem::path>::read(rr, p);
        });
    }
    static bool write(JsonText& o, const std::optional<std::filesystem::path>& v) { return o.opt_path(v); }
};

// None / Some(value) in the notation, null / value in the JSON.
template <class V> struct Codec<std::optional<V>> {
    static bool read(NotationReader& r, std::optional<V>& v) {
        bool present = false;
        if (!r.begin_option(present))
            return false;
        if (!present)
            return true;
        V inner;
        if (!Codec<V>::read(r, inner) || !r.end_some())
            return false;
        v = std::move(inner);
        return true;
    }
    static void write(NotationWriter& w, const std::optional<V>& v) {
        if (!v) {
            w.raw("None");
            return;
        }
        w.raw("Some(");
        Codec<V>::write(w, *v);
        w.ch(')');
    }
    static bool read(json::Reader& r, std::optional<V>& v) {
        return json::read_optional(r, v,
                                   [](json::Reader& rr, V& inner) { return Codec<V>::read(rr, inner); });
    }
    static bool write(JsonText& o, const std::optional<V>& v) {
        if (!v) {
            o.null();
            return true;
        }
        return Codec<V>::write(o, *v);
    }
};

// Every element of a list but a text is held at its full size however short its text: "()" is a whole
// song, "{}" a whole album. Each stands for a sixth of its size in the text read (see `HeldRecords`: a song
// 28 bytes, an album 49), past the first 2 MiB so counted, so that empty records can't make a read need far
// more memory than the text. Every record the program writes is at least that long.
inline constexpr size_t held_free = size_t{2} << 20;

template <class V> struct Codec<std::vector<V>> {
    static bool read(NotationReader& r, std::vector<V>& v) {
        v.clear();
        if (!r.begin_list())
            return false;
        NotationReader::Seq items;
        while (r.list_next(items)) {
            v.emplace_back();
            if (!Codec<V>::read(r, v.back()) || !r.count_held(held_text_bytes_of_element<V>(), held_free))
                return false;
        }
        return r.ok();
    }
    static void write(NotationWriter& w, const std::vector<V>& v) {
        w.ch('[');
        for (size_t i = 0; i < v.size(); ++i) {
            if (i)
                w.ch(',');
            Codec<V>::write(w, v[i]);
        }
        w.ch(']');
    }
    static bool read(json::Reader& r, std::vector<V>& v) {
        return json::read_list(
            r, v, [](json::Reader& rr, V& e) { return Codec<V>::read(rr, e); }, held_free);
    }
    static bool write(JsonText& o, const std::vector<V>& v) {
        o.begin_array();
        for (const auto& e : v)
            if (!Codec<V>::write(o, e))
                return false;
        o.end_array();
        return true;
    }
};

// Text keys. A key repeated in the notation keeps the value written last; in the JSON it fails.
template <class V> struct Codec<std::unordered_map<std::string, V>> {
    using Map = std::unordered_map<std::string, V>;
    static bool read(NotationReader& r, Map& m) {
        if (!r.begin_map())
            return false;
        // Sized once: growing a large map rehashes it again and again, out of the caches.
        m.reserve(r.map_entries_ahead());
        NotationReader::Seq items;
        std::string key;
        while (r.map_next(items)) {
            V v{};
            if (!r.read_text(key) || !r.colon() || !Codec<V>::read(r, v))
                return false;
            m.insert_or_assign(key, std::move(v));
        }
        return r.ok();
    }
    static void write(NotationWriter& w, const Map& m) {
        w.ch('{');
        bool first = true;
        for (const auto& [k, v] : m) {
            if (!first)
                w.ch(',');
            first = false;
            w.text(k);
            w.ch(':');
            Codec<V>::write(w, v);
        }
        w.ch('}');
    }
    static bool read(json::Reader& r, Map& m) {
        return json::read_map(r, m, [](json::Reader& rr, V& v) { return Codec<V>::read(rr, v); });
    }
    static bool write(JsonText& o, const Map& m) {
        o.begin_object();
        for (const auto& [k, v] : m) {
            o.key(k);
            if (!Codec<V>::write(o, v))
                return false;
        }
        o.end_object();
        return true;
    }
};

template <> struct Codec<std::unordered_set<std::string>> {
    using Set = std::unordered_set<std::string>;
    static bool read(NotationReader& r, Set& s) {
        if (!r.begin_list())
            return false;
        NotationReader::Seq items;
        while (r.list_next(items)) {
            std::string id;
            if (!r.read_text(id))
                return false;
            s.insert(std::move(id));
        }
        return r.ok();
    }
    static void write(NotationWriter& w, const Set& s) {
        w.ch('[');
        bool first = true;
        for (const auto& id : s) {
            if (!first)
                w.ch(',');
            first = false;
            w.text(id);
        }
        w.ch(']');
    }
    static bool read(json::Reader& r, Set& s) {
        s.clear();
        std::string t;
        return r.read_array([&](json::Reader& rr) {
            if (!rr.read(t))
                return false;
            s.insert(t);
            return true;
        });
    }
    static bool write(JsonText& o, const Set& s) {
        o.begin_array();
        for (const auto& id : s)
            o.str(id);
        o.end_array();
        return true;
    }
};

// A choice among bare names, for an enum whose values count from 0 in the names' order: the name in
// the notation; in the JSON the name, or an object whose one member is so named and holds null.
template <class E, size_t N> struct Choices {
    using Enum = E;
    std::string_view what; // "enum Language", in the JSON's errors
    std::array<std::string_view, N> names;
    std::string_view unknown = {}; // the notation's error for another name, when not the usual one
};

namespace detail {
// "unknown variant `x`, expected `A`, `B` or `C`"
std::string unknown_choice(std::string_view name, std::span<const std::string_view> names);
bool read_choice(NotationReader& r, std::span<const std::string_view> names, std::string_view unknown,
                 size_t& index);
bool read_choice(json::Reader& r, std::span<const std::string_view> names, std::string_view what,
                 size_t& index);
} // namespace detail

template <const auto& C> struct ChoiceForm {
    using E = typename std::remove_cvref_t<decltype(C)>::Enum;
    template <class Reader> static bool read(Reader& r, E& v) {
        size_t i = 0;
        if (!detail::read_choice(r, C.names, std::is_same_v<Reader, NotationReader> ? C.unknown : C.what, i))
            return false;
        v = static_cast<E>(i);
        return true;
    }
    static void write(NotationWriter& w, E v) { w.raw(C.names[static_cast<size_t>(v)]); }
    static bool write(JsonText& o, E v) {
        o.str(C.names[static_cast<size_t>(v)]);
        return true;
    }
};

template <class V> void write_keyed(NotationWriter& w, std::string_view key, const V& v) {
    write_keyed<Codec<V>>(w, key, v);
}

} // namespace vorna::stored

namespace vorna {
// The tables, each beside its record's code.
const stored::Record<ArtistRef>& form_of(const ArtistRef*);         // track.cpp
const stored::Record<AlbumRef>& form_of(const AlbumRef*);           // track.cpp
const stored::Record<LegacyArtwork>& form_of(const LegacyArtwork*); // track.cpp
const stored::Record<Track>& form_of(const Track*);                 // track.cpp
const stored::Record<LocalPlaylist>& form_of(const LocalPlaylist*); // records.cpp
const stored::Record<ArtistInfo>& form_of(const ArtistInfo*);       // records.cpp
const stored::Record<AlbumInfo>& form_of(const AlbumInfo*);         // records.cpp
const stored::Record<PlaylistInfo>& form_of(const PlaylistInfo*);   // records.cpp
const stored::Record<Profile>& form_of(const Profile*);             // records.cpp
const stored::Record<Visit>& form_of(const Visit*);                 // records.cpp
const stored::Record<Settings>& form_of(const Settings*);           // settings.cpp
const stored::Record<Saved>& form_of(const Saved*);                 // saved.cpp
} // namespace vorna
