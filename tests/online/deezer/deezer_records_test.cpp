/*
 * Feeds small JSON bodies, and a few recorded-style fixture files, through the Deezer reply
 * readers and checks both what is read and the exact error text. Most cases go through
 * `parse_deezer_reply`, which gives a record or a user-facing message; the limit tests call
 * `read_deezer_body` to see the bare problem text and the error object apart. Table-driven tests
 * share `run_cases`, which turns a reply into "OK" or "ERR:" plus text. The limit tests build huge
 * bodies with `empty_records` and measure memory through allocator hooks whose counters are kept
 * per thread.
 */
#include "online/deezer/deezer_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "online/deezer/deezer_request.h"
#include "support/repeated.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

using namespace vorna;
using vorna::test::repeated;

namespace {

// The most heap the calling thread held at once while `fn` ran, above what it held before; -1 where
// the allocator can't tell (a build without AddressSanitizer).
thread_local bool heap_watched = false;
// Signed, because a watched run may free blocks that were allocated before the watch began, which
// takes the running total below zero.
thread_local int64_t heap_now = 0, heap_top = 0;
template <class F> int64_t peak_heap_growth(F&& fn) {
#if defined(__SANITIZE_ADDRESS__)
    // A static initializer, so the hooks go in once per process. A second installation would count
    // every allocation twice. They stay installed afterwards, and `heap_watched` decides whether
    // they do anything.
    static const bool hooked = [] {
        auto on_malloc = [](const volatile void*, size_t size) {
            if (heap_watched && (heap_now += static_cast<int64_t>(size)) > heap_top)
                heap_top = heap_now;
        };
        auto on_free = [](const volatile void* p) {
            if (heap_watched)
                heap_now -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
        };
        return __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    }();
    // The counters are cleared before the flag goes up, and the flag drops right after `fn`, so
    // only what `fn` allocates on this thread is counted. If the hooks could not be installed,
    // control falls through to the plain call below and `fn` still runs exactly once.
    if (hooked) {
        heap_now = heap_top = 0;
        heap_watched = true;
        fn();
        heap_watched = false;
        return heap_top;
    }
#endif
    fn();
    return -1;
}

// Builds `head`, then n times `{}` joined by commas, then `tail`. The default pieces give a list
// page: n = 2 yields `{"data":[{},{}]}`. Callers put extra records or keys in `head` and `tail`,
// and these count on top of n.
std::string empty_records(size_t n, std::string_view head = "{\"data\":[", std::string_view tail = "]}") {
    std::string body(head);
    body.reserve(head.size() + 3 * n + tail.size());
    for (size_t i = 0; i < n; ++i)
        body += i ? ",{}" : "{}";
    body += tail;
    return body;
}

// A file that can't be opened gives an empty string here, so a missing fixture shows up later as a
// failed parse, not as an error of its own.
std::string fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(VORNA_TEST_DIR) / "fixtures" / "deezer" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The reply's record, or "ERR:" and the text.
template <class T> std::string outcome(std::string_view body) {
    // The "ERR:" prefix keeps a failure from ever being equal to "OK", whatever its text says.
    auto r = parse_deezer_reply<T>(body);
    return r ? std::string("OK") : "ERR:" + r.error();
}

struct Case {
    const char* body;
    const char* want; // "OK" or a part of the error text
};

// "OK" must match the whole outcome, while another `want` only has to occur somewhere in it. That
// lets a case pin the position of an error or leave it out. The checks don't abort, so one bad row
// doesn't hide the rows after it.
template <class T> void run_cases(const char* what, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        std::string got = outcome<T>(c.body);
        if (std::string(c.want) == "OK")
            EXPECT_EQ(got, "OK") << what << ": " << c.body;
        else
            EXPECT_NE(got.find(c.want), std::string::npos) << what << ": " << c.body << " gave " << got;
    }
}

} // namespace

