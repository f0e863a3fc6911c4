// Matching imported songs: the accounts server's song search, the iTunes covers, and the walk over
// a list with its pauses, second tries and duplicates.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/perf.h"
#include "import_fake.h"
#include "online/imports/itunes.h"
#include "online/imports/song_search.h"

using namespace vorna;
using std::chrono::milliseconds;
using vorna::test::import_fixture;

// One bad part fails the whole reply. The two replies written out here each have a single defect,
// a negative duration and a repeated "tracks" key, while an empty list is a good answer with no
// songs in it.
TEST(SongSearchReply, ReadStrictly) {
    auto songs = parse_song_search_reply(import_fixture("accounts/song_search.json"));
    // These two stop the test on failure, because the lines below read through songs and index up
    // to its third entry.
    ASSERT_TRUE(songs) << songs.error();
    ASSERT_EQ(songs->size(), 3u);
    EXPECT_EQ((*songs)[1].artists, (std::vector<std::string>{"Nina", "Bo", "Cy"}));
    EXPECT_EQ((*songs)[1].popularity, 12.0); // an integer reads as that number
    EXPECT_EQ((*songs)[2],
              (AccountSong{"3", "Dance", "", "Y", 216, false, 50, {"Nina"}, "B"})); // by position
    EXPECT_FALSE(parse_song_search_reply(import_fixture("accounts/song_search_null_title.json")));
    EXPECT_FALSE(parse_song_search_reply(import_fixture("accounts/song_search_fraction.json")));
    EXPECT_FALSE(parse_song_search_reply(R"({"tracks":[{"duration":-1}]})"));
    EXPECT_FALSE(parse_song_search_reply(R"({"tracks":[],"tracks":[]})"));
    EXPECT_TRUE(parse_song_search_reply(import_fixture("accounts/song_search_empty.json"))->empty());
    EXPECT_TRUE(parse_song_search_reply(R"({"tracks":[]})")->empty());
    // The featuring part is cut from the title before it is joined to the artist with a space. The
    // "&" goes out as %26, or the server would take what follows it for a second query parameter.
    EXPECT_EQ(song_search_url("https://acc", "Nina & Bo", "Dance (feat. Cy)"),
              "https://acc/tidal/search?q=Nina%20%26%20Bo%20Dance");
}

