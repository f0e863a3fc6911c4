/*
 * Reads yt-dlp's JSON output into VideoInfo and SearchEntry values through tables that pair a key
 * with a small reader. A Record joins such a table to the type text used in errors, and
 * read_object_record applies it to one object. The parse functions fill a local value inside
 * json::read_text and hand it over once the whole text has been read without error. ytdlp_search
 * runs the full path: arguments, child process, parsing, error text.
 */
#include "online/ytdlp/ytdlp_reply.h"

#include "online/ytdlp/ytdlp_run.h"

namespace vorna {
namespace {

using json::Field;
using json::Reader;
using json::Record;

template <class T> bool read_opt(Reader& r, std::optional<T>& out) {
    return json::read_optional(r, out, [](Reader& rr, T& v) { return rr.read(v); });
}

// Records here are objects only (a record-shaped array is the wrong type).
template <class T> bool read_object_record(Reader& r, const Record<T>& rec, T& out) {
    // Checked before read_record sees the value, so the error names the expected type, such as
    // "struct Format".
    if (r.peek() != json::Kind::Object)
        return r.fail_type(rec.expected);
    return json::read_record(r, rec, out);
}

bool read_headers(Reader& r, std::map<std::string, std::string>& out) {
    return json::read_map(r, out, [](Reader& rr, std::string& v) { return rr.read(v); });
}

// The format keys, read into a YtFormat reached through `get`.
#define VORNA_FORMAT_FIELDS(Owner, get)                                                                      \
    Field<Owner>{"url", [](Reader& r, Owner& o) { return read_opt(r, get(o).url); }},                        \
        Field<Owner>{"ext", [](Reader& r, Owner& o) { return read_opt(r, get(o).ext); }},                    \
        Field<Owner>{"filesize", [](Reader& r, Owner& o) { return read_opt(r, get(o).filesize); }},          \
        Field<Owner>{"filesize_approx",                                                                      \
                     [](Reader& r, Owner& o) { return read_opt(r, get(o).filesize_approx); }},               \
        Field<Owner> {                                                                                       \
        "http_headers", [](Reader& r, Owner& o) { return read_headers(r, get(o).http_headers); }             \
    }

// These two accessors let one macro serve both owners: a YtFormat is its own target, while a
// VideoInfo passes on its `format` member.
YtFormat& format_itself(YtFormat& f) {
    return f;
}
YtFormat& format_of_video(VideoInfo& v) {
    return v.format;
}

const Field<YtFormat> format_fields[] = {VORNA_FORMAT_FIELDS(YtFormat, format_itself)};
const Record<YtFormat> format_record{"struct Format", format_fields};

// The same key can land in two places: a top-level "url" goes to v.format.url, one inside
// "requested_downloads" to that element's own url.
const Field<VideoInfo> video_fields[] = {
    {"title", [](Reader& r, VideoInfo& v) { return read_opt(r, v.title); }},
    {"duration", [](Reader& r, VideoInfo& v) { return read_opt(r, v.duration); }},
    {"available_at", [](Reader& r, VideoInfo& v) { return read_opt(r, v.available_at); }},
    {"requested_downloads",
     [](Reader& r, VideoInfo& v) {
         return json::read_list(r, v.requested_downloads, [](Reader& rr, YtFormat& f) {
             return read_object_record(rr, format_record, f);
         });
     }},
    VORNA_FORMAT_FIELDS(VideoInfo, format_of_video),
};
const Record<VideoInfo> video_record{"struct VideoInfo", video_fields};

#undef VORNA_FORMAT_FIELDS

// "id" and "title" go straight to the reader's plain read, without the optional layer the other
// keys have.
const Field<SearchEntry> entry_fields[] = {
    {"id", [](Reader& r, SearchEntry& e) { return r.read(e.id); }},
    {"title", [](Reader& r, SearchEntry& e) { return r.read(e.title); }},
    {"duration", [](Reader& r, SearchEntry& e) { return read_opt(r, e.duration); }},
    {"channel", [](Reader& r, SearchEntry& e) { return read_opt(r, e.channel); }},
    {"uploader", [](Reader& r, SearchEntry& e) { return read_opt(r, e.uploader); }},
    {"view_count", [](Reader& r, SearchEntry& e) { return read_opt(r, e.view_count); }},
};
const Record<SearchEntry> entry_record{"struct SearchEntry", entry_fields};

// The table's lambdas capture nothing and receive just the reader and the record, so the limit has
// to travel inside the record.
struct SearchReply {
    size_t most = SIZE_MAX;
    std::vector<SearchEntry> entries;
};
const Field<SearchReply> search_fields[] = {
    {"entries", [](Reader& r, SearchReply& s) { return read_search_entries(r, s.entries, s.most); }},
};
const Record<SearchReply> search_record{"struct SearchResult", search_fields};

} // namespace

Result<VideoInfo> parse_ytdlp_video_info(std::string_view bytes) {
    VideoInfo info;
    // On failure `info` may be partly filled; it is dropped and only the error goes out.
    auto read = json::read_text(bytes, [&](Reader& r) { return read_object_record(r, video_record, info); });
    if (!read)
        return fail(read.error());
    return info;
}

// True with an empty `out` means a null was read; false means the read failed.
bool read_search_entry(Reader& r, std::optional<SearchEntry>& out) {
    // Null must be taken first, since read_object_record rejects whatever isn't an object.
    if (r.take_null()) {
        out.reset();
        return true;
    }
    // Read into a local, so a failed entry leaves `out` as it was.
    SearchEntry e;
    if (!read_object_record(r, entry_record, e))
        return false;
    out = std::move(e);
    return true;
}

bool read_search_entries(Reader& r, std::vector<SearchEntry>& out, size_t most) {
    out.clear();
    // The entries past the first `most` are still read, so a bad one fails the reply as before,
    // but not kept: a tool's output may list far more than was asked for.
    return r.read_array([&](Reader& rr) {
        std::optional<SearchEntry> e;
        if (!read_search_entry(rr, e))
            return false;
        // Nulls use up no place: with `most` = 2, [a, null, b, c] keeps a and b, and c is read and
        // dropped.
        if (e && out.size() < most)
            out.push_back(std::move(*e));
        return true;
    });
}

Result<std::vector<SearchEntry>> parse_search_result(std::string_view bytes, size_t most) {
    SearchReply reply;
    // Must be set before reading starts, because the "entries" reader uses it while parsing.
    reply.most = most;
    auto read =
        json::read_text(bytes, [&](Reader& r) { return read_object_record(r, search_record, reply); });
    if (!read)
        return fail(read.error());
    // A member of a local isn't moved implicitly on return; without std::move the list would be
    // copied.
    return std::move(reply.entries);
}

// The query goes in unescaped: 5 and "night drive" give "ytsearch5:night drive".
std::string ytsearch_term(uint32_t count, std::string_view query) {
    return "ytsearch" + std::to_string(count) + ":" + std::string(query);
}

Result<std::vector<SearchEntry>> ytdlp_search(const ToolPaths& paths, std::string term, uint32_t count) {
    std::vector<std::string> args = ytdlp_common_args(paths);
    // "--" ends the options, so a term that begins with "-" is still taken as the term.
    args.insert(args.end(),
                {"--flat-playlist", "-J", "--playlist-end", std::to_string(count), "--", std::move(term)});
    auto out = run_ytdlp_args(paths, args, ytdlp_search_limit);
    if (!out)
        return fail(out.error());
    // `count` is applied again here, so the result stays within it even if the tool lists more.
    auto parsed = parse_search_result(*out, count);
    if (!parsed)
        return fail("Unexpected YouTube search result (" + parsed.error() + ")");
    return parsed;
}

} // namespace vorna