// Missing fields take defaults, but null is accepted only for optional ones such as `album` and
// `preview`. Keys are case-sensitive, so `ID` is an unknown key and its value is skipped. A
// repeated key is an error even if the first value was null. Columns count from 1 and point at the
// start of the offending token: in `{"id":"5"}` the value's opening quote is column 7. A record
// may also come as an array of its fields in order; nine elements fit a track, the tenth is
// refused.
TEST(DeezerRecords, TrackFieldRules) {
    run_cases<DzTrack>(
        "DzTrack",
        {
            {"{}", "OK"},
            {R"({"id":18446744073709551615})", "OK"},
            {R"({"id":"5"})", "invalid type: string \"5\", expected u64 at line 1 column 7"},
            {R"({"id":5.0})", "invalid type: floating point"},
            {R"({"id":-1})", "invalid"},
            {R"({"duration":4294967295})", "OK"},
            {R"({"duration":4294967296})", "Deezer sent something unexpected ("},
            {R"({"explicit_lyrics":1})", "expected a boolean"},
            {R"({"title":null})", "invalid type: null"},
            {R"({"artist":null})", "expected struct DzArtist"},
            {R"({"contributors":null})", "expected a sequence"},
            {R"({"contributors":[null]})", "expected struct DzArtist"},
            {R"({"album":null,"preview":null})", "OK"},
            {R"({"title":"a","title":"b"})", "duplicate field `title` at line 1 column 14"},
            {R"({"preview":null,"preview":"x"})", "duplicate field `preview`"},
            {R"({"ID":"x","Title":5,"other":{"a":[1,{"b":null}]}})", "OK"},
            {R"([5,"t"])", "OK"},
            {R"([1,"t",1,false,null,{},null,1,[],9])", "invalid length 10, expected struct DzTrack"},
            {R"("x")", "invalid type: string \"x\", expected struct DzTrack"},
            {R"({} x)", "trailing characters at line 1 column 4"},
            {"", "EOF while parsing a value"},
            {R"({"album":{"id":1,"id":2}})", "duplicate field `id`"},
        });
}

// The same rules for the other shapes, where they differ by field: `genre_id` is signed, so -1
// reads and one past the largest 64-bit signed value doesn't. An album's `artist` and `label` may
// be null, but its `tracks` may not.
TEST(DeezerRecords, ArtistAlbumAndListRules) {
    run_cases<DzArtist>("DzArtist", {
                                        {R"({"picture":"p","picture_xl":null})", "OK"},
                                        {R"([27,"n"])", "OK"},
                                        {R"([1,"n",null,null,null,1,1,1])", "invalid length 8"},
                                        {R"({"name":null})", "invalid type: null"},
                                    });
    run_cases<DzAlbum>("DzAlbum",
                       {
                           {R"({"genre_id":-1,"artist":null,"tracks":{}})", "OK"},
                           {R"({"tracks":null})", "expected struct List"},
                           {R"({"contributors":[{"name":"a"},"x"]})", "expected struct DzArtist"},
                           {R"({"label":null,"label":"x"})", "duplicate field `label`"},
                           {R"({"genre_id":9223372036854775808})", "Deezer sent something unexpected"},
                       });
    // Problems deep inside surface unchanged: the last row goes list, track, album, list, track
    // before it meets the repeated `id`, which is refused although both values are equal.
    run_cases<List<DzTrack>>(
        "List", {
                    {R"({"data":[],"total":0})", "OK"},
                    {"{}", "OK"},
                    {"[]", "OK"},
                    {R"({"data":null})", "expected a sequence"},
                    {R"({"data":[{},{},{"id":"3"}]})", "invalid type: string"},
                    {R"({"data":[{"album":{"tracks":{"data":[{"id":1,"id":1}]}}}]})", "duplicate field `id`"},
                });
}