// The rows pin the order of the rules: a song must be eligible, then closeness in length counts,
// then the explicit flag against the preference, then popularity, and on a full tie the earlier
// song stays. Length counts by bucket only: with 181 s wanted, 183 s beats the nearer 180 s in the
// first row because the preference speaks for it.
TEST(SongSearchChoice, BucketsPreferenceAndPopularity) {
    // Title and artist fit the wanted song in each hit, so a row is decided by the length, flag,
    // popularity and version it passes in.
    const auto hit = [](uint32_t d, bool e, double pop, std::string version = "") {
        return AccountSong{"", "Dance", std::move(version), "", d, e, pop, {"Nina"}, ""};
    };
    struct Case {
        std::string name;
        std::vector<AccountSong> songs;
        uint32_t duration;
        bool explicit_pref;
        // The index into songs of the expected pick, or nullopt when none may be picked.
        std::optional<size_t> chosen;
    } cases[] = {
        {"same bucket: the preference decides", {hit(180, false, 1), hit(183, true, 0)}, 181, true, 1},
        {"same bucket, other preference", {hit(180, false, 1), hit(183, true, 0)}, 181, false, 0},
        {"same bucket and flags: popularity", {hit(180, false, 1), hit(183, false, 2)}, 181, true, 1},
        {"equal popularity: the first stays", {hit(180, false, 2), hit(183, false, 2)}, 181, true, 0},
        {"other bucket wins whatever its flags", {hit(180, false, 0), hit(186, true, 99)}, 181, true, 0},
        {"length ignored below 60 s", {hit(10, false, 0), hit(500, true, 0)}, 59, true, 1},
        {"a version the title lacks", {hit(181, true, 99, "Live"), hit(100, false, 0)}, 181, true, 1},
        {"nothing eligible", {hit(181, true, 99, "Remix")}, 181, true, std::nullopt},
        {"popularity in total order", {hit(180, false, -0.0), hit(180, false, 0.0)}, 181, true, 1},
    };
    for (const Case& c : cases) {
        auto got = choose_account_song(c.songs, "Nina", "Dance", c.duration, c.explicit_pref);
        if (!c.chosen) {
            EXPECT_EQ(got, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, c.songs[*c.chosen]) << c.name;
    }
    // Artists all unlike the wanted names never win; no wanted names take any.
    std::vector<AccountSong> other{AccountSong{"", "Dance", "", "", 181, true, 99, {"Someone"}, ""}};
    EXPECT_EQ(choose_account_song(other, "Nina feat. Bo", "Dance", 181, true), std::nullopt);
    EXPECT_TRUE(choose_account_song(other, "", "Dance", 181, true));
    // A song that lists no artists counts as unlike the wanted name too, and is turned down
    // although its title and length fit exactly.
    other[0].artists.clear();
    EXPECT_EQ(choose_account_song(other, "Nina", "Dance", 181, true), std::nullopt);
}

TEST(ItunesCovers, ReplyAndFitting) {
    // The "é" goes out as its two UTF-8 bytes, %C3%A9, and the featuring part of the title is left
    // out as in the accounts search.
    EXPECT_EQ(itunes_search_url("Beyoncé", "Song (feat. X)"),
              "https://itunes.apple.com/search?term=Beyonc%C3%A9%20Song&entity=song&limit=8");
    auto items = parse_itunes_reply(import_fixture("itunes/fit.json"));
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(itunes_pick_cover(*items, "Beyoncé", "Song (feat. Someone)"),
              "https://is1.mzstatic.com/b/600x600bb/600x600bb.jpg");
    // With no artist given, the title decides alone and the pick is another item than Beyoncé's
    // above: the one under /a/, not the one under /b/.
    EXPECT_EQ(itunes_pick_cover(*items, "", "Song Remastered"), "https://is1.mzstatic.com/a/600x600bb.jpg");
    // Once the featuring part is cut nothing is left of this title, and an empty title fits no
    // item.
    EXPECT_EQ(itunes_pick_cover(*items, "Beyoncé", "(feat. Someone)"), std::nullopt);
    EXPECT_EQ(itunes_pick_cover(*parse_itunes_reply(import_fixture("itunes/untitled_first.json")), "Beyoncé",
                                "Song"),
              "https://z/600x600bb.jpg");
    EXPECT_EQ(
        itunes_pick_cover(*parse_itunes_reply(import_fixture("itunes/no_art_first.json")), "Beyonce", "Song"),
        std::nullopt);
    // Names are compared without their punctuation, so "AC/DC" fits "ACDC" and "Don't" fits
    // "Dont". The cover is the item's own link with 100x100bb turned into 600x600bb.
    std::vector<ItunesItem> keys{{"AC/DC", "Don't Stop", "https://k/100x100bb.jpg"}};
    EXPECT_EQ(itunes_pick_cover(keys, "ACDC", "Dont Stop"), "https://k/600x600bb.jpg");
    // Artist, title and size part all fit here. Only the scheme rules the link out, so a file on
    // this machine is not passed on as a cover.
    std::vector<ItunesItem> unsafe{{"A", "B", "file:///etc/100x100bb.jpg"}};
    EXPECT_EQ(itunes_pick_cover(unsafe, "A", "B"), std::nullopt);
    EXPECT_FALSE(parse_itunes_reply(import_fixture("itunes/null_name.json")));
    EXPECT_FALSE(parse_itunes_reply(import_fixture("itunes/html.html")));
    EXPECT_TRUE(parse_itunes_reply(import_fixture("itunes/empty.json"))->empty());
}

// Adds nothing to ImportFake but a suite name. gtest builds a new fixture object for each test.
struct ImportMatching : vorna::test::ImportFake {};

// Neither song is found in the catalogue, so both become tracks put together from the source, the
// accounts server and iTunes. The three pauses checked below are two tries for the first song and
// one for the second, which has no artist to swap with its title.
TEST_F(ImportMatching, UnmatchedSongsAgainstTheFake) {
    // The same reply answers both songs whatever the query, so the different covers below come
    // from the fitting alone.
    fake.on("itunes.apple.com", "/search", fakes::Reply::json(import_fixture("itunes/fit.json")));
    fake.on(vorna::test::import_accounts_host, "/tidal/search",
            fakes::Reply::json(import_fixture("accounts/song_search.json")));
    explicit_allowed = true;
    // The second song has a title and nothing else, which covers the handling of a missing artist,
    // cover and length.
    std::vector<ImportedSong> songs{
        {"Dance", "Nina feat. Bo", "https://sc/cover.jpg", std::nullopt, 181},
        {"Song", "", std::nullopt, std::nullopt, 0},
    };
    auto got = match_imported_songs(ImportLinkKind::SoundCloud, songs, progress, cancel, import_env());
    ASSERT_TRUE(got) << got.error();
    auto& [list, matched] = *got;
    // Counts catalogue finds only. Songs that were not found still stay in the list, as the next
    // check shows.
    EXPECT_EQ(matched, 0u);
    ASSERT_EQ(list.size(), 2u);
    const Track& a = list[0].first;
    // Built from the source, the artist and the title in lower case without spaces and
    // punctuation, and the position: "Nina feat. Bo" gives ninafeatbo, and the first song gets 0.
    EXPECT_EQ(a.id, "imp:soundcloud:ninafeatbo-dance-0");
    EXPECT_EQ(a.artist.name, "Nina");
    // The accounts server's length replaces the 181 s the source gave.
    EXPECT_EQ(a.duration, 215u);
    EXPECT_TRUE(a.explicit_);
    // Bo comes out of the source's artist text, Cy only from the server's reply.
    ASSERT_EQ(a.featured.size(), 2u);
    EXPECT_EQ(a.featured[0].name, "Bo");
    EXPECT_EQ(a.featured[1].name, "Cy");
    EXPECT_EQ(a.cover_big, "https://sc/cover.jpg"); // no fitting iTunes result: the source's cover
    const Track& b = list[1].first;
    // An empty artist leaves its part of the id empty. The name shown for it, "Unknown artist",
    // does not get into the id.
    EXPECT_EQ(b.id, "imp:soundcloud:-song-1");
    EXPECT_EQ(b.artist.name, "Unknown artist");
    EXPECT_EQ(b.cover_big, "https://is1.mzstatic.com/a/600x600bb.jpg");
    // The second try only for a song with an artist.
    EXPECT_EQ(recorded(),
              (std::vector<milliseconds>{milliseconds(220), milliseconds(220), milliseconds(220)}));
    auto itunes = to_host("itunes.apple.com");
    // One cover request for each song: the first song's second catalogue try does not bring a
    // second one.
    ASSERT_EQ(itunes.size(), 2u);
    EXPECT_EQ(itunes[0].target, "/search?term=Nina%20feat.%20Bo%20Dance&entity=song&limit=8");
    EXPECT_EQ(itunes[0].header("accept-language"), "en-US,en;q=0.9");
    auto accounts = to_host(vorna::test::import_accounts_host);
    std::vector<std::string> searches;
    // The path is compared without the query, and the target is kept with it, so the searches show
    // their terms.
    for (auto& r : accounts)
        if (r.path == "/tidal/search")
            searches.push_back(r.target);
    EXPECT_EQ(searches, (std::vector<std::string>{"/tidal/search?q=Nina%20feat.%20Bo%20Dance",
                                                  "/tidal/search?q=%20Song"}));
    // The || stops at an empty list before accounts[0] is read. One check thus says that requests
    // came and that the first carried no authorization header.
    EXPECT_FALSE(accounts.empty() || accounts[0].has_header("authorization"));
}

// An empty address means no accounts server. The matching must still succeed, just without a
// request to that host.
TEST_F(ImportMatching, NoSongSearchWithoutAnAccountsServer) {
    fakes::ScopedEnv off("VORNA_DEBUG_ACCOUNTS", "");
    std::vector<ImportedSong> songs{{"Dance", "Nina", std::nullopt, std::nullopt, 181}};
    ASSERT_TRUE(match_imported_songs(ImportLinkKind::Spotify, songs, progress, cancel, import_env()));
    EXPECT_TRUE(to_host(vorna::test::import_accounts_host).empty());
}

TEST_F(ImportMatching, CatalogueHitsDuplicatesAndCancel) {
    ImportEnv env = import_env();
    std::vector<std::pair<std::string, std::string>> asked;
    // Stands in for the catalogue and notes each question in asked. An artist called "Swapped" can
    // only come from a try with the two names exchanged, since the list below has it as a title.
    env.search_track = [&](const std::string& artist, const std::string& title,
                           uint32_t) -> Result<std::optional<Track>> {
        asked.emplace_back(artist, title);
        if (title == "Known" || artist == "Swapped") {
            Track t;
            t.id = "dz:1";
            return std::optional<Track>(t);
        }
        if (title == "Broken")
            return fail(std::string("network"));
        return std::optional<Track>();
    };
    // No song gets a cover from here, so this test needs no canned iTunes reply.
    env.cover_lookup = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
    std::vector<ImportedSong> songs{
        {"Known", "A", std::nullopt, "aaaaaaaaaaa", 0},
        {"Known", "A", std::nullopt, "aaaaaaaaaaa", 0}, // same catalogue song: dropped, not counted
        {"Other", "B", std::nullopt, "bbbbbbbbbbb", 0},
        {"Other", "B", std::nullopt, "bbbbbbbbbbb", 0},  // same video, not in the catalogue: one song
        {"Swapped", "C", std::nullopt, std::nullopt, 0}, // found with the two swapped
        {"Broken", "D", std::nullopt, std::nullopt, 0},  // an error is no match
        {"Same", "E", std::nullopt, std::nullopt, 0},
        {"Same", "E", std::nullopt, std::nullopt, 0}, // no video: the position keeps both
    };
    auto got = match_imported_songs(ImportLinkKind::YouTube, songs, progress, cancel, env);
    ASSERT_TRUE(got);
    auto& [list, matched] = *got;
    std::vector<std::string> ids;
    for (auto& [t, v] : list)
        ids.push_back(t.id);
    // The number at the end is the place in the source list, not in the result: Broken is the
    // third track here but was the sixth song, hence 5.
    EXPECT_EQ(ids, (std::vector<std::string>{"dz:1", "imp:youtube:bbbbbbbbbbb", "imp:youtube:d-broken-5",
                                             "imp:youtube:e-same-6", "imp:youtube:e-same-7"}));
    EXPECT_EQ(matched, 1u); // the swapped find has the id dz:1 already there
    EXPECT_EQ(list[0].second, "aaaaaaaaaaa");

    // Spotify songs get no second try.
    asked.clear();
    std::vector<ImportedSong> one{{"Other", "B", std::nullopt, std::nullopt, 0}};
    ASSERT_TRUE(match_imported_songs(ImportLinkKind::Spotify, one, progress, cancel, env));
    // The same song from YouTube would be asked for twice, the second time with artist and title
    // exchanged.
    EXPECT_EQ(asked.size(), 1u);

    // Raises the flag in the middle of the first song's search, to show that it is seen before the
    // next song. This run comes last because cancel stays set.
    env.search_track = [&](const std::string&, const std::string&, uint32_t) -> Result<std::optional<Track>> {
        cancel = true;
        return std::optional<Track>();
    };
    auto cancelled = match_imported_songs(ImportLinkKind::YouTube, songs, progress, cancel, env);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), import_cancelled_text);
    EXPECT_EQ(copy_progress(progress).done, 0u); // stopped before the second song
}

