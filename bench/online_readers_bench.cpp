// How the readers of service replies, tool output and pasted links grow with their input: each is
// timed at n and 8n bytes in its worst shapes (one long line or value, flat and deep nesting, many
// tiny records, long runs of one escape, reply lists far longer than asked), with the peak memory.
// The artist page's album merge asks a local fake for its album; everything else runs in memory.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/share_link.h"
#include "fakes/fake_server.h"
#include "net/account.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_extras.h"
#include "online/deezer/deezer_request.h"
#include "online/imports/import.h"
#include "online/imports/import_soundcloud.h"
#include "online/imports/import_spotify.h"
#include "online/imports/itunes.h"
#include "online/imports/share_code.h"
#include "online/recs/radio.h"
#include "online/search/search.h"
#include "online/search/suggest.h"
#include "online/ytdlp/output_lines.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_run.h"
#include "support/scaling.h"

using namespace vorna;
using vorna::bench::add_scaling;
using vorna::bench::repeat_to;

namespace {

// `unit(i)` for i = 0, 1, ... joined by `sep` until the text holds at least `bytes` bytes.
template <class F>
std::string numbered(size_t bytes, F&& unit, std::string_view head = {}, std::string_view tail = {},
                     std::string_view sep = ",") {
    // The head is already in `out` and the tail is counted in the loop test, so the finished text
    // passes `bytes` by less than one unit and its separator. If head and tail alone reach the
    // size, no unit is added.
    std::string out(head);
    for (size_t i = 0; out.size() + tail.size() < bytes; ++i) {
        // The separator goes before each unit but the first, so no comma is left hanging before
        // the tail and JSON lists stay valid.
        if (i)
            out += sep;
        out += unit(i);
    }
    out += tail;
    return out;
}

std::string dz_track(size_t i, uint64_t artist = 27) {
    // Doubled braces are fmt's escape for literal ones. The id is offset by 100000 while the title
    // uses plain `i`, so dz_track(3) has id 100003 and the title "Song 3".
    return fmt::format(R"({{"id":{},"title":"Song {}","duration":200,"artist":{{"id":{},"name":"Band"}}}})",
                       100000 + i, i, artist);
}

std::string dz_track_list(size_t bytes) {
    // The reply claims a total of 1 however many songs it carries, so the length a reader meets is
    // that of the data list itself.
    return numbered(
        bytes, [](size_t i) { return dz_track(i); }, R"({"data":[)", R"(],"total":1})");
}

std::vector<Track> tracks_of(std::string_view reply) {
    auto list = parse_deezer_reply<List<DzTrack>>(reply);
    // A reply that fails to parse becomes an empty list, not an error. A generator that stops
    // producing valid JSON would therefore make the cases built on this look fast instead of
    // failing.
    return list ? tracks_from_dz(std::move(list->data)) : std::vector<Track>{};
}

// A catalogue client that answers every list with the tracks of one reply and nothing else.
CatalogClient client_with(std::string_view track_reply) {
    CatalogClient c;
    // Captures the view, not the text, so the reply must outlive the client. The reply is parsed
    // anew on each call, which puts that cost inside the runs that use it.
    c.track_list = [track_reply](const std::string&, const QueryPairs&) -> Result<std::vector<Track>> {
        return tracks_of(track_reply);
    };
    c.artist_list = [](const std::string&, const QueryPairs&) -> Result<std::vector<ArtistInfo>> {
        return std::vector<ArtistInfo>{};
    };
    c.album_list = [](const std::string&, const QueryPairs&) -> Result<std::vector<AlbumInfo>> {
        return std::vector<AlbumInfo>{};
    };
    c.playlist_list = [](const std::string&, const QueryPairs&) -> Result<std::vector<PlaylistInfo>> {
        return std::vector<PlaylistInfo>{};
    };
    // The one lookup here that reports failure; the others succeed with empty results, so the long
    // track list is what the search has to work on.
    c.artist = [](const std::string&) -> Result<CatalogArtist> { return fail(std::string("none")); };
    c.related_and_top = [](const ArtistInfo&) { return ArtistOverview{}; };
    c.artist_fanout = [](const Track&) { return std::vector<Track>{}; };
    c.user_search = [](std::string_view) { return std::vector<User>{}; };
    return c;
}

Track chosen_song() {
    Track t;
    t.id = "dz:99";
    t.title = "Chosen";
    // Id 27 and "Band" match the default artist in dz_track, so generated songs are by the same
    // artist as the chosen one.
    t.artist = ArtistRef{"27", "Band", {}};
    return t;
}

// The page of `count` songs the artist extras merge into, none of them in the extras' album.
std::vector<Track> page_songs(size_t count) {
    std::vector<Track> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Track t;
        // Same numbering as dz_track and as the "track:" references below: song 0 is "dz:100000".
        // The extras cases rely on these ranges to decide whether songs overlap.
        t.id = "dz:" + std::to_string(100000 + i);
        t.title = fmt::format("Page song {}", i);
        out.push_back(std::move(t));
    }
    return out;
}