TEST(DeezerRecords, DetailRecords) {
    run_cases<DzAlbumLabel>("DzAlbumLabel", {
                                                {R"({"genres":{}})", "OK"},
                                                {R"({"genres":null})", "expected struct DzGenres"},
                                                {R"({"genres":{"data":null}})", "expected a sequence"},
                                                {R"(["l",{"data":[{"name":"Pop"}]}])", "OK"},
                                                {"[null]", "OK"},
                                                {"[null,{},1]", "invalid length 3"},
                                            });
    // An integer is accepted where a float is expected, but a number in quotes isn't.
    run_cases<DzTrackCredits>("DzTrackCredits",
                              {
                                  {R"({"bpm":0,"album":{},"isrc":null})", "OK"},
                                  {R"({"bpm":"90"})", "expected f32"},
                                  {R"({"isrc":5})", "invalid type: integer"},
                                  {R"({"contributors":[{"name":null}]})", "invalid type: null"},
                                  {R"({"album":{"id":"1"}})", "invalid type: string"},
                              });
    // `podcasts` isn't a key of the chart, so its contents are skipped without being checked as
    // records.
    run_cases<DzChart>("DzChart", {
                                      {R"({"podcasts":{"data":[1]}})", "OK"},
                                      {R"({"albums":null})", "expected struct List"},
                                  });
    // Unlike the other records here, this one has no array form, and its `tracks` may be null.
    // With null there, reading goes on to the album's own keys, which is why the last `id` case
    // reports the string.
    run_cases<DzAlbumFull>(
        "DzAlbumFull",
        {
            {"{}", "OK"},
            {R"([12,"t"])", "expected struct DzAlbumFull"},
            {R"({"title":"a","title":"b"})", "duplicate field `title`"},
            {R"({"tracks":{},"tracks":{}})", "duplicate field `tracks`"},
            // The album's keys are read last: the problem of tracks is the one reported.
            {R"({"id":"x","tracks":5})", "expected struct List"},
            {R"({"id":"x","tracks":null})", "invalid type: string \"x\", expected u64 at line 1 column 7"},
            {R"({"deep":[[[{"a":[null,{}]}]]]})", "OK"},
        });

    auto credits = parse_deezer_reply<DzTrackCredits>(R"({"bpm":90,"release_date":"2001"})");
    ASSERT_TRUE(credits);
    EXPECT_EQ(credits->bpm, 90.0f);
    auto label = parse_deezer_reply<DzAlbumLabel>(R"(["l",{"data":[{"name":"Pop"}]}])");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->label, "l");
    ASSERT_EQ(label->genres.data.size(), 1u);
}

// Checks values, not only success, so a field read into the wrong place is caught.
TEST(DeezerRecords, RealShapedRepliesRead) {
    auto track = parse_deezer_reply<DzTrack>(fixture("track.json"));
    ASSERT_TRUE(track) << track.error();
    EXPECT_EQ(track->id, 3135556u);
    EXPECT_EQ(track->artist.name, "Daft Punk");
    EXPECT_EQ(track->preview->substr(0, 8), "https://");
    ASSERT_TRUE(track->album);
    EXPECT_EQ(track->album->cover_xl, "cx");
    EXPECT_EQ(track->contributors.size(), 1u);

    auto full = parse_deezer_reply<DzAlbumFull>(fixture("album_full.json"));
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->album.id, 302127u);
    EXPECT_EQ(full->album.nb_tracks, 2u);
    EXPECT_EQ(full->album.label, "Parlophone (France)");
    // In this combined record the songs land in `full->tracks`; the embedded album's own list
    // stays empty. Code that looks for songs in `album.tracks` would find none.
    EXPECT_TRUE(full->album.tracks.data.empty());
    ASSERT_TRUE(full->tracks);
    EXPECT_EQ(full->tracks->data.size(), 2u);
    // The same body read as a narrower record: keys it doesn't know are passed over.
    auto as_label = parse_deezer_reply<DzAlbumLabel>(fixture("album_full.json"));
    ASSERT_TRUE(as_label);
    EXPECT_EQ(as_label->genres.data.at(0).name, "Dance");

    auto chart = parse_deezer_reply<DzChart>(fixture("chart.json"));
    ASSERT_TRUE(chart) << chart.error();
    EXPECT_EQ(chart->playlists.data.at(0).user->name, "Deezer Charts");
    auto playlist = parse_deezer_reply<DzPlaylist>(fixture("playlist.json"));
    ASSERT_TRUE(playlist) << playlist.error();
    EXPECT_EQ(playlist->creator->name, "Deezer Charts");
    EXPECT_FALSE(playlist->user);
    EXPECT_TRUE(parse_deezer_reply<DzTrackCredits>(fixture("credits.json")));
    EXPECT_TRUE(parse_deezer_reply<DzArtist>(fixture("artist.json")));
    EXPECT_TRUE(parse_deezer_reply<List<DzTrack>>(fixture("search_track.json")));
}