// The accounts server's artists join the unmatched song's featured artists once each, ASCII case
// aside, in the reply's order, however many it lists.
TEST_F(ImportMatching, AccountArtistsJoinOnceEach) {
    // Nina is the main artist, so neither spelling of her name may join the featured ones. "BO"
    // repeats the Bo of the source, whose spelling stays.
    std::string artists = R"("Nina","BO","nina")";
    std::vector<std::string> want = {"Bo"};
    for (int i = 0; i < 3000; ++i) {
        // The second name of each round repeats a guest already listed: round 9 adds "Guest 9" and
        // then "GUEST 2". So 6000 names leave 3000 guests.
        artists += fmt::format(R"(,"Guest {}","GUEST {}")", i, i % 7);
        want.push_back(fmt::format("Guest {}", i));
    }
    // "ÇA" folds to "Ça" and is dropped as a repeat, while "ça" differs in a letter that does not
    // fold and stays.
    artists += R"(,"Ça","ÇA","ça")"; // only ASCII letters fold
    want.insert(want.end(), {"Ça", "ça"});
    fake.on(vorna::test::import_accounts_host, "/tidal/search",
            fakes::Reply::json(R"({"tracks":[{"id":"1","title":"Dance","duration":200,"artists":[)" +
                               artists + "]}]}"));
    fake.on("itunes.apple.com", "/search", fakes::Reply::json(R"({"results":[]})"));
    std::vector<ImportedSong> songs{{"Dance", "Nina feat. Bo", std::nullopt, std::nullopt, 200}};
    auto got = match_imported_songs(ImportLinkKind::SoundCloud, songs, progress, cancel, import_env());
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->first.size(), 1u);
    std::vector<std::string> featured;
    for (const ArtistRef& f : got->first[0].first.featured)
        featured.push_back(f.name);
    EXPECT_EQ(featured, want);
}