// A fake Deezer API and accounts server for the album merge, made once.
struct ExtrasWorld {
    // Members are built in this order, and the later ones use the earlier: `net` needs the fake
    // server and `env` needs the data path.
    std::filesystem::path data = std::filesystem::temp_directory_path() / "vorna-online-readers-bench";
    fakes::FakeServer fake{{"api.deezer.com", "accounts.example.test"}};
    fakes::ScopedNetEnv net{fake};
    fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://accounts.example.test"},
                          {"VORNA_DATA_DIR", data.string()},
                          {"VORNA_DEBUG_SECRET_STORE", "memory"}}};
    ExtrasWorld() {
        DeezerSeams s;
        // Replaces waiting with nothing, so pauses between requests do not end up in the measured
        // time.
        s.sleep = [](std::chrono::milliseconds) {};
        set_deezer_seams(s);
        fake.on("accounts.example.test", "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
    }
};

ExtrasWorld& extras_world() {
    // Created on first use and never destroyed, so the fake server and the environment overrides
    // stay in force for any case that runs later in the process.
    static auto* w = new ExtrasWorld();
    return *w;
}

std::string soundcloud_page(std::string_view tracks) {
    // After fmt halves the braces, the one placeholder sits inside "tracks":[...], followed by the
    // two closing braces for the data object and the hydration entry.
    return fmt::format(R"(<html><script>window.__sc_hydration = [{{"hydratable":"playlist","data":)"
                       R"({{"title":"List","tracks":[{}]}}}}];</script></html>)",
                       tracks);
}

std::string spotify_embed(std::string_view tracks) {
    // Six nested objects surround the track list, from the outermost one down to "entity", so the
    // run of twelve braces after the list becomes six closing ones. A change in nesting must alter
    // both ends.
    return fmt::format(
        R"(<script id="__NEXT_DATA__" type="application/json">{{"props":{{"pageProps":{{"state":)"
        R"({{"data":{{"entity":{{"name":"List","trackList":[{}]}}}}}}}}}}}}</script>)",
        tracks);
}

