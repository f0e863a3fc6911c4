// The lyrics look-up: cache file, LRCLIB by song then by search, the AZLyrics fallback, the save.
#include "online/lyrics/lyrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/clock.h"
#include "base/debuglog.h"
#include "base/fileops.h"
#include "base/hash.h"
#include "base/json_reader.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "net/net.h"
#include "online/lyrics/azlyrics.h"
#include "online/youtube/youtube.h"

namespace vorna {

namespace {

constexpr size_t body_limit = 10485760;
constexpr float duration_window = 8.0f;
constexpr float synced_bonus = 3.0f;

bool has_text(const std::optional<std::string>& s) {
    return s && !trim_white_space(*s).empty();
}

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void append_time(std::string& out, float t) {
    if (!std::isfinite(t)) {
        out += "null";
        return;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, t);
    out.append(buf, end);
}

bool read_opt_string(json::Reader& r, std::optional<std::string>& out) {
    return json::read_optional<std::string>(r, out,
                                            [](json::Reader& rr, std::string& s) { return rr.read(s); });
}

bool read_line(json::Reader& r, LyricLine& line) {
    return json::read_tuple(r, 2, "a tuple of size 2", [&](json::Reader& rr, size_t i) {
        if (i == 0) {
            if (rr.take_null()) {
                line.at = NAN;
                return true;
            }
            return rr.read(line.at);
        }
        return rr.read(line.text);
    });
}

constexpr json::Field<Lyrics> lyrics_fields[] = {
    {"synced", [](json::Reader& r, Lyrics& l) { return json::read_list(r, l.synced, read_line); }, true},
    {"plain", [](json::Reader& r, Lyrics& l) { return read_opt_string(r, l.plain); }},
    {"instrumental", [](json::Reader& r, Lyrics& l) { return r.read(l.instrumental); }, true},
};
constexpr json::Record<Lyrics> lyrics_record{"struct Lyrics", lyrics_fields};

bool read_lyrics(json::Reader& r, Lyrics& out) {
    out = {};
    return json::read_record(r, lyrics_record, out);
}

constexpr json::Field<lyrics::Record> record_fields[] = {
    {"syncedLyrics", [](json::Reader& r, lyrics::Record& x) { return read_opt_string(r, x.synced_lyrics); }},
    {"plainLyrics", [](json::Reader& r, lyrics::Record& x) { return read_opt_string(r, x.plain_lyrics); }},
    {"instrumental", [](json::Reader& r, lyrics::Record& x) { return r.read(x.instrumental); }},
    {"duration", [](json::Reader& r, lyrics::Record& x) { return r.read(x.duration); }},
};
constexpr json::Record<lyrics::Record> lrclib_record{"struct Record", record_fields};

bool read_one_record(json::Reader& r, lyrics::Record& out) {
    out = {};
    return json::read_record(r, lrclib_record, out);
}

constexpr json::Field<lyrics::Saved> saved_fields[] = {
    {"at", [](json::Reader& r, lyrics::Saved& s) { return r.read(s.at); }, true},
    {"lyrics",
     [](json::Reader& r, lyrics::Saved& s) { return json::read_optional<Lyrics>(r, s.lyrics, read_lyrics); }},
    {"fallback", [](json::Reader& r, lyrics::Saved& s) { return r.read(s.fallback); }},
    {"v", [](json::Reader& r, lyrics::Saved& s) { return r.read(s.v); }},
};
constexpr json::Record<lyrics::Saved> saved_record{"struct Saved", saved_fields};

// A decimal number over the whole text; inf, nan and out-of-range values are no numbers.
std::optional<float> lrc_number(std::string_view s) {
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The seconds of a time stamp: "ss.xx", or "ss:xx" as many files write the hundredths.
std::optional<float> lrc_seconds(std::string_view text) {
    text = trim_white_space(text);
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return lrc_number(text);
    std::string_view whole = trim_white_space(text.substr(0, colon)), part = text.substr(colon + 1);
    if (whole.find('.') != std::string_view::npos || !all_digits(part))
        return std::nullopt;
    return lrc_number(std::string(whole) + "." + std::string(part));
}

// The time of one "minutes:seconds" stamp, or none when it is not one.
std::optional<float> lrc_time(std::string_view tag) {
    const size_t colon = tag.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto minutes = lrc_number(trim_white_space(tag.substr(0, colon)));
    auto seconds = lrc_seconds(tag.substr(colon + 1));
    if (!minutes || !seconds || *minutes < 0 || *seconds < 0 || *seconds >= 60)
        return std::nullopt;
    const float t = *minutes * 60.0f + *seconds;
    if (!std::isfinite(t))
        return std::nullopt;
    return t;
}

// Whether a byte can stand inside a time stamp: the digits, signs, points and exponents of a
// decimal number, the colon and white space (the bytes of a multi-byte space among the rest).
// Openers and closers cannot, so the search for an opener's closer stops at the next opener: each
// byte of a line is looked at for one opener at most.
bool stamp_byte(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '+' || c == '-' || c == 'e' || c == 'E' ||
           c == ' ' || (c >= 0x09 && c <= 0x0D) || c >= 0x80;
}

// The text without the word stamps of enhanced files ("<mm:ss.xx>" and "[mm:ss.xx]" inside it);
// white space on both sides of a stamp becomes one space.
std::string without_word_stamps(std::string_view text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const char open = text[at];
        if (open == '<' || open == '[') {
            size_t close = at + 1;
            while (close < text.size() && stamp_byte(static_cast<unsigned char>(text[close])))
                ++close;
            if (close < text.size() && text[close] == (open == '<' ? '>' : ']') &&
                lrc_time(text.substr(at + 1, close - at - 1))) {
                at = close + 1;
                if (out.empty() || out.back() == ' ')
                    while (at < text.size() && text[at] == ' ')
                        ++at;
                continue;
            }
        }
        out += open;
        ++at;
    }
    return std::string(trim_white_space(out));
}

// The milliseconds of an "[offset:+/-ms]" line.
std::optional<int64_t> lrc_offset(std::string_view line) {
    if (line.size() < 9 || line.front() != '[' || line.back() != ']' ||
        lowercase_text(line.substr(1, 7)) != "offset:")
        return std::nullopt;
    std::string_view value = trim_white_space(line.substr(8, line.size() - 9));
    const bool negative = !value.empty() && value.front() == '-';
    if (!value.empty() && (value.front() == '+' || value.front() == '-'))
        value.remove_prefix(1);
    if (!all_digits(value))
        return std::nullopt;
    int64_t ms = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
    if (ec != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return negative ? -ms : ms;
}

// The times of the stamps a trimmed line opens with, and the text after them; none when the line
// has no stamps or a tag that is no time.
std::optional<std::string_view> line_stamps(std::string_view line, std::vector<float>& times) {
    times.clear();
    if (line.empty() || line[0] != '[')
        return std::nullopt;
    std::string_view rest = line;
    while (!rest.empty() && rest[0] == '[') {
        size_t close = rest.find(']');
        if (close == std::string_view::npos)
            break;
        auto t = lrc_time(rest.substr(1, close - 1));
        if (!t)
            return std::nullopt;
        times.push_back(*t);
        rest = rest.substr(close + 1);
    }
    if (times.empty())
        return std::nullopt;
    return rest;
}

// Calls `each` with every line of the text, its line break and the white space around it cut off.
template <class F> void for_each_line(std::string_view text, F&& each) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r' && nl != std::string_view::npos)
            line.remove_suffix(1);
        each(trim_white_space(line));
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
}

// Orders the lines by time, lines of one time in file order. Most files are in order already; the
// others are sorted as (time, place) pairs and each line is moved once, so no second copy of the
// lines is held.
void sort_by_time(std::vector<LyricLine>& lines) {
    // Total order of floats: NaN after every number.
    auto key = [](float f) {
        int32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b < 0 ? ~(b & 0x7fffffff) : b;
    };
    if (std::is_sorted(lines.begin(), lines.end(),
                       [&](const LyricLine& a, const LyricLine& b) { return key(a.at) < key(b.at); }))
        return;
    std::vector<std::pair<int32_t, uint32_t>> order(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        order[i] = {key(lines[i].at), static_cast<uint32_t>(i)};
    std::sort(order.begin(), order.end());
    // Place j takes the line at order[j].second; each cycle of that permutation is walked once, and
    // a place done points at itself.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (order[i].second == i)
            continue;
        LyricLine held = std::move(lines[i]);
        size_t j = i;
        for (;;) {
            const size_t from = order[j].second;
            order[j].second = static_cast<uint32_t>(j);
            if (from == i) {
                lines[j] = std::move(held);
                break;
            }
            lines[j] = std::move(lines[from]);
            j = from;
        }
    }
}

std::string feat_cut_title(const Track& song) {
    std::string cut = cut_at_feat_marker(song.title);
    if (trim_white_space(cut).empty())
        return song.title;
    return cut;
}

std::string query(const std::vector<std::pair<std::string, std::string>>& params) {
    std::string q;
    for (const auto& [k, v] : params) {
        q += q.empty() ? '?' : '&';
        q += k;
        q += '=';
        q += url_encode(v);
    }
    return q;
}

struct LrcFailed {
    std::string text;
};
// Lyrics, none, or a failure.
using LrcResult = std::variant<Lyrics, LyricsNone, LrcFailed>;

// GET and read the body; 404 gives none.
std::variant<std::string, LyricsNone, LrcFailed> lrclib_get(const std::string& url) {
    Request req;
    req.url = url;
    auto resp = api_agent().send(req);
    if (!resp) {
        if (resp.error().kind == NetError::Kind::Status && resp.error().status == 404)
            return LyricsNone{};
        return LrcFailed{net_error_text(resp.error())};
    }
    auto body = resp->read_all(body_limit);
    if (!body)
        return LrcFailed{"Couldn't read the lyrics (" + body.error().detail + ")"};
    return std::move(*body);
}

LrcResult lrclib_lookup(const Track& song) {
    const std::string track = feat_cut_title(song);
    std::vector<std::pair<std::string, std::string>> params{{"track_name", track},
                                                            {"artist_name", song.artist.name}};
    std::vector<std::pair<std::string, std::string>> get_params = params;
    if (song.album && !song.album->title.empty())
        get_params.emplace_back("album_name", song.album->title);
    if (song.duration != 0)
        get_params.emplace_back("duration", std::to_string(song.duration));

    auto got = lrclib_get(std::string(lrclib_base) + "/get" + query(get_params));
    if (auto* f = std::get_if<LrcFailed>(&got))
        return *f;
    if (auto* body = std::get_if<std::string>(&got)) {
        auto rec = lyrics::read_record(*body);
        if (!rec)
            return LrcFailed{"Couldn't read the lyrics (" + rec.error() + ")"};
        return parse_synced_lyrics(*rec);
    }
    auto found = lrclib_get(std::string(lrclib_base) + "/search" + query(params));
    if (auto* f = std::get_if<LrcFailed>(&found))
        return *f;
    if (std::holds_alternative<LyricsNone>(found))
        return LyricsNone{};
    auto pick = lyrics::read_chosen_record(std::get<std::string>(found), song.duration);
    if (!pick)
        return LrcFailed{"Couldn't read the lyrics (" + pick.error() + ")"};
    if (!*pick)
        return LyricsNone{};
    return parse_synced_lyrics(**pick);
}

std::string hex16(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

} // namespace

bool lyrics_empty(const Lyrics& l) {
    return l.synced.empty() && !has_text(l.plain) && !l.instrumental;
}

void write_lyrics_json(std::string& out, const Lyrics& l) {
    out += "{\"synced\":[";
    for (size_t i = 0; i < l.synced.size(); ++i) {
        if (i)
            out += ',';
        out += '[';
        append_time(out, l.synced[i].at);
        out += ',';
        append_json_string(out, l.synced[i].text);
        out += ']';
    }
    out += "],\"plain\":";
    if (l.plain)
        append_json_string(out, *l.plain);
    else
        out += "null";
    out += ",\"instrumental\":";
    out += l.instrumental ? "true" : "false";
    out += '}';
}

Result<Lyrics> read_lyrics_json(std::string_view text) {
    Lyrics out;
    auto r = json::read_text(text, [&](json::Reader& rd) { return read_lyrics(rd, out); });
    if (!r)
        return fail(r.error());
    return out;
}

namespace lyrics {

Result<Record> read_record(std::string_view text) {
    Record out;
    auto r = json::read_text(text, [&](json::Reader& rd) { return read_one_record(rd, out); });
    if (!r)
        return fail(r.error());
    return out;
}

Result<std::vector<Record>> read_records(std::string_view text) {
    std::vector<Record> out;
    auto r =
        json::read_text(text, [&](json::Reader& rd) { return json::read_list(rd, out, read_one_record); });
    if (!r)
        return fail(r.error());
    return out;
}

std::string write_saved(const Saved& s) {
    std::string out = "{\"at\":" + std::to_string(s.at) + ",\"lyrics\":";
    if (s.lyrics)
        write_lyrics_json(out, *s.lyrics);
    else
        out += "null";
    out += ",\"fallback\":";
    out += s.fallback ? "true" : "false";
    out += ",\"v\":" + std::to_string(s.v) + "}";
    return out;
}

Result<Saved> read_saved(std::string_view text) {
    Saved out;
    auto r =
        json::read_text(text, [&](json::Reader& rd) { return json::read_record(rd, saved_record, out); });
    if (!r)
        return fail(r.error());
    return out;
}

RecordChoice::RecordChoice(uint32_t song_duration) : song_duration_(song_duration) {}

bool RecordChoice::offer(const Record& r) {
    if (!r.synced_lyrics && !r.plain_lyrics && !r.instrumental)
        return false;
    const float song = static_cast<float>(song_duration_);
    const float diff = std::fabs(r.duration - song);
    if (song_duration_ != 0 && r.duration != 0 && diff > duration_window)
        return false;
    const float score = r.synced_lyrics ? diff - synced_bonus : diff;
    // Total order of floats: a NaN score sorts after every number, so it never beats one.
    auto key = [](float f) {
        int32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b < 0 ? ~(b & 0x7fffffff) : b; // monotone map to signed integers
    };
    if (any_ && key(score) >= key(best_score_))
        return false;
    any_ = true;
    best_score_ = score;
    return true;
}

std::optional<size_t> choose_record(const std::vector<Record>& records, uint32_t song_duration) {
    RecordChoice choice(song_duration);
    std::optional<size_t> best;
    for (size_t i = 0; i < records.size(); ++i)
        if (choice.offer(records[i]))
            best = i;
    return best;
}

Result<std::optional<Record>> read_chosen_record(std::string_view text, uint32_t song_duration) {
    RecordChoice choice(song_duration);
    std::optional<Record> best;
    Record current;
    auto r = json::read_text(text, [&](json::Reader& rd) {
        return rd.read_array([&](json::Reader& rr) {
            if (!read_one_record(rr, current))
                return false;
            if (choice.offer(current))
                best = std::move(current);
            return true;
        });
    });
    if (!r)
        return fail(r.error());
    return best;
}

} // namespace lyrics

Lyrics parse_synced_lyrics(const lyrics::Record& record) {
    Lyrics out;
    if (record.synced_lyrics) {
        std::string_view text = *record.synced_lyrics;
        text = without_byte_order_mark(text);
        std::optional<int64_t> offset_ms;
        std::vector<float> times;
        // The stamps are counted first, so the lines are held once, not in a list that grows by
        // doubling; a reply of nothing but stamps makes a line of every few bytes.
        size_t stamps = 0;
        for_each_line(text, [&](std::string_view line) {
            if (!lrc_offset(line) && line_stamps(line, times))
                stamps += times.size();
        });
        out.synced.reserve(stamps);
        // Each stamp gets its own copy of its line's text. Together the copies hold at most four times
        // the lyrics' bytes, and 64 KiB more for short files: a real file repeats a chorus under a few
        // stamps, while thousands of stamps before a long text would need the product of the two,
        // gigabytes for a reply of a few megabytes. A stamp whose copy no longer fits is left out.
        size_t room = 4 * text.size() + 64 * 1024;
        for_each_line(text, [&](std::string_view line) {
            if (auto ms = lrc_offset(line)) {
                offset_ms = ms;
                return;
            }
            const std::optional<std::string_view> rest = line_stamps(line, times);
            if (!rest)
                return;
            std::string words = without_word_stamps(trim_white_space(*rest));
            for (size_t i = 0; i < times.size() && words.size() <= room; ++i) {
                room -= words.size();
                if (i + 1 < times.size())
                    out.synced.push_back({times[i], words});
                else
                    out.synced.push_back({times[i], std::move(words)});
            }
        });
        // A positive offset shows every line that much sooner; none before the start.
        if (offset_ms)
            for (LyricLine& l : out.synced)
                l.at = static_cast<float>(
                    std::max(0.0, static_cast<double>(l.at) - static_cast<double>(*offset_ms) / 1000.0));
        sort_by_time(out.synced);
    }
    if (has_text(record.plain_lyrics))
        out.plain = record.plain_lyrics;
    out.instrumental = record.instrumental;
    return out;
}

std::string lyrics_summary(const std::optional<Lyrics>& l) {
    if (!l)
        return "none";
    if (!l->synced.empty())
        return "synced, " + std::to_string(l->synced.size()) + " lines";
    if (l->plain)
        return "plain only";
    if (!l->instrumental)
        return "empty";
    return "instrumental";
}

std::filesystem::path lyrics_cache_path(const Track& song) {
    const std::string key = song.id + "|" + song.title + "|" + song.artist.name;
    return data_dir() / "cache" / "lyrics" / (hex16(fnv1a64(key)) + ".json");
}

void lyrics_debug_log(std::string_view text) {
    debug_log_sender(data_dir() / "logs" / "lyrics-debug.log",
                     "[" + std::to_string(unix_now()) + "] " + std::string(text));
}

std::string lyrics_job_header(const Track& song) {
    return "--- lookup: \"" + song.title + "\" by \"" + song.artist.name + "\" (id " + song.id + ", " +
           std::to_string(song.duration) + " s)";
}

LyricsOutcome lookup_lyrics(const std::filesystem::path& cache_file, uint64_t now, const Track& song) {
    // 1-3: the cache file.
    if (auto bytes = read_data_file(cache_file, body_limit)) {
        auto saved = lyrics::read_saved(*bytes);
        if (!saved) {
            lyrics_debug_log("cache: ignored unreadable entry");
        } else {
            const uint64_t age = saved->at > now ? 0 : now - saved->at;
            std::string message;
            bool trusted = false;
            if (!saved->lyrics) {
                if (saved->v < lyrics::saved_version) {
                    message = "ignored legacy negative entry (version " + std::to_string(saved->v) + " < " +
                              std::to_string(lyrics::saved_version) + ", AZLyrics never asked)";
                } else if (age < lyrics::week_seconds) {
                    message = "negative hit (LRCLIB and AZLyrics had none, under a week ago)";
                    trusted = true;
                } else {
                    message = "expired negative entry (over a week old)";
                }
            } else if (!saved->fallback) {
                message = "positive hit from LRCLIB (" + lyrics_summary(saved->lyrics) + ")";
                trusted = true;
            } else if (age < lyrics::week_seconds) {
                message = "positive hit from AZLyrics (" + lyrics_summary(saved->lyrics) + ")";
                trusted = true;
            } else {
                message = "expired AZLyrics entry (over a week old, checking LRCLIB for synced lyrics)";
            }
            lyrics_debug_log("cache: " + message + ", saved " + std::to_string(age / 3600) + " h ago");
            if (trusted) {
                if (saved->lyrics)
                    return std::move(*saved->lyrics);
                return LyricsNone{};
            }
        }
    }

    // 4-6: LRCLIB.
    lyrics_debug_log("LRCLIB: lookup");
    LrcResult lrc = lrclib_lookup(song);
    if (auto* f = std::get_if<LrcFailed>(&lrc))
        lyrics_debug_log("LRCLIB: error: " + f->text);
    else if (auto* l = std::get_if<Lyrics>(&lrc))
        lyrics_debug_log("LRCLIB: " + lyrics_summary(*l));
    else
        lyrics_debug_log("LRCLIB: none");

    // 7: the decision.
    LyricsOutcome outcome = LyricsNone{};
    bool save = false;
    bool fallback = false;
    if (auto* l = std::get_if<Lyrics>(&lrc); l && !lyrics_empty(*l)) {
        outcome = std::move(*l);
        save = true;
    } else if (auto* f = std::get_if<LrcFailed>(&lrc)) {
        AzOutcome az = azlyrics_lookup(song);
        if (auto* found = std::get_if<Lyrics>(&az))
            outcome = std::move(*found);
        else
            outcome = LyricsError{f->text};
    } else {
        AzOutcome az = azlyrics_lookup(song);
        if (auto* found = std::get_if<Lyrics>(&az)) {
            outcome = std::move(*found);
            save = true;
            fallback = true;
        } else if (std::holds_alternative<AzNotFound>(az)) {
            save = true;
        }
    }

    // 8-9: write first, so the result line tells whether the file was written.
    std::string note = "not saved, will retry next time";
    if (save) {
        lyrics::Saved entry;
        entry.at = now;
        if (auto* l = std::get_if<Lyrics>(&outcome))
            entry.lyrics = *l;
        entry.fallback = fallback;
        entry.v = lyrics::saved_version;
        std::error_code ec;
        std::filesystem::create_directories(cache_file.parent_path(), ec);
        auto written = write_file_atomic(cache_file, lyrics::write_saved(entry));
        if (written)
            note = fallback ? "saved, from AZLyrics" : "saved";
        else
            note = "not saved (" + written.error() + ")";
    }
    std::string first;
    if (auto* e = std::get_if<LyricsError>(&outcome))
        first = "error: " + e->text;
    else if (auto* l = std::get_if<Lyrics>(&outcome))
        first = lyrics_summary(*l);
    else
        first = "none";
    lyrics_debug_log("result: " + first + " (" + note + ")");
    return outcome;
}

} // namespace vorna

namespace vorna {

LyricsOutcome lyrics_job_lookup(const Track& song) {
    lyrics_debug_log(lyrics_job_header(song));
    return lookup_lyrics(lyrics_cache_path(song), unix_now(), song);
}

} // namespace vorna