// The search asks for eight results: a longer reply is still read whole, but only its first eight
// are candidates.
TEST(ItunesCovers, RepliesLongerThanAsked) {
    // Builds a reply of count results in which only the one at fit_at, counted from zero, fits
    // Band and Song. The tail goes in behind the last result and must bring its own comma.
    auto reply = [](int fit_at, int count, std::string_view tail) {
        std::string body = R"({"results":[)";
        for (int i = 0; i < count; ++i) {
            body += i ? "," : "";
            body +=
                i == fit_at
                    ? R"({"artistName":"Band","trackName":"Song","artworkUrl100":"https://a/100x100bb.jpg"})"
                    : R"({"artistName":"Other","trackName":"Else"})";
        }
        return body + std::string(tail) + "]}";
    };
    struct Case {
        std::string name;
        std::string body;
        // False when the whole reply must be refused. The last row's bad result is number 5001,
        // far behind the eight candidates, and still makes the reply unreadable.
        bool readable;
        std::optional<std::string> cover;
    } cases[] = {
        {"the fit eighth", reply(7, 5000, ""), true, "https://a/600x600bb.jpg"},
        {"the fit ninth", reply(8, 5000, ""), true, std::nullopt},
        {"a bad result far past the eighth", reply(0, 5000, R"(,{"artistName":null})"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        auto items = parse_itunes_reply(c.body);
        ASSERT_EQ(items.has_value(), c.readable) << c.name;
        // A refused reply has no items to look at, and the check above has already covered it.
        if (items) {
            EXPECT_EQ(items->size(), 8u) << c.name;
            EXPECT_EQ(itunes_pick_cover(*items, "Band", "Song"), c.cover) << c.name;
        }
    }
}