// A namespace-scope constant, so its initialiser registers the rows before main runs. A row holds
// two labels, a byte count, a function that builds input of about a given size, and the reader to
// time. Readers pass their result to DoNotOptimize so the compiler cannot drop the work.
const bool registered = add_scaling({
    // SoundCloud playlist pages.
    {"soundcloud page", "artwork link full of -large.", 32 * 1024,
     [](size_t bytes) {
         // A single track whose artwork link is one long run of the size marker. Cost that rises
         // with each marker found shows up here, apart from any cost per track.
         return soundcloud_page(R"({"id":1,"title":"A - B","artwork_url":"https://i1.sndcdn.com/a)" +
                                repeat_to(bytes, "-large.") + R"(jpg"})");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(read_soundcloud_page(in)); }},
    {"soundcloud page", "many tiny tracks", 256 * 1024,
     [](size_t bytes) {
         // The opposite shape to the row above: short links with one marker each, spread over many
         // tracks.
         return soundcloud_page(numbered(bytes, [](size_t i) {
             return fmt::format(
                 R"({{"id":{},"title":"A - B{}","artwork_url":"https://i1.sndcdn.com/x-large.jpg"}})", i, i);
         }));
     },
     [](std::string_view in) { benchmark::DoNotOptimize(read_soundcloud_page(in)); }},
    {"soundcloud oembed", "long run of \\u escapes", 256 * 1024,
     [](size_t bytes) {
         // Each escape is six bytes of input and decodes to two bytes of UTF-8, so 256 KiB holds
         // about 43,700 of them. The title ends in " by X", matching the author name.
         return R"({"title":")" + repeat_to(bytes, "\\u00e9") + R"( by X","author_name":"X"})";
     },
     [](std::string_view in) { benchmark::DoNotOptimize(read_soundcloud_oembed(in)); }},

    // Catalogue search and the artist results around a chosen song.
    {"artist search", "top tracks reply longer than asked", 256 * 1024, dz_track_list,
     [](std::string_view in) {
         // Starts empty on each run, because the call fills it in; reusing it would let results
         // from one run add to the next.
         CatalogResults results;
         search_artist_details(results, chosen_song(), client_with(in));
         benchmark::DoNotOptimize(results);
     }},
    {"artist search", "found songs longer than asked", 256 * 1024, dz_track_list,
     [](std::string_view in) {
         CatalogResults results;
         // Here the long list is already among the found songs and the client answers with
         // nothing, the reverse of the row above. Parsing the input is part of the run.
         results.songs = tracks_of(in);
         search_artist_details(results, chosen_song(), client_with(R"({"data":[]})"));
         benchmark::DoNotOptimize(results);
     }},
    {"catalogue search", "track reply longer than asked", 256 * 1024, dz_track_list,
     [](std::string_view in) { benchmark::DoNotOptimize(search_catalog("band song", client_with(in))); }},
    {"catalogue search", "track reply of many artists", 256 * 1024,
     [](size_t bytes) {
         return numbered(
             bytes,
             [](size_t i) {
                 // Gives each song an artist of its own, where dz_track puts all songs under
                 // artist 27, so work done per distinct artist grows with the input.
                 return fmt::format(
                     R"({{"id":{},"title":"Song","duration":200,"artist":{{"id":{},"name":"Band {}"}}}})", i,
                     i, i);
             },
             R"({"data":[)", "]}");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(search_catalog("band song", client_with(in))); }},
    {"deezer reply", "many tiny records", 1024 * 1024, dz_track_list,
     [](std::string_view in) { benchmark::DoNotOptimize(parse_deezer_reply<List<DzTrack>>(in)); }},
    {"deezer reply", "many empty records", 64 * 1024,
     [](size_t bytes) { return repeat_to(bytes, "{},", R"({"data":[)", "{}]}"); },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_deezer_reply<List<DzTrack>>(in)); }},
    {"deezer reply", "many records of one field", 64 * 1024,
     [](size_t bytes) { return repeat_to(bytes, R"({"id":1},)", R"({"data":[)", "{}]}"); },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_deezer_reply<List<DzTrack>>(in)); }},
    {"deezer reply", "an album of many empty songs", 64 * 1024,
     [](size_t bytes) { return repeat_to(bytes, "{},", R"({"title":"a","tracks":{"data":[)", "{}]}}"); },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_deezer_reply<DzAlbumFull>(in)); }},
    {"deezer reply", "long run of \\u escapes", 1024 * 1024,
     [](size_t bytes) { return R"({"data":[{"id":1,"title":")" + repeat_to(bytes, "\\u00e9") + R"("}]})"; },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_deezer_reply<List<DzTrack>>(in)); }},
    {"deezer reply", "deep nesting", 256 * 1024,
     [](size_t bytes) {
         // Opening and closing brackets take a quarter of `bytes` between them: 256 KiB gives
         // 32768 levels in about 64 KiB of text. Depth still grows in step with the requested
         // size.
         const size_t depth = bytes / 8;
         return R"({"data":[{"id":1,"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}]}";
     },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_deezer_reply<List<DzTrack>>(in)); }},

    // The accounts server's corrections to an artist page.
    {"artist extras", "many track: references", 16 * 1024,
     [](size_t bytes) {
         return numbered(
             bytes, [](size_t i) { return "track:" + std::to_string(100000 + i); }, "", "", "\n");
     },
     [](std::string_view in) {
         ArtistExtra extras;
         for (size_t at = 0; at < in.size();) {
             // find returns npos for the last line, which has no newline; taking the minimum turns
             // that into the end of the input, and `at` then moves past it and ends the loop.
             const size_t nl = std::min(in.find('\n', at), in.size());
             extras.add.emplace_back(in.substr(at, nl - at));
             at = nl + 1;
         }
         // As many page songs as references, numbered from 100000 in both, so each reference names
         // a song that is already on the page.
         std::vector<Track> songs = page_songs(extras.add.size());
         std::vector<AlbumInfo> albums, namesake;
         benchmark::DoNotOptimize(
             apply_artist_extras(ArtistRef{"27", "Band", {}}, extras, songs, albums, namesake));
     }},
    {"artist extras", "album of many songs", 32 * 1024,
     [](size_t bytes) {
         // dz_track adds its own 100000, so these ids start at 600000 and stay clear of the page
         // songs, which start at 100000. The merge then meets songs that are new to the page.
         return numbered(
             bytes, [](size_t i) { return dz_track(500000 + i); },
             R"({"id":5,"title":"Big","release_date":"2020-01-01","tracks":{"data":[)", "]}}");
     },
     [](std::string_view in) {
         // One album number per input: after its first run the album comes from the reply cache,
         // so the runs time the merge rather than the local connection.
         ExtrasWorld& w = extras_world();
         // The input's length serves as the album number, so the small and large inputs get
         // separate cache entries and neither is answered with the other's album.
         const std::string number = std::to_string(in.size());
         if (!deezer_cache_get("/album/" + number))
             w.fake.on("api.deezer.com", "/album/" + number, fakes::Reply::json(std::string(in)));
         ArtistExtra extras;
         extras.add = {"album:" + number};
         // A generated song takes about 84 bytes with its comma, so dividing by 80 gives the page
         // roughly as many songs as the album. Both sides of the merge grow together: about 400
         // each at 32 KiB.
         std::vector<Track> songs = page_songs(in.size() / 80);
         std::vector<AlbumInfo> albums, namesake;
         benchmark::DoNotOptimize(
             apply_artist_extras(ArtistRef{"27", "Band", {}}, extras, songs, albums, namesake));
     }},

    // The accounts server's song details for an import that the catalogue did not match.
    {"import matching", "account song of many artists", 32 * 1024,
     [](size_t bytes) {
         // One song whose artist list begins with "Band" and continues with numbered guests, so
         // the growth lies in the artists of a single candidate.
         return numbered(
             bytes, [](size_t i) { return fmt::format(R"("Guest {}")", i); },
             R"({"tracks":[{"id":"1","title":"Song","duration":200,"artists":["Band",)", "]}]}");
     },
     [](std::string_view in) {
         ExtrasWorld& w = extras_world();
         // The path is the same for each input size, so the reply is set again on each run, unlike
         // the album above.
         w.fake.on("accounts.example.test", "/tidal/search", fakes::Reply::json(std::string(in)));
         ImportEnv env;
         env.sleep = [](std::chrono::milliseconds) {};
         // Success with no track, not an error: the catalogue answered and had no match, which is
         // what brings the accounts server's reply into play.
         env.search_track = [](const std::string&, const std::string&,
                               uint32_t) -> Result<std::optional<Track>> { return std::optional<Track>{}; };
         env.cover_lookup = [](const std::string&, const std::string&) {
             return std::optional<std::string>{};
         };
         ImportProgress progress;
         std::atomic<bool> cancel{false};
         // Title, artist and the 200 agree with the generated reply, so the long artist list
         // belongs to a plausible match.
         const std::vector<ImportedSong> songs{ImportedSong{"Song", "Band", {}, {}, 200}};
         benchmark::DoNotOptimize(
             match_imported_songs(ImportLinkKind::YouTube, songs, progress, cancel, env));
     }},

    // Accounts server replies.
    {"accounts reply", "flat object of many keys", 64 * 1024,
     [](size_t bytes) {
         // The keys are all different, so a duplicate check finds none and has to consider the
         // whole object; comparing each key with the earlier ones would show as quadratic growth.
         return numbered(
             bytes, [](size_t i) { return fmt::format(R"("k{}":0)", i); }, "{", "}");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_without_duplicates(in)); }},
    {"accounts reply", "many objects of one key", 16 * 1024,
     [](size_t bytes) { return "[" + repeat_to(bytes, R"({"k":0},)") + "{}]"; },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_without_duplicates(in)); }},
    {"accounts reply", "object of many objects", 16 * 1024,
     [](size_t bytes) {
         // Distinct keys in one large outer object, each holding a small object, so the duplicate
         // check is exercised at both levels at once.
         return numbered(
             bytes, [](size_t i) { return fmt::format(R"("dz:{}":{{"duration":200}})", i); }, R"({"fixes":{)",
             "}}");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_without_duplicates(in)); }},
    {"accounts reply", "many empty objects", 1024 * 1024,
     [](size_t bytes) { return repeat_to(bytes, "{},", "[", "{}]"); },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_without_duplicates(in)); }},
    {"accounts reply", "many empty lists", 1024 * 1024,
     [](size_t bytes) { return repeat_to(bytes, "[],", "[", "[]]"); },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_without_duplicates(in)); }},
    {"accounts reply", "deep nesting", 256 * 1024,
     [](size_t bytes) {
         std::string out;
         // A level costs six bytes, five for {"k": and one for the closing brace, so 256 KiB nests
         // about 43,700 deep around a single 0.
         const size_t depth = bytes / 6;
         for (size_t i = 0; i < depth; ++i)
             out += R"({"k":)";
         return out + "0" + std::string(depth, '}');
     },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_without_duplicates(in)); }},
    {"accounts error", "text repeating the sign-in key", 64 * 1024,
     [](size_t bytes) { return repeat_to(bytes, "0123456789abcdef0123456789abcdef "); },
     [](std::string_view in) {
         // The input is the key and a space over and over, so nearly all of the text has to be
         // replaced. The copy into a string is part of the run.
         benchmark::DoNotOptimize(without_secret(std::string(in), "0123456789abcdef0123456789abcdef"));
     }},

    // yt-dlp output, fed in the pieces a pipe gives.
    {"yt-dlp output lines", "one long line", 1024 * 1024,
     [](size_t bytes) { return std::string(bytes, 'x'); },
     [](std::string_view in) {
         OutputLines lines;
         size_t got = 0;
         // 1 MiB arrives as 128 pieces with no newline among them. Rescanning or copying the
         // unfinished line for each piece would show as faster than linear growth.
         for (size_t at = 0; at < in.size(); at += 8192)
             lines.feed(in.substr(at, 8192), [&](std::string l) { got += l.size(); });
         // The line has no newline at its end, so it is still pending after the last piece and has
         // to be collected here.
         lines.finish([&](std::string l) { got += l.size(); });
         benchmark::DoNotOptimize(got);
     }},
    {"yt-dlp output lines", "many empty lines", 1024 * 1024,
     [](size_t bytes) { return std::string(bytes, '\n'); },
     [](std::string_view in) {
         OutputLines lines;
         size_t got = 0;
         for (size_t at = 0; at < in.size(); at += 8192)
             lines.feed(in.substr(at, 8192), [&](std::string l) { got += l.size() + 1; });
         lines.finish([&](std::string l) { got += l.size(); });
         benchmark::DoNotOptimize(got);
     }},
    {"yt-dlp error text", "many lines", 1024 * 1024,
     [](size_t bytes) { return repeat_to(bytes, "WARNING: x\n", "", "ERROR: the end"); },
     [](std::string_view in) { benchmark::DoNotOptimize(ytdlp_failure_text(in)); }},
    {"yt-dlp search result", "many tiny entries", 1024 * 1024,
     [](size_t bytes) {
         return numbered(
             bytes, [](size_t i) { return fmt::format(R"({{"id":"v{}","title":"T"}})", i); },
             R"({"entries":[)", "]}");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_search_result(in)); }},
    {"yt-dlp video info", "many http headers", 1024 * 1024,
     [](size_t bytes) {
         // Header names are distinct, H0, H1 and so on, so a container keyed by name keeps growing
         // instead of overwriting one entry.
         return numbered(
             bytes, [](size_t i) { return fmt::format(R"("H{}":"v")", i); },
             R"({"title":"T","url":"https://x.test/a","http_headers":{)", "}}");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_ytdlp_video_info(in)); }},

    // Imports: Spotify, share codes, iTunes covers, pasted links.
    {"spotify embed", "many tiny tracks", 1024 * 1024,
     [](size_t bytes) {
         return spotify_embed(numbered(bytes, [](size_t i) {
             return fmt::format(R"({{"title":"T{}","subtitle":"A\u00a0B","duration":1000}})", i);
         }));
     },
     [](std::string_view in) { benchmark::DoNotOptimize(import_spotify_embed(in)); }},
    {"spotify pasted links", "many lines", 1024 * 1024,
     [](size_t bytes) {
         return numbered(
             bytes, [](size_t i) { return fmt::format("https://open.spotify.com/track/{:022}", i); }, "", "",
             "\n");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(spotify_track_ids(in)); }},
    {"spotify pasted links", "one long line of markers", 1024 * 1024,
     [](size_t bytes) { return repeat_to(bytes, "track/"); },
     [](std::string_view in) { benchmark::DoNotOptimize(spotify_track_ids(in)); }},
    {"share code json", "many tiny records", 1024 * 1024,
     [](size_t bytes) {
         // Records are bare numbers of a few bytes each, so 1 MiB holds about 165,000 and the cost
         // per record outweighs the cost per byte.
         return numbered(
             bytes, [](size_t i) { return std::to_string(i); }, R"({"n":"L","t":[)", "]}");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(read_shared_json(in)); }},
    {"share link", "one long line", 1024 * 1024,
     [](size_t bytes) { return "https://share.vorna.app/u.html?" + repeat_to(bytes, "a=b&"); },
     [](std::string_view in) { benchmark::DoNotOptimize(share_link_page(in)); }},
    {"import link", "one long line", 1024 * 1024, [](size_t bytes) { return repeat_to(bytes, "x"); },
     [](std::string_view in) { benchmark::DoNotOptimize(import_link_kind(in)); }},
    {"itunes reply", "many tiny records", 1024 * 1024,
     [](size_t bytes) {
         // One artist throughout but a new track name per record, which keeps the records
         // distinct.
         return numbered(
             bytes, [](size_t i) { return fmt::format(R"({{"artistName":"A","trackName":"T{}"}})", i); },
             R"({"results":[)", "]}");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(parse_itunes_reply(in)); }},

    // YouTube Music's up-next queue.
    {"up-next reply", "many tiny renderers", 1024 * 1024,
     [](size_t bytes) {
         return numbered(
             bytes,
             [](size_t i) {
                 // A "v" and ten digits make 11 characters, the length of a YouTube video id, and
                 // no id occurs twice.
                 return fmt::format(R"({{"playlistPanelVideoRenderer":{{"videoId":"v{:010}"}}}})", i);
             },
             R"({"contents":[)", "]}");
     },
     [](std::string_view in) { benchmark::DoNotOptimize(read_up_next_reply(in)); }},
    {"up-next reply", "deep nesting of continuations", 1024 * 1024,
     [](size_t bytes) {
         // As deep as the reader allows, padded wide at the bottom to the size.
         std::string head, tail;
         // The depth is fixed while the padding grows. A reader that copied or rescanned the
         // subtree at each level would go through the padding about 60 times.
         for (int i = 0; i < 60; ++i) {
             head += R"({"nextRadioContinuationData":)";
             tail += "}";
         }
         // The innermost object closes itself, and `tail` supplies one brace for each level opened
         // in `head`. The token stands before the padding, at the very bottom.
         return head + R"({"continuation":"t","pad":")" + std::string(bytes, 'x') + R"("})" + tail;
     },
     [](std::string_view in) { benchmark::DoNotOptimize(read_up_next_reply(in)); }},

    // Search box suggestions.
    {"suggestions", "flat list", 1024 * 1024,
     [](size_t bytes) { return R"(["q",[)" + repeat_to(bytes, R"("s",)") + R"("s"]])"; },
     [](std::string_view in) { benchmark::DoNotOptimize(read_suggestions(in)); }},
    {"suggestions", "deep nesting", 256 * 1024,
     [](size_t bytes) { return std::string(bytes / 2, '[') + std::string(bytes / 2, ']'); },
     [](std::string_view in) { benchmark::DoNotOptimize(read_suggestions(in)); }},
});

} // namespace