// An error object makes the whole reply a failure, even next to a valid `data`. This reading is
// lenient: the code may be a number or a string, the message may be missing or null, and of two
// codes the first counts. Codes 4 and 800 have their own texts; others show the message. Malformed
// JSON still comes first, so trailing characters after an error object are reported as such.
TEST(DeezerRecords, ErrorObjects) {
    struct E {
        const char* body;
        const char* text;
    };
    const std::vector<E> cases = {
        {R"({"error":{"code":4,"message":"Quota"}})",
         "Deezer is busy right now. Wait a few seconds and try again."},
        {R"({"error":{"code":"4"}})", "Deezer is busy right now. Wait a few seconds and try again."},
        {R"({"error":{"type":"DataException","message":"no data","code":800}})", "Not found on Deezer."},
        {R"({"error":{"code":"800","message":null}})", "Not found on Deezer."},
        {R"({"error":{"code":300,"message":"Bad token"}})", "Deezer error: Bad token"},
        {R"({"error":{"message":"x"}})", "Deezer error: x"},
        {R"({"error":{}})", "Deezer error: "},
        {R"({"error":"Not Found"})", "Deezer error: Not Found"},
        {R"({"data":[],"error":{"code":4,"code":5}})",
         "Deezer is busy right now. Wait a few seconds and try again."},
        {R"([[800,"m"]])", "Not found on Deezer."},
        {R"({"error":{"code":4}} x)",
         "Deezer sent something unexpected (trailing characters at line 1 column 22)"},
    };
    for (const auto& c : cases) {
        auto r = parse_deezer_reply<List<DzTrack>>(c.body);
        ASSERT_FALSE(r) << c.body;
        EXPECT_EQ(r.error(), c.text) << c.body;
    }
    // The strict reading of the error object alone.
    EXPECT_TRUE(DzError::deserialize(R"({"error":{"code":4}})"));
    // What the lenient path accepts is refused here: a code in quotes fails, as do a fraction, an
    // extra array element and a missing error object.
    EXPECT_FALSE(DzError::deserialize(R"({"error":{"code":"4"}})"));
    EXPECT_FALSE(DzError::deserialize(R"({"error":{"code":4.5}})"));
    EXPECT_FALSE(DzError::deserialize(R"([[1,"a","b"]])"));
    EXPECT_FALSE(DzError::deserialize("[]"));
    // Array form twice over: the outer array's first element is the error object, and that one's
    // first element is the code.
    auto pos = DzError::deserialize(R"([[7]])");
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->error.code, 7);
}

