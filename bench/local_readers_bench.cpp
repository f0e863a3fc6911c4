// How the readers of the data folder's files, the tools' output and the local services' replies grow
// with their input: each is timed at n and 8n bytes in its worst shapes (one long line or text, deep
// and flat nesting, many tiny records, long runs of one escape, many lines, no final newline), with
// the memory it held at its peak. A linear reader shows a ratio near 8.
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app/start/startup.h"
#include "base/base64.h"
#include "base/json_reader.h"
#include "base/paths.h"
#include "base/picture.h"
#include "base/problems.h"
#include "gui/kvstore.h"
#include "library/backup.h"
#include "library/backup_json.h"
#include "library/changes.h"
#include "library/library_view.h"
#include "library/music_scan.h"
#include "library/notation.h"
#include "library/saved.h"
#include "online/ytdlp/ytdlp_install.h"
#include "services/crash.h"
#include "services/diag.h"
#include "services/discord_ipc.h"
#include "services/report.h"
#include "services/update.h"
#include "support/big_library.h"
#include "support/program.h"
#include "support/scaling.h"

namespace {

namespace fs = std::filesystem;
using vorna::bench::repeat_to;
using vorna::bench::ScalingCase;

// Sizes are in bytes and name the smaller input n. A case registered at 2 MiB is therefore also
// run at 16 MiB, so the figures in the tables below decide how long and how much memory a full run
// takes.
constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * KiB;

// Units made one after another (the i-th by `unit(i)`) until the text holds `bytes` bytes: records
// that must differ, such as songs or map keys.
std::string grow(size_t bytes, std::string_view head, std::string_view tail,
                 const std::function<std::string(size_t)>& unit, std::string_view separator = ",") {
    // The length is tested before each unit is added, so the result may pass `bytes` by up to one
    // separator and one unit; the 256 spare bytes reserved take that up for short units. With 10
    // bytes, head "{", tail "}" and the unit "ab", the text grows as "{ab", "{ab,ab", "{ab,ab,ab"
    // and ends at 10 bytes. If head and tail alone reach `bytes`, the list stays empty.
    std::string out(head);
    out.reserve(bytes + 256);
    for (size_t i = 0; out.size() + tail.size() < bytes; ++i) {
        // The separator goes before every unit but the first, so no comma is left in front of the
        // tail. The JSON texts made here rely on that, since JSON allows no trailing comma.
        if (i)
            out += separator;
        out += unit(i);
    }
    out += tail;
    return out;
}

// `depth` lists inside each other.
std::string nested(size_t depth, char open, char close) {
    // The result is 2 * depth bytes long, which is why callers that want b bytes of nesting pass b
    // / 2. A depth of 3 with square brackets gives "[[[]]]".
    return std::string(depth, open) + std::string(depth, close);
}

fs::path scratch() {
    // A function-local static, so the folder is set up at the first call and the same one serves
    // every reader in this file. put_file depends on this: it remembers what it wrote by path,
    // which only holds while the folder stays the same.
    static vorna::bench::BenchDir dir("local-readers");
    return dir.path;
}

// Writes the file only when its text changed, so that the timed runs only read it.
void put_file(const fs::path& path, std::string_view text) {
    // Only the last text of each path is remembered. Moving from the n text to the 8n text on the
    // same path writes the file once more, and the calls that repeat the 8n text then return
    // early.
    static std::map<fs::path, size_t> written; // path → hash of the text
    // Hashing reads the whole text on every call, even when nothing is written. That cost is
    // linear in the input, so it adds to the time of the file readers without bending their ratio.
    const size_t hash = std::hash<std::string_view>{}(text);
    auto it = written.find(path);
    if (it != written.end() && it->second == hash)
        return;
    fs::create_directories(path.parent_path());
    // The stream is a temporary and is closed at the end of this statement, so the bytes have left
    // its buffer before the reader opens the file. Truncating matters when a shorter text follows
    // a longer one, as the old tail would otherwise stay behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    written[path] = hash;
}

// ---- library.ron ----

std::string song_text(size_t i) {
    // The song goes through the library's own writer, so the reader is timed on the form that
    // writer produces. The index picks the track.
    vorna::NotationWriter w;
    vorna::write_track(w, vorna::bench::make_track(static_cast<int>(i)));
    return w.out;
}

// The result is handed to DoNotOptimize so that the compiler cannot drop the parse as unused; the
// other readers below do the same. It is not checked, so a text that the parser turns away, such
// as the one with a fault at its end, is timed like any other.
void parse_library(std::string_view text) {
    auto saved = vorna::Saved::parse(text);
    benchmark::DoNotOptimize(saved);
}

// A library whose every text is `text` (the profile's name) or whose songs are many.
vorna::Saved library_of_songs(size_t bytes) {
    vorna::Saved s;
    for (size_t i = 0, size = 0; size < bytes; ++i) {
        s.liked.push_back(vorna::bench::make_track(static_cast<int>(i)));
        // The size is counted at a flat 330 bytes a song rather than measured, so the number of
        // songs is bytes / 330 rounded up: 2 MiB gives 6,356 songs and 16 MiB gives 50,841. The
        // growth between the two sizes stays close to 8.
        size += 330;
    }
    return s;
}

// The writer's input is a library; the text handed to `read` only names it.
std::map<std::string, vorna::Saved>& libraries() {
    // The libraries stay here until the process ends, so a case that runs again finds its library
    // already built and times the writing alone.
    static std::map<std::string, vorna::Saved> held;
    return held;
}

// `make` runs only the first time a key is asked for. The key must therefore tell both the shape
// and the size, as in "songs 2097152"; two cases with the same key would share whichever library
// was built first.
std::string held_library(const std::string& key, const std::function<vorna::Saved()>& make) {
    if (!libraries().contains(key))
        libraries().emplace(key, make());
    return key;
}

// Takes the key that held_library returned, not a library's text. at() throws for an unknown key,
// so the case's text maker has to have run before this.
void write_library(std::string_view key) {
    auto text = vorna::Saved::write_text(libraries().at(std::string(key)));
    benchmark::DoNotOptimize(text);
}

// ---- app.ron ----

std::string escaped(std::string_view text) {
    // The callers place the result straight after a key with no quotes of their own, so it has to
    // be a complete text value, delimiters included.
    vorna::NotationWriter w;
    w.text(text);
    return w.out;
}

// Decoding alone, from memory. load_app_ron is given a text of the same shape through a file, and
// the difference between the two shows what the file and the store add.
void decode_app_ron(std::string_view text) {
    auto values = vorna::gui::KvStore::decode(text);
    benchmark::DoNotOptimize(values);
}

void load_app_ron(std::string_view text) {
    const fs::path path = scratch() / "app.ron";
    put_file(path, text);
    // A new store for each call, so nothing that an earlier call loaded can be reused. The library
    // text is then taken out as well, which makes its handing over part of the cost.
    vorna::gui::KvStore store(path);
    auto loaded = store.load();
    benchmark::DoNotOptimize(loaded);
    auto library = store.take("library");
    benchmark::DoNotOptimize(library);
}

// ---- the JSON record reader: backups, window.json ----

std::string backup_of(std::string_view liked, std::string_view extra = {}) {
    // The doubled braces are fmt's way of writing a single one. `extra` must be empty or begin
    // with its own comma: ",\"volume\":0.5" lands after the profile as a further field. The
    // wrapper adds 48 bytes to what it is given, which does not matter at the sizes used.
    return fmt::format(R"({{"liked":{},"playlists":[],"profile":{{"name":"x"}}{}}})", liked, extra);
}

void read_backup(std::string_view text) {
    auto saved = vorna::read_backup_text(text);
    benchmark::DoNotOptimize(saved);
}

// Its "songs" case is built exactly as the one for read_backup, so the cost of counting a backup
// can be set against that of reading it in full.
void count_backup(std::string_view text) {
    auto counts = vorna::read_backup_counts(text);
    benchmark::DoNotOptimize(counts);
}

std::string json_song(size_t i) {
    vorna::JsonText o;
    vorna::write_track_json(o, vorna::bench::make_track(static_cast<int>(i)));
    return o.take();
}

// ---- small files ----

// user-dirs.dirs under a home folder of the scratch folder.
void read_user_dirs(std::string_view text) {
    const fs::path home = scratch() / "home";
    put_file(home / ".config" / "user-dirs.dirs", text);
    // Both variables are removed and HOME is pointed at the scratch folder, so that the lookup is
    // led to the file just written and not to the settings of whoever runs the benchmark. The
    // changes stay in force for the rest of the process.
    unsetenv("USERPROFILE");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    auto dir = vorna::music_dir();
    benchmark::DoNotOptimize(dir);
}

void read_stored_checksum(std::string_view text) {
    const fs::path tools = scratch() / "tools";
    put_file(tools / "yt-dlp.sha256", text);
    auto sum = vorna::stored_ytdlp_checksum(tools);
    benchmark::DoNotOptimize(sum);
}

void read_deno_checksum(std::string_view text) {
    // The text it is given is made of runs of 63 hex digits. A SHA-256 is written with 64, so
    // every run looks like a checksum up to its last digit and has to be given up there.
    auto sum = vorna::deno_checksum_from_text(text);
    benchmark::DoNotOptimize(sum);
}

void judge_probe_replies(std::string_view text) {
    // One call judges the same text three times, for the probes 0, 2 and 3, so the time shown is
    // the sum of the three. That is a constant factor and leaves the ratio between the sizes as it
    // is.
    for (size_t i : {0, 2, 3}) {
        auto judged = vorna::judge_probe(i, text);
        benchmark::DoNotOptimize(judged);
    }
}

void read_checksum_list(std::string_view text) {
    // The lists fed to this name only other.zip or repeat the word "a", so a search for any other
    // asset name meets no match at which it could stop early.
    auto sum = vorna::ytdlp_checksum_from_list(text, vorna::ytdlp_asset_name());
    benchmark::DoNotOptimize(sum);
}

void read_os_release(std::string_view text) {
    const fs::path path = scratch() / "os-release";
    put_file(path, text);
    auto line = vorna::system_line(path);
    benchmark::DoNotOptimize(line);
}

void read_crash_report(std::string_view text) {
    // The report always gets the same name, so the folder holds one report however many cases have
    // run, and the time depends on its length and not on a growing number of files.
    const fs::path folder = scratch() / "crash-reports";
    put_file(folder / "crash-1700000000.txt", text);
    auto notice = vorna::find_crash_notice(folder);
    benchmark::DoNotOptimize(notice);
}

void read_window_json(std::string_view text) {
    auto state = vorna::parse_window_json(text);
    benchmark::DoNotOptimize(state);
}

// ---- service replies ----

void read_release(std::string_view text) {
    auto reply = vorna::parse_release_reply(text);
    benchmark::DoNotOptimize(reply);
}

void read_report_reply(std::string_view text) {
    auto error = vorna::report_reply_error(text);
    benchmark::DoNotOptimize(error);
}

// One frame through a socket pair, as the Discord app sends it.
void read_discord_reply(std::string_view body) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    // The whole frame is sent before this same thread reads the other end, so the send buffer is
    // asked to hold all of it with 64 KiB to spare; with a full buffer and nobody reading, send
    // would wait. A body of 8 KiB asks for 72 KiB.
    int size = static_cast<int>(body.size()) + 64 * 1024;
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    // The header is two 32-bit numbers, low byte first: here 1, whose other three bytes stay zero,
    // and then the length of the body.
    std::string frame(8, '\0');
    frame[0] = 1;
    const auto length = static_cast<uint32_t>(body.size());
    // Writes the length byte by byte, so the order does not depend on the machine. A body of 8,192
    // bytes, 0x2000, gives the bytes 00 20 00 00. The mask keeps the low eight bits of each shift.
    for (int i = 0; i < 4; ++i)
        frame[4 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
    frame += body;
    size_t sent = 0;
    // A stream socket may accept only part of what it is offered, so the loop goes on from the
    // first byte not yet sent. MSG_NOSIGNAL turns a closed peer into an error return, where
    // SIGPIPE would end the benchmark.
    while (sent < frame.size()) {
        const ssize_t n = ::send(fds[0], frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    // The sending end is still open here, so the reader can learn where the reply ends only from
    // the length in the header, not from the end of the stream.
    auto reply = vorna::read_discord_frame(fds[1]);
    benchmark::DoNotOptimize(reply);
    ::close(fds[0]);
    ::close(fds[1]);
}

void scrub_report(std::string_view text) {
    // A fixed login name, so that the texts full of "alice" hold the current user's name on every
    // machine. Without it the result would depend on who runs the benchmark.
    setenv("USER", "alice", 1);
    auto scrubbed = vorna::scrub_report_text(text);
    benchmark::DoNotOptimize(scrubbed);
}

void write_report(std::string_view text) {
    setenv("USER", "alice", 1);
    // The text goes in twice, as both of the last arguments, so the document is built from twice
    // the case's bytes at either size.
    auto doc = vorna::report_document(true, text, text);
    benchmark::DoNotOptimize(doc);
}

// ---- local files, pasted text ----

// A song file whose title tag is the text.
void read_song_tags(std::string_view title) {
    // The short tone is encoded once for the process and never tagged itself; it is the clean
    // source from which each tagged copy is made.
    static const fs::path song = vorna::bench::make_song(scratch() / "song.mp3", "sine=frequency=440", 0.2,
                                                         {"-c:a", "libmp3lame", "-b:a", "64k"});
    // The hash of the title now in tagged.mp3. It starts empty and not as 0, so the first call
    // always writes the tag, whatever its title hashes to.
    static std::optional<size_t> tagged;
    const fs::path path = scratch() / "tagged.mp3";
    const size_t hash = std::hash<std::string_view>{}(title);
    if (tagged != hash) {
        // Each new title starts from the untagged song, so nothing of the previous title's tag,
        // which may have been eight times as long, remains in the file that is scanned.
        fs::copy_file(song, path, fs::copy_options::overwrite_existing);
        TagLib::MPEG::File f(path.c_str());
        // Passing true makes TagLib create the ID3v2 tag when the file has none, so the pointer
        // can be used directly. The encoding is given because TagLib otherwise takes the bytes for
        // Latin-1.
        f.ID3v2Tag(true)->setTitle(TagLib::String(std::string(title), TagLib::String::UTF8));
        f.save(TagLib::MPEG::File::ID3v2);
        tagged = hash;
    }
    // The block above has ended, so TagLib's file is closed and its changes are on disk before the
    // scan opens the same path.
    auto track = vorna::scan_music_file(path, scratch() / "covers");
    benchmark::DoNotOptimize(track);
}

// A query typed or pasted into a library page's search box, against a page of songs.
void search_library(std::string_view query) {
    // Built at the first call and kept, so later calls time the search alone. Every query is
    // matched against all 200 songs, which multiplies its cost by a constant.
    static const std::vector<vorna::Track> songs = [] {
        std::vector<vorna::Track> out;
        for (int i = 0; i < 200; ++i)
            out.push_back(vorna::bench::make_track(i));
        return out;
    }();
    vorna::LibraryView view;
    view.query = std::string(query);
    // The query is split into words once for the whole page, and each song is then matched against
    // that list. The view carries the same query, so the two have to be set from one text.
    const auto words = vorna::library_query_words(query);
    size_t found = 0;
    // The matches are counted and the count is kept, so that no comparison can be dropped as
    // having no effect.
    for (const auto& song : songs)
        found += vorna::library_song_matches(song, words, view, {}) ? 1 : 0;
    benchmark::DoNotOptimize(found);
}

// A query against one song, as the taste list grades the songs of a search.
void grade_song(std::string_view query) {
    // A single song, so the time is that of splitting and grading the query. The grade needs both
    // the words and the query as it was typed.
    static const vorna::Track song = vorna::bench::make_track(7);
    const auto words = vorna::library_query_words(query);
    auto grade = vorna::track_matches_query(words, query, song);
    benchmark::DoNotOptimize(grade);
}

// A problem's text (a service's reply may be part of it) as the recent problems keep it.
void blank_home(std::string_view text) {
    auto blanked = vorna::blank_home_paths(text);
    benchmark::DoNotOptimize(blanked);
}

void probe_picture_header(std::string_view bytes) {
    auto info = vorna::probe_picture(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    benchmark::DoNotOptimize(info);
}

// A PNG signature and header, then the given chunk again and again.
std::string png_of(size_t bytes, std::string_view chunk) {
    std::string head("\x89PNG\r\n\x1a\n", 8);
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. The 25 bytes are the chunk's length (4), its type (4), its 13 bytes of data, here
    // a 16 by 16 picture, and a checksum field (4).
    head += std::string("\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0\0\0\0\0", 25);
    // No closing chunk is added, so the data simply ends after the last repeat. With chunks of 12
    // bytes, 256 KiB holds about 21,800 of them after the 33 bytes of signature and header.
    return repeat_to(bytes, chunk, head);
}

void decode_base64(std::string_view text) {
    auto bytes = vorna::base64_decode(text);
    benchmark::DoNotOptimize(bytes);
}

// Lists of records that hold nothing or one field, in library.ron and in a backup: each kind of list
// alone, and tiny records nested in others.
struct EmptyRecords {
    // Names the case in the results. The same shape is registered for library.ron and for the
    // backup, so the two readers can be compared on it.
    const char* shape;
    const char* key; // the list's field in both files
    // Both units end with a comma. The notation accepts one before the closing bracket, so
    // ron_of_units leaves it in place, while json_of_units has to remove the last.
    const char* ron_unit;
    const char* json_unit;
};
// The registered cases keep references to these entries and use them later, when they run, so the
// array must live as long as the program. A local array in the registering function would not do.
constexpr EmptyRecords empty_records[] = {
    {"many empty liked albums", "liked_albums", "(),", "{},"},
    {"many empty followed artists", "followed_artists", "(),", "{},"},
    {"many empty liked playlists", "liked_playlists", "(),", "{},"},
    {"many liked albums of one field", "liked_albums", "(nb_tracks:0),", R"({"nb_tracks":0},)"},
    {"many empty own playlists", "playlists", "(name:\"\",tracks:[]),", R"({"name":"","tracks":[]},)"},
    {"own playlists of tiny songs", "playlists", "(name:\"\",tracks:[(),(),()]),",
     R"({"name":"","tracks":[{},{},{}]},)"},
    {"many short history entries", "visits",
     "(place:Liked,title:\"\",subtitle:\"\",round:false,count:0,last:0),",
     R"({"place":"Liked","title":"","subtitle":"","round":false,"count":0,"last":0},)"},
    {"many empty searches", "recent_searches", "\"\",", "\"\","},
    {"many empty related artists", "taste_related", "(\"\",0),", "[\"\",0],"},
};

std::string ron_of_units(const EmptyRecords& e, size_t b) {
    // For empty liked albums this gives "(liked_albums:[(),(),])", with as many units as fit the
    // size.
    return vorna::bench::repeat_to(b, e.ron_unit, std::string("(") + e.key + ":[", "])");
}
std::string json_of_units(const EmptyRecords& e, size_t b) {
    std::string units = vorna::bench::repeat_to(b, e.json_unit);
    // Drops the comma after the last unit. The string must not be empty here, which the sizes of 1
    // MiB and more ensure.
    units.pop_back();
    // Own playlists get a text of their own because backup_of already writes an empty "playlists"
    // field, and the key would then appear twice. The key is wrapped in a string_view so that the
    // characters are compared and not two addresses.
    if (std::string_view(e.key) == "playlists")
        return R"({"liked":[],"playlists":[)" + units + R"(],"profile":{"name":"x"}})";
    return backup_of("[]", std::string(",\"") + e.key + "\":[" + units + "]");
}

// The lambda is called on the spot, so the cases are registered while the program's globals are
// being set up; the bool is only there to give that call a place.
const bool empty_records_registered = [] {
    for (const EmptyRecords& e : empty_records) {
        // `e` is a reference to an array entry, so capturing it by reference ties the maker to the
        // entry itself and stays valid after the loop has moved on.
        vorna::bench::register_scaling(
            {"library.ron", e.shape, 1 * MiB, [&e](size_t b) { return ron_of_units(e, b); }, parse_library});
        vorna::bench::register_scaling(
            {"backup", e.shape, 1 * MiB, [&e](size_t b) { return json_of_units(e, b); }, read_backup});
    }
    // Two of these put the tiny records one level down, in a single song's featured list, so that
    // one record grows very long where the loop above mostly makes lists of many records. The JSON
    // text ends with a plain "{}" because a comma precedes it.
    vorna::bench::add_scaling({
        {"library.ron", "a song of many empty featured artists", 1 * MiB,
         [](size_t b) { return repeat_to(b, "(),", "(liked:[(featured:[", "])])"); }, parse_library},
        {"backup", "a song of many empty featured artists", 1 * MiB,
         [](size_t b) { return backup_of(repeat_to(b, "{},", "[{\"featured\":[", "{}]}]")); }, read_backup},
        {"library.ron", "many empty queued songs", 1 * MiB,
         [](size_t b) { return repeat_to(b, "(),", "(last_queue:[", "])"); }, parse_library},
    });
    return true;
}();

// Each entry gives the reader's name, the shape, n, the maker of the text for a given size, and
// the function that is timed. To cover a new reader, add a function that takes the text and at
// least one entry here. JSON shapes close with an extra empty element, since repeat_to leaves a
// comma after the last unit.
const bool registered = vorna::bench::add_scaling({
    // library.ron: the reader.
    {"library.ron", "songs", 2 * MiB, [](size_t b) { return grow(b, "(liked:[", "])", song_text); }, parse_library},
    {"library.ron", "many tiny records", 256 * KiB, [](size_t b) { return repeat_to(b, "(),", "(liked:[", "])"); },
     parse_library},
    // The shortest songs a text may hold many of.
    {"library.ron", "many songs of 32 bytes", 256 * KiB,
     [](size_t b) { return repeat_to(b, "(id:\"123\",title:\"1\",duration:0),", "(liked:[", "])"); },
     parse_library},
    {"library.ron", "one long text", 1 * MiB,
     [](size_t b) { return repeat_to(b, "a", "(recent_searches:[\"", "\"])"); }, parse_library},
    {"library.ron", "long run of quote escapes", 1 * MiB,
     [](size_t b) { return repeat_to(b, "\\\"", "(recent_searches:[\"", "\"])"); }, parse_library},
    {"library.ron", "long run of \\u escapes", 1 * MiB,
     [](size_t b) { return repeat_to(b, "\\u{e9}", "(recent_searches:[\"", "\"])"); }, parse_library},
    {"library.ron", "long run of \\x escapes", 1 * MiB,
     [](size_t b) { return repeat_to(b, "\\xc3\\xa9", "(recent_searches:[\"", "\"])"); }, parse_library},
    {"library.ron", "raw text of quotes", 1 * MiB,
     [](size_t b) { return repeat_to(b, "\"", "(recent_searches:[r#\"", "\"#])"); }, parse_library},
    {"library.ron", "deep nesting", 256 * KiB,
     [](size_t b) { return repeat_to(b, nested(120, '[', ']') + ",", "(unknown:[", "[]])"); }, parse_library},
    {"library.ron", "flat nesting", 256 * KiB, [](size_t b) { return repeat_to(b, "[],", "(unknown:[", "[]])"); },
     parse_library},
    {"library.ron", "many lines", 256 * KiB,
     [](size_t b) { return repeat_to(b, "\n//\n(id:\"1\",title:\"1\",duration:0),", "(liked:[", "])"); },
     parse_library},
    {"library.ron", "block comments", 256 * KiB,
     [](size_t b) { return repeat_to(b, "/*/**/*/", "(liked:[", "])"); }, parse_library},
    {"library.ron", "many map keys", 256 * KiB,
     [](size_t b) {
         // The keys have to differ, as equal ones would leave a map of a single entry, however
         // long the text. The index gives "0", "1", "2" and so on.
         return grow(b, "(youtube_ids:{", "})", [](size_t i) { return fmt::format("\"{}\":\"v\"", i); });
     },
     parse_library},
    {"library.ron", "long number", 256 * KiB, [](size_t b) { return repeat_to(b, "0", "(volume:0.", "1)"); },
     parse_library},
    {"library.ron", "fault at the end", 256 * KiB,
     [](size_t b) { return repeat_to(b, "\n(id:\"1\",title:\"1\",duration:0),", "(liked:[", "] x"); },
     parse_library},
    // library.ron: the writer.
    {"library.ron writer", "songs", 2 * MiB,
     [](size_t b) { return held_library(fmt::format("songs {}", b), [b] { return library_of_songs(b); }); },
     write_library},
    {"library.ron writer", "long title of quotes", 1 * MiB,
     [](size_t b) {
         return held_library(fmt::format("quotes {}", b), [b] {
             vorna::Saved s;
             // Half of b, as a quote takes two bytes once it is escaped: 524,288 quotes for 1 MiB
             // of written text.
             s.profile.name = std::string(b / 2, '"');
             return s;
         });
     },
     write_library},
    {"library.ron writer", "long title of control bytes", 1 * MiB,
     [](size_t b) {
         return held_library(fmt::format("controls {}", b), [b] {
             vorna::Saved s;
             // Sized on six written bytes for each control byte, so 1 MiB asks for 174,762 of
             // them. The size b is that of the output, not of the name held in memory.
             s.profile.name = std::string(b / 6, '\x01');
             return s;
         });
     },
     write_library},
    // app.ron
    {"app.ron", "many tiny keys", 256 * KiB,
     [](size_t b) { return grow(b, "{", "}", [](size_t i) { return fmt::format("\"{}\":\"\"", i); }); },
     decode_app_ron},
    {"app.ron", "library text of escapes", 2 * MiB,
     [](size_t b) {
         // A whole library text stored as one value, with each of its quotes escaped. Escaping
         // lengthens it, so the inner text is grown to two thirds of b only: 1,398,101 bytes for 2
         // MiB. The multiplication has to come first, as 2 / 3 in whole numbers is 0.
         return "{\"library\":" + escaped(grow(b * 2 / 3, "(liked:[", "])", song_text)) + "}";
     },
     decode_app_ron},
    {"app.ron", "long run of one escape", 1 * MiB,
     [](size_t b) { return repeat_to(b, "\\\\", "{\"library\":\"", "\"}"); }, decode_app_ron},
    {"app.ron load", "library text of escapes", 2 * MiB,
     [](size_t b) {
         return "{\"library\":" + escaped(grow(b * 2 / 3, "(liked:[", "])", song_text)) + "}";
     },
     load_app_ron},
    // Backups and exported libraries: the JSON record reader.
    {"backup", "songs", 2 * MiB, [](size_t b) { return backup_of(grow(b, "[", "]", json_song)); }, read_backup},
    {"backup", "many tiny records", 256 * KiB, [](size_t b) { return backup_of(repeat_to(b, "{},", "[", "{}]")); },
     read_backup},
    {"backup", "many songs of 35 bytes", 256 * KiB,
     [](size_t b) { return backup_of(repeat_to(b, R"({"id":"1","title":"","artist":{}},)", "[", "{}]")); },
     read_backup},
    {"backup", "one long text", 1 * MiB,
     [](size_t b) { return backup_of("[]", ",\"recent_searches\":[\"" + std::string(b, 'a') + "\"]"); },
     read_backup},
    {"backup", "long run of \\u escapes", 1 * MiB,
     [](size_t b) { return backup_of("[]", repeat_to(b, "\\u00e9", ",\"recent_searches\":[\"", "\"]")); },
     read_backup},
    {"backup", "long run of surrogate pairs", 1 * MiB,
     [](size_t b) { return backup_of("[]", repeat_to(b, "\\ud83c\\udfb5", ",\"recent_searches\":[\"", "\"]")); },
     read_backup},
    {"backup", "deep nesting", 256 * KiB,
     [](size_t b) { return backup_of("[]", repeat_to(b, nested(120, '[', ']') + ",", ",\"unknown\":[", "[]]")); },
     read_backup},
    {"backup", "flat nesting", 256 * KiB,
     [](size_t b) { return backup_of("[]", repeat_to(b, "[],", ",\"unknown\":[", "[]]")); }, read_backup},
    {"backup", "many lines", 256 * KiB,
     [](size_t b) { return backup_of(repeat_to(b, "\n\n{\"id\":\"1\",\"title\":\"\",\"artist\":{}}\n,", "[", "{}]")); },
     read_backup},
    {"backup", "many map keys", 256 * KiB,
     [](size_t b) {
         // The grown map is passed as the extra fields, so its head begins with the comma that
         // parts it from the profile.
         return backup_of("[]", grow(b, ",\"youtube_ids\":{", "}", [](size_t i) { return fmt::format("\"{}\":\"v\"", i); }));
     },
     read_backup},
    {"backup", "long number", 256 * KiB,
     [](size_t b) { return backup_of("[]", repeat_to(b, "0", ",\"volume\":0.", "1")); }, read_backup},
    {"backup list", "songs", 2 * MiB, [](size_t b) { return backup_of(grow(b, "[", "]", json_song)); },
     count_backup},
    {"backup list", "flat nesting", 256 * KiB,
     [](size_t b) { return backup_of(repeat_to(b, "[],", "[", "[]]")); }, count_backup},
    {"window.json", "flat nesting", 8 * KiB,
     [](size_t b) {
         // The known fields come after the long unknown list, so the reader has to get past all of
         // it before it finds the position, size and scale.
         return repeat_to(b, "[],", "{\"unknown\":[", "[]],\"pos\":[1,2],\"size\":[800,600],\"maximized\":false,"
                                                      "\"scale\":1}");
     },
     read_window_json},
    // Small files of the desktop and the tools.
    {"user-dirs.dirs", "many lines", 8 * KiB,
     [](size_t b) { return repeat_to(b, "XDG_MUSIC_DIR=\"$HOME/Music\"\n"); }, read_user_dirs},
    {"user-dirs.dirs", "one long line", 8 * KiB,
     [](size_t b) { return repeat_to(b, "a", "XDG_MUSIC_DIR=\"$HOME/", "\""); }, read_user_dirs},
    {"user-dirs.dirs", "long run of escapes", 8 * KiB,
     [](size_t b) { return repeat_to(b, "\\\\", "XDG_MUSIC_DIR=\"$HOME/", "\"\n"); }, read_user_dirs},
    {"user-dirs.dirs", "no final newline", 8 * KiB,
     [](size_t b) { return repeat_to(b, "# comment\n", "", "XDG_MUSIC_DIR=\"/srv/music\""); }, read_user_dirs},
    {"yt-dlp.sha256", "one long line", 512,
     [](size_t b) { return repeat_to(b, "0123456789abcdef"); }, read_stored_checksum},
    {"yt-dlp checksum list", "many lines", 256 * KiB,
     [](size_t b) { return repeat_to(b, std::string(64, '0') + "  other.zip\n"); }, read_checksum_list},
    {"yt-dlp checksum list", "one long line of words", 256 * KiB,
     [](size_t b) { return repeat_to(b, "a "); }, read_checksum_list},
    {"Deno checksum", "runs of 63 hex digits", 256 * KiB,
     [](size_t b) { return repeat_to(b, std::string(63, 'a') + " "); }, read_deno_checksum},
    {"os-release", "many lines", 8 * KiB, [](size_t b) { return repeat_to(b, "PRETTY_NAME=\"Debian\"\n"); },
     read_os_release},
    {"crash report", "many lines", 256 * KiB, [](size_t b) { return repeat_to(b, "\n"); }, read_crash_report},
    {"crash report", "one long line", 256 * KiB, [](size_t b) { return repeat_to(b, "a"); }, read_crash_report},
    // Replies of the update check, the Discord app and the report server.
    {"release reply", "many assets", 256 * KiB,
     [](size_t b) {
         // Only the units go through fmt, so their braces are doubled while those in the head are
         // single. The file names differ by their index, and none of them is an installer's name
         // such as VornaSetup.
         return grow(b, R"({"tag_name":"v9.9.9","assets":[)", "]}",
                     [](size_t i) { return fmt::format(R"({{"name":"file{}.zip","size":1}})", i); });
     },
     read_release},
    {"release reply", "deep nesting", 256 * KiB,
     [](size_t b) { return "{\"unknown\":" + nested(b / 2, '[', ']') + "}"; }, read_release},
    {"release reply", "flat nesting", 256 * KiB, [](size_t b) { return repeat_to(b, "{},", "{\"unknown\":[", "{}]}"); },
     read_release},
    {"release reply", "long notes of markers", 256 * KiB,
     [](size_t b) {
         // Each repeat opens a comment marker and none is closed with "-->". There are about 9,000
         // of them in 256 KiB, so a search that ran from each one to the end of the notes would
         // take time by the square of the length and show a ratio near 64 in place of 8.
         return repeat_to(b, "<!-- vorna-signature ed25519:",
                          R"({"assets":[{"name":"VornaSetup-9.9.9.run"}],"body":")", "\"}");
     },
     read_release},
    {"release reply", "long run of \\u escapes", 256 * KiB,
     [](size_t b) { return repeat_to(b, "\\u00e9", R"({"assets":[{"name":"VornaSetup-9.9.9.run"}],"body":")", "\"}"); },
     read_release},
    {"report reply", "deep nesting", 256 * KiB,
     [](size_t b) { return "{\"unknown\":" + nested(b / 2, '[', ']') + "}"; }, read_report_reply},
    {"report reply", "flat nesting", 256 * KiB, [](size_t b) { return repeat_to(b, "[],", "{\"unknown\":[", "[]]}"); },
     read_report_reply},
    {"report reply", "long error text", 1 * MiB,
     [](size_t b) { return repeat_to(b, "\\\"", "{\"error\":\"", "\"}"); }, read_report_reply},
    {"probe reply", "deep nesting", 256 * KiB,
     [](size_t b) { return "{\"data\":" + nested(b / 2, '[', ']') + "}"; }, judge_probe_replies},
    {"probe reply", "flat nesting", 256 * KiB,
     [](size_t b) { return repeat_to(b, "{},", "{\"data\":[", "{}]}"); }, judge_probe_replies},
    {"Discord reply", "deep nesting", 8 * KiB, [](size_t b) { return "{\"data\":" + nested(b / 2, '[', ']') + "}"; },
     read_discord_reply},
    {"Discord reply", "flat nesting", 8 * KiB,
     [](size_t b) { return repeat_to(b, "{},", "{\"evt\":\"ERROR\",\"data\":[", "{}]}"); }, read_discord_reply},
    {"report scrub", "many lines", 256 * KiB, [](size_t b) { return repeat_to(b, "line at /home/x/y\n"); },
     scrub_report},
    {"report scrub", "one long word", 256 * KiB, [](size_t b) { return repeat_to(b, "a"); }, scrub_report},
    {"report scrub", "many user folders", 256 * KiB, [](size_t b) { return repeat_to(b, "/users/"); },
     scrub_report},
    {"report scrub", "many addresses", 256 * KiB, [](size_t b) { return repeat_to(b, "a@b.c "); }, scrub_report},
    {"report scrub", "many login names", 256 * KiB, [](size_t b) { return repeat_to(b, "alice "); },
     scrub_report},
    {"report scrub", "one word of @", 256 * KiB, [](size_t b) { return repeat_to(b, "@"); }, scrub_report},
    {"report document", "one long line", 256 * KiB, [](size_t b) { return repeat_to(b, "a\""); }, write_report},
    // Local files and pasted text.
    {"song tags", "one long title", 64 * KiB, [](size_t b) { return repeat_to(b, "a"); }, read_song_tags},
    {"song tags", "title of spaces", 64 * KiB, [](size_t b) { return repeat_to(b, " ", "a", "b"); }, read_song_tags},
    {"library search", "many words", 125, [](size_t b) { return repeat_to(b, "ab "); }, search_library},
    {"library search", "one long word", 125, [](size_t b) { return repeat_to(b, "a"); }, search_library},
    {"song grade", "many words", 125, [](size_t b) { return repeat_to(b, "ab "); }, grade_song},
    {"problem text", "many home folders", 256 * KiB, [](size_t b) { return repeat_to(b, "/home/"); }, blank_home},
    {"problem text", "one long word", 256 * KiB, [](size_t b) { return repeat_to(b, "a"); }, blank_home},
    {"picture header", "many empty chunks", 256 * KiB,
     [](size_t b) { return png_of(b, std::string("\0\0\0\0abcd\0\0\0\0", 12)); }, probe_picture_header},
    {"base64", "one long line", 1 * MiB, [](size_t b) { return repeat_to(b, "QUJD"); }, decode_base64},
});

} // namespace
