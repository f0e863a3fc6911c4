// Reading playlist share codes.
#include "online/imports/share_code.h"

#include <zlib.h>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json_reader.h"
#include "base/text.h"
#include "base/unicode.h"
#include "online/deezer/deezer_fetch.h"
#include "online/imports/import.h"

namespace vorna {
using json::Field;
using json::Kind;
using json::Reader;
using json::Record;

namespace {

// Turns a pasted share code into tracks. read_share_code strips the prefix, decodes the Base64,
// inflates the bytes and parses the JSON, and each stage runs only when the one before it
// succeeded. import_share_code then walks the entries in order: a number is fetched as a catalogue
// song, an object becomes a track from its own details. A song that can't be fetched is counted
// and skipped, while a bad code or a cancel ends the whole import.
bool read_cover(Reader& r, SharedSong& s) {
    std::optional<std::string> c;
    if (!json::read_optional(r, c, [](Reader& rr, std::string& v) { return rr.read(v); }))
        return false;
    s.cover = web_link_only(std::move(c));
    return true;
}

constexpr Field<SharedSong> song_fields[] = {
    {"t", [](Reader& r, SharedSong& s) { return r.read(s.title); }, true},
    {"a", [](Reader& r, SharedSong& s) { return r.read(s.artist); }, true},
    {"d", [](Reader& r, SharedSong& s) { return r.read(s.duration); }},
    {"c", &read_cover},
};
constexpr Record<SharedSong> song_record{"struct Song", song_fields};

// The JSON kind alone decides which alternative the entry holds: 123 becomes a catalogue number,
// an object becomes a SharedSong. The output is assigned only after a full read, so a failed one
// leaves it as it was.
bool read_entry(Reader& r, SharedEntry& out) {
    switch (r.peek()) {
    case Kind::Number: {
        uint64_t n = 0;
        if (!r.read(n))
            return false;
        out = n;
        return true;
    }
    case Kind::Object: {
        SharedSong s;
        if (!json::read_record(r, song_record, s))
            return false;
        out = std::move(s);
        return true;
    }
    default:
        return r.fail_type("an entry");
    }
}

constexpr Field<SharedList> list_fields[] = {
    {"n", [](Reader& r, SharedList& l) { return r.read(l.name); }, true},
    {"o", [](Reader& r, SharedList& l) { return r.read(l.owner); }},
    {"t",
     [](Reader& r, SharedList& l) {
         // Past the import limit entries are still read but no longer kept: the list is refused
         // for its length, and a hostile one of tiny entries costs no memory for them.
         l.entries.clear();
         return r.read_array([&](Reader& rr) {
             SharedEntry e;
             if (!read_entry(rr, e))
                 return false;
             // The test is <= and not <, so one entry past the limit is kept. That extra entry is
             // how read_share_code can tell a list that is too long from one that is exactly full.
             if (l.entries.size() <= import_song_limit)
                 l.entries.push_back(std::move(e));
             return true;
         });
     },
     true},
};
constexpr Record<SharedList> list_record{"struct Shared", list_fields};

// The payload without any Unicode white space and without its final "=" run.
std::string payload_of(std::string_view rest) {
    std::string out;
    out.reserve(rest.size());
    size_t pos = 0;
    while (pos < rest.size()) {
        const size_t from = pos;
        const char32_t c = next_char(rest, pos);
        if (!is_white_space(c))
            out.append(rest.substr(from, pos - from));
    }
    // This runs after the white space is gone, so padding split by a line break is still found at
    // the end: "abc=", a newline and "=" give "abc". An "=" in the middle stays for the decoder to
    // judge.
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    return out;
}

} // namespace

std::optional<std::string> inflate_raw_limited(std::span<const uint8_t> bytes, size_t limit) {
    if (bytes.empty())
        return std::nullopt;
    z_stream z{};
    // Negative window bits tell zlib to expect raw DEFLATE without a header or checksum; 15 is the
    // largest window, so it accepts a stream made with any smaller one.
    if (inflateInit2(&z, -15) != Z_OK)
        return std::nullopt;
    std::string out;
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    char chunk[16384];
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        // Checked before the append, so the output never grows past the limit. With 4194304 bytes,
        // 256 full chunks of 16384 fit exactly and one more byte is refused. Overwriting the
        // status matters when this chunk also ended the stream, because the result would otherwise
        // count as whole.
        if (out.size() + got > limit) {
            status = Z_DATA_ERROR;
            break;
        }
        out.append(chunk, got);
        if (status == Z_OK && got == 0 && z.avail_in == 0) {
            status = Z_BUF_ERROR; // cut short
            break;
        }
    }
    // Input left after the end of the stream counts as damage too. inflateEnd must run on success
    // and failure alike, since it frees what inflateInit2 allocated.
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

Result<SharedList> read_shared_json(std::string_view text) {
    SharedList list;
    auto read = json::read_text(text, [&](Reader& r) { return json::read_record(r, list_record, list); });
    if (!read)
        return fail(std::move(read.error()));
    return list;
}

Result<SharedList> read_share_code(std::string_view text) {
    const auto damaged = [] { return fail(std::string(share_code_damaged_text)); };
    const std::string_view trimmed = trim_white_space(text);
    if (!trimmed.starts_with("vorna1:"))
        return damaged();
    const auto bytes = base64url_decode(payload_of(trimmed.substr(7)));
    if (!bytes)
        return damaged();
    const auto json = inflate_raw_limited(*bytes, share_code_inflate_limit);
    if (!json)
        return damaged();
    auto list = read_shared_json(*json);
    if (!list)
        return damaged();
    // Tested only after the whole code was read, so a list that is both too long and broken is
    // reported as damaged.
    if (list->entries.size() > import_song_limit)
        return fail(std::string(share_code_too_many_text));
    return list;
}

std::string share_code_failed_note(uint64_t failed) {
    return fmt::format("{} of the code's songs couldn't be loaded from Deezer; import it again later.",
                       failed);
}

Result<SharedImport> import_share_code(std::string_view link, ImportProgress& progress,
                                       const std::atomic<bool>& cancel, const ImportEnv& env) {
    auto list = read_share_code(link);
    if (!list)
        return fail(std::move(list.error()));
    SharedImport out;
    out.name = cut_outside_text(list->name);
    if (!list->owner.empty())
        out.owner = cut_outside_text(list->owner);
    const size_t n = list->entries.size();
    out.songs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Looked at once per entry, before its fetch. A cancel returns the error and drops the
        // songs gathered so far.
        if (cancel.load())
            return fail(std::string(import_cancelled_text));
        import_progress(progress, "Getting songs…", i, n);
        SharedEntry& entry = list->entries[i];
        if (const uint64_t* number = std::get_if<uint64_t>(&entry)) {
            // A fetcher given in env takes the place of the Deezer request. A song whose id starts
            // with "local:" counts as failed, just like a fetch that gave nothing.
            auto song = env.get_song ? env.get_song(*number) : deezer_get_song(*number);
            if (song && !song->id.starts_with("local:"))
                out.songs.push_back(std::move(*song));
            else
                ++out.failed;
            // The wait follows failed fetches as well, so a run of missing songs does not speed up
            // the requests. Entries with their own details skip it.
            env.pause(std::chrono::milliseconds(120));
            continue;
        }
        SharedSong& s = std::get<SharedSong>(entry);
        s.title = cut_outside_text(s.title);
        s.artist = cut_outside_text(s.artist);
        Track t;
        // The id is built from the texts after they are cut, and it must come before the moves
        // below, which empty them. For the same reason the small cover is copied before the big
        // one takes the string.
        t.id = keyed_import_id("imp:shared:", s.artist, s.title, i);
        t.title = std::move(s.title);
        t.artist.name = std::move(s.artist);
        t.cover_small = s.cover;
        t.cover_big = std::move(s.cover);
        t.duration = s.duration;
        out.songs.push_back(std::move(t));
    }
    return out;
}

} // namespace vorna