TEST(DeezerRecords, DepthAndSizeBounds) {
    auto nest = [](int n) {
        return std::string(static_cast<size_t>(n), '[') + std::string(static_cast<size_t>(n), ']');
    };
    // 127 open containers read (as an unknown key's value inside the record: 1 + 126).
    EXPECT_EQ(outcome<DzTrack>("{\"x\":" + nest(126) + "}"), "OK");
    // One level more, 1 + 127 = 128 open containers, is over the limit.
    EXPECT_NE(outcome<DzTrack>("{\"x\":" + nest(127) + "}").find("recursion limit exceeded"),
              std::string::npos);
    // A page of empty elements stops at the record bound instead of filling memory.
    std::string many = "{\"data\":[";
    for (size_t i = 0; i < dz_max_records + 5; ++i)
        many += i ? ",{}" : "{}";
    many += "]}";
    EXPECT_NE(outcome<List<DzTrack>>(many).find("more than 200000 records in one reply"), std::string::npos);
    std::string fits = "{\"data\":[";
    for (size_t i = 0; i < 1000; ++i)
        fits += i ? ",{}" : "{}";
    fits += "]}";
    EXPECT_EQ(outcome<List<DzTrack>>(fits), "OK");
}

// A reply with too many records is refused before they are built: it costs about its own size, not
// hundreds of bytes per empty record. What is read and what is refused stays as it was.
TEST(DeezerRecords, TooManyRecordsAreRefusedBeforeTheyAreBuilt) {
    // The head `{"data":[` is nine bytes, so the first `{}` starts at column 10 and each later one
    // three columns on. With a limit of 200000, the record past it starts at column 600010.
    const size_t n = dz_max_records;
    // The refusal names the first record past the limit: column 10 + 3 * n for the n+1th "{}".
    const std::string past =
        fmt::format("more than {} records in one reply at line 1 column {}", n, 10 + 3 * n);
    struct Refused {
        const char* what;
        std::string body;
        std::string problem;
    };
    // n - 1 empty records plus the outer track make n, so the first contributor is the one too
    // many. A record is therefore counted when it opens, before those inside it. `rfind` gives a
    // zero-based index of the `[`; adding 2 gives the one-based column of the brace after it.
    const std::string nested = empty_records(n - 1, "{\"data\":[", R"(,{"contributors":[{},{}]}]})");
    const Refused refused[] = {
        {"one empty record too many", empty_records(n + 1), past},
        {"the last one nested", nested,
         fmt::format("more than {} records in one reply at line 1 column {}", n,
                     nested.rfind("[{},{}]") + 2)},
        {"a bad value before the limit still wins", empty_records(n + 1, R"({"data":[{"id":"x"},)"),
         R"(invalid type: string "x", expected u64 at line 1 column 16)"},
    };
    for (const auto& c : refused) {
        DzReading<List<DzTrack>> got;
        // The body already exists when the watch starts, so its own bytes aren't part of the peak.
        const int64_t peak = peak_heap_growth([&] { got = read_deezer_body<List<DzTrack>>(c.body); });
        EXPECT_FALSE(got.record) << c.what;
        EXPECT_EQ(got.problem, c.problem) << c.what;
        if (peak >= 0) {
            // For 200001 empty records the body is 600013 bytes, so the bound allows about six
            // bytes per record, too little to hold even one small object for each.
            EXPECT_LT(peak, static_cast<int64_t>(2 * c.body.size())) << c.what << ": " << peak << " bytes";
        }
    }
    // The album read whole: its songs fill the limit and the album itself passes it.
    DzReading<DzAlbumFull> album;
    const std::string album_body = empty_records(n, R"({"title":"a","tracks":{"data":[)", "]}}");
    const int64_t peak = peak_heap_growth([&] { album = read_deezer_body<DzAlbumFull>(album_body); });
    EXPECT_FALSE(album.record);
    EXPECT_EQ(album.problem, fmt::format("more than {} records in one reply", n));
    if (peak >= 0) {
        EXPECT_LT(peak, static_cast<int64_t>(2 * album_body.size())) << peak << " bytes";
    }
    // Deezer's error object still wins over a page too long to read.
    auto busy = read_deezer_body<List<DzTrack>>(empty_records(n + 1, R"({"error":{"code":4},"data":[)"));
    ASSERT_TRUE(busy.error);
    EXPECT_EQ(busy.error->code, 4);

    // At the limit the page reads, also with more arrays and objects than records; its empty records
    // carry nothing and are let go.
    for (const auto& body : {empty_records(n), empty_records(n, "{\"data\":[", R"(],"x":[[],{},[]]})")}) {
        // The `{}` under the unknown key `x` doesn't count as a record; if it did, the second body
        // would be over the limit.
        auto fits = read_deezer_body<List<DzTrack>>(body);
        ASSERT_TRUE(fits.record) << fits.problem;
        EXPECT_TRUE(fits.record->data.empty());
    }
    // One song fewer than above: n - 1 songs and the album make exactly n.
    auto songs =
        read_deezer_body<DzAlbumFull>(empty_records(n - 1, R"({"title":"a","tracks":{"data":[)", "]}}"));
    ASSERT_TRUE(songs.record) << songs.problem;
    EXPECT_EQ(songs.record->album.title, "a");
    ASSERT_TRUE(songs.record->tracks);
    EXPECT_TRUE(songs.record->tracks->data.empty());
}

// A record that carries nothing is let go before it is kept; the others are held whole, so a page
// of records of one field may hold one per 73 bytes past the first 64 KiB, else it is unreadable.
TEST(DeezerRecords, RecordsOfNothingAreLetGoAndTinyOnesAreBounded) {
    auto ids = [](const List<DzTrack>& list) {
        std::vector<uint64_t> out;
        for (const auto& t : list.data)
            out.push_back(t.id);
        return out;
    };
    // `{"x":0}` goes too, since an unknown key leaves nothing in the record. The rule also holds
    // inside kept records: of the two contributors only the one with an id remains.
    auto mixed = read_deezer_body<List<DzTrack>>(
        R"({"data":[{},{"id":1,"contributors":[{},{"id":3}]},{"x":0},{"id":2}]})");
    ASSERT_TRUE(mixed.record) << mixed.problem;
    EXPECT_EQ(ids(*mixed.record), (std::vector<uint64_t>{1, 2}));
    ASSERT_EQ(mixed.record->data[0].contributors.size(), 1u);
    EXPECT_EQ(mixed.record->data[0].contributors[0].id, 3u);

    // The charge per kept record is taken from the size of `DzTrack`, so the test follows when the
    // struct grows.
    const size_t stands_for = held_text_bytes_of(sizeof(DzTrack)) / 2, free = 64 * 1024;
    const std::string_view unit = R"({"id":1},)";
    const std::string head = R"({"data":[)";
    // Finds the first count whose charge exceeds the bytes read up to that record's closing brace
    // plus the free allowance. At 73 bytes a record and nine per unit, 1024 records cost 74752
    // against 74760 allowed and pass; 1025 cost 74825 against 74769, so `past` is 1025.
    size_t past = 1;
    while (past * stands_for <= head.size() + past * unit.size() - 1 + free)
        ++past;
    auto body = [&](size_t n) {
        std::string units = repeated(unit, n);
        units.pop_back();
        return head + units + "]}";
    };
    auto fits = read_deezer_body<List<DzTrack>>(body(past - 1));
    ASSERT_TRUE(fits.record) << fits.problem;
    EXPECT_EQ(fits.record->data.size(), past - 1);
    // The extra hundred records make the body longer, yet the refusal stays at record `past`: only
    // bytes read so far count, not the whole reply's size.
    auto refused = read_deezer_body<List<DzTrack>>(body(past + 100));
    EXPECT_FALSE(refused.record);
    // The column is that of the comma just after record `past`, for 1025 records 9 + 9 * 1025 =
    // 9234.
    EXPECT_EQ(refused.problem,
              fmt::format("{} at line 1 column {}", too_many_records_text, head.size() + past * unit.size()));
    EXPECT_EQ(parse_deezer_reply<List<DzTrack>>(body(past + 100)).error(),
              deezer_unexpected_text(refused.problem));
}
