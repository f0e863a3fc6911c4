// The catalogue's playlist, album, mix and artist pages: their texts as tables, and the pages drawn by
// the router from the program's own loaders against the fake api.deezer.com, with clicks.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/tr.h"
#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_pages.h"
#include "online/deezer/deezer_request.h"
#include "router_harness.h"
#include "support/fake_catalogue.h"
#include "ui/pages/artist.h"
#include "ui/pages/catalogue_lists.h"
#include "ui/pages/song_page.h"

namespace vorna {
namespace {

using namespace pages;

// ---- texts ----

TEST(CatalogueTexts, KindsAndYears) {
    // The match is exact in letter case, so "single" gives Single while "Single" falls through to
    // Album, as an empty or unknown type does.
    struct Row {
        const char* type;
        const char* word;
    } kinds[] = {{"single", "Single"}, {"compile", "Compilation"}, {"ep", "EP"}, {"album", "Album"},
                 {"Single", "Album"},  {"EP", "Album"},             {"", "Album"}};
    for (const Row& r : kinds)
        EXPECT_EQ(album_kind_word(r.type), r.word) << r.type;

    struct Year {
        std::optional<std::string> date;
        // The two readings differ once a character takes more than one byte. In "abéz-1" the é
        // takes two, so four bytes end after é while four characters reach z.
        std::optional<std::string> bytes, chars;
    } years[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"2001-03-07", "2001", "2001"},
        {"2001", "2001", "2001"},
        {"0000-00-00", std::nullopt, std::nullopt},
        {"200", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        // A character cut by the fourth byte: no year by bytes; by characters the first four.
        {"ab\xc3\xa9z-1", "ab\xc3\xa9", "ab\xc3\xa9z"},
        {"abc\xc3\xa9", std::nullopt, "abc\xc3\xa9"},
    };
    for (const Year& y : years) {
        EXPECT_EQ(album_year(y.date), y.bytes) << y.date.value_or("none");
        EXPECT_EQ(date_year(y.date), y.chars) << y.date.value_or("none");
    }
}

// Sets the id and length only. Several checks below depend on the artist, album and cover staying
// empty.
Track timed(std::string id, uint32_t seconds) {
    Track t;
    t.id = std::move(id);
    t.duration = seconds;
    return t;
}

TEST(CatalogueTexts, PlaylistAndAlbumDetails) {
    PlaylistInfo p;
    p.creator = "Deezer Charts";
    const std::vector<Track> one = {timed("dz:1", 185)};
    // 185 seconds show as 3 min, and a single song takes the singular. With no creator the
    // separator goes too, so the next text starts at the count.
    EXPECT_EQ(playlist_detail(p, one), "Deezer Charts · 1 song · 3 min");
    p.creator.clear();
    EXPECT_EQ(playlist_detail(p, {}), "0 songs · 0 min");

    AlbumInfo a;
    a.artist = {"27", "Daft Punk", {}};
    a.release_date = "2001-03-07";
    const std::vector<Track> two = {timed("dz:1", 3600), timed("dz:2", 120)};
    // With true the artist's name is left out but the separator after it stays in front, ready to
    // follow a name drawn separately. The 3600 and 120 seconds add up to 1 hr 2 min.
    EXPECT_EQ(album_detail(a, two, true), " · 2001 · 2 songs, 1 hr 2 min");
    EXPECT_EQ(album_detail(a, two, false), "Daft Punk · 2001 · 2 songs, 1 hr 2 min");
    a.artist.name = "";
    EXPECT_EQ(album_detail(a, two, false), "2001 · 2 songs, 1 hr 2 min");
    a.release_date = "0000-00-00";
    EXPECT_EQ(album_detail(a, two, false), "2 songs, 1 hr 2 min");

    EXPECT_EQ(album_label_line(a), std::nullopt);
    a.label = "";
    EXPECT_EQ(album_label_line(a), std::nullopt);
    a.label = "Parlophone";
    a.release_date.reset();
    // Without a release date the separator still stands before the label, whereas a missing or
    // empty label removes the whole line.
    EXPECT_EQ(album_label_line(a), "  ·  Parlophone");
    a.release_date = "2001-03-07";
    EXPECT_EQ(album_label_line(a), "2001-03-07  ·  Parlophone");
}

// Makes the visit record by which mix_header ranks an artist; the count is what the next test
// changes to move one up.
Visit played(std::string id, std::string name, uint32_t count, uint64_t last) {
    Visit v;
    v.place = Place::artist(std::move(id));
    v.title = std::move(name);
    v.count = count;
    v.last = last;
    return v;
}

TEST(CatalogueTexts, AMixIsAnOrbitAmongTheSixMostPlayedArtists) {
    const uint64_t now = 1'800'000'000;
    std::vector<Visit> artists;
    // Six artists with counts from 50 down to 45 put Daft Punk, with 3, in seventh place. Every
    // visit has the same last time, so only the counts can tell them apart.
    for (int i = 0; i < 6; ++i)
        artists.push_back(played(std::to_string(100 + i), "Band " + std::to_string(i), 50 - i, now));
    artists.push_back(played("27", "Daft Punk", 3, now));
    artists.back().image = "https://pics/27.jpg";
    // The song's artist has the id of the mix but another name and picture, which shows that the
    // header takes both from the visit when there is one and from the song otherwise.
    Track by_them = timed("dz:5", 100);
    by_them.artist = {"27", "Someone Else", std::string("https://pics/other.jpg")};

    MixHeader seventh = mix_header("27", artists, {by_them, by_them}, now);
    EXPECT_FALSE(seventh.orbit);
    EXPECT_EQ(seventh.kind, "Radio");
    EXPECT_EQ(seventh.title, "Daft Punk Radio");
    EXPECT_EQ(seventh.name, "Daft Punk") << "the visit's name before the song's";
    EXPECT_EQ(seventh.image, "https://pics/27.jpg");
    EXPECT_EQ(seventh.detail, "Daft Punk and similar artists · 2 songs");

    // 500 beats the other six counts, so the same id changes from Radio to Orbit although nothing
    // else about the artist did.
    artists.back().count = 500;
    MixHeader now_orbit = mix_header("27", artists, {by_them}, now);
    EXPECT_TRUE(now_orbit.orbit);
    EXPECT_EQ(now_orbit.title, "Daft Punk Orbit");
    EXPECT_EQ(now_orbit.detail, "Daft Punk and similar artists · 1 song");

    // Known only from its songs; then from nothing at all.
    MixHeader from_song = mix_header("27", {}, {by_them}, now);
    EXPECT_EQ(from_song.name, "Someone Else");
    EXPECT_EQ(from_song.image, "https://pics/other.jpg");
    MixHeader unknown = mix_header("27", {}, {}, now);
    // With no visit and no song the name is empty, and the title keeps the space that would have
    // followed it.
    EXPECT_EQ(unknown.title, " Radio");
    EXPECT_EQ(unknown.image, std::nullopt);

    // The language is shared by the whole process, so it is set back to 0 below; later tests
    // expect English. A failed EXPECT does not leave the function, so that reset still runs.
    ui_language.store(1);
    EXPECT_EQ(mix_header("27", artists, {by_them}, now).title, "Órbita de Daft Punk")
        << mix_header("27", artists, {by_them}, now).title;
    ui_language.store(0);
}

TEST(CatalogueTexts, ArtistPageLines) {
    PageData::Artist a;
    a.artist.name = "Daft Punk";
    a.artist.fans = 4'300'000;
    a.artist.albums = 37;
    EXPECT_EQ(artist_hero_detail(a.artist), "4.3M fans · 37 releases");
    EXPECT_EQ(artist_radio_description(a), "Daft Punk and similar artists");
    a.related.push_back(ArtistInfo{"1", "Justice"});
    EXPECT_EQ(artist_radio_description(a), "Daft Punk, Justice and more");
    for (const char* n : {"Air", "Cassius", "Modjo"})
        a.related.push_back(ArtistInfo{"2", n});
    // Three related names at most are listed. Modjo is the fourth and is covered by "and more".
    EXPECT_EQ(artist_radio_description(a), "Daft Punk, Justice, Air, Cassius and more");

    AlbumInfo r;
    // The number of tracks is still unset and the year is 0000, so both drop out and the kind
    // stands alone.
    r.record_type = "compile";
    r.release_date = "0000-01-01";
    EXPECT_EQ(latest_release_details(r), "Compilation");
    r.record_type = "single";
    r.release_date = "2024-05-01";
    r.nb_tracks = 1;
    EXPECT_EQ(latest_release_details(r), "Single · 2024 · 1 song");
    r.record_type = "LP";
    r.nb_tracks = 12;
    EXPECT_EQ(latest_release_details(r), "Album · 2024 · 12 songs");
}

TEST(CatalogueTexts, SongFacts) {
    // Minutes are not turned into hours: 4503 seconds are 75 times 60 plus 3. A length of 0 counts
    // as unknown and gives no text, not "0:00".
    EXPECT_EQ(song_length_text(4503), "75:03");
    EXPECT_EQ(song_length_text(60), "1:00");
    EXPECT_EQ(song_length_text(9), "0:09");
    EXPECT_EQ(song_length_text(0), std::nullopt);

    std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> views;
    Track bare = timed("yt:abc", 0);
    EXPECT_EQ(song_fact_line(bare, nullptr, views), "") << "only the artist links show";

    Track song = timed("dz:42", 320);
    song.album = AlbumRef{"9", "Reference title"};
    SongAlbum album;
    album.first.title = "North";
    album.first.release_date = "2001-05-01";
    // The line shows the first number of the pair, with thousands separated.
    views["dz:42"] = {1234567, 0};
    // The loaded album's title goes before the song's own reference to it, and only the loaded
    // album supplies a year. The line opens with a separator because the artist links stand before
    // it.
    EXPECT_EQ(song_fact_line(song, &album, views), " · North · 2001 · 5:20 · 1,234,567 views");
    album.first.release_date = "0000-00-00";
    views.clear();
    EXPECT_EQ(song_fact_line(song, &album, views), " · North · 5:20");
    EXPECT_EQ(song_fact_line(song, nullptr, views), " · Reference title · 5:20") << "no year without album data";
    Track preview = timed("dz:43", 30); // a catalogue preview without a known full length
    EXPECT_EQ(song_fact_line(preview, nullptr, views), "");

    EXPECT_EQ(song_album_kind_line(album.first), "Album");
    album.first.record_type = "ep";
    album.first.release_date = "2019";
    EXPECT_EQ(song_album_kind_line(album.first), "EP · 2019");

    // Play queues the album from the song, or the song alone.
    for (int i = 0; i < 9; ++i)
        album.second.push_back(timed("dz:" + std::to_string(100 + i), 100));
    // Puts the song among the album's nine, so playing starts at index 6 with the whole album
    // queued. Without album data the song is a list of one and starts at 0.
    album.second[6] = song;
    auto [list, at] = song_play_list(song, &album);
    EXPECT_EQ(list.size(), 9u);
    EXPECT_EQ(at, 6u);
    auto [alone, zero] = song_play_list(song, nullptr);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].id, "dz:42");
    EXPECT_EQ(zero, 0u);

    std::vector<Track> top = {song};
    // The song itself is left out of the popular tracks, so a list holding nothing else becomes
    // empty.
    EXPECT_TRUE(song_popular_tracks(song, top).empty());
    for (int i = 0; i < 6; ++i)
        top.push_back(timed("dz:" + std::to_string(200 + i), 100));
    const auto popular = song_popular_tracks(song, top);
    // Seven tracks less the song itself leave six, and five are kept in their order, so dz:205 is
    // the one cut off.
    ASSERT_EQ(popular.size(), 5u);
    EXPECT_EQ(popular.front().id, "dz:200");
    EXPECT_EQ(popular.back().id, "dz:204");
}

// ---- the pages from the fake catalogue ----

const std::string deezer = "api.deezer.com";
const std::string accounts = "accounts.example.test";

class CataloguePages : public test::RouterHarness {
protected:
    // The environment and the catalogue below are both built with this server, so it has to be
    // declared before them.
    fakes::FakeServer fake{{deezer, accounts}};
    fakes::ScopedNetEnv net{fake};
    test::FakeCatalogue catalogue{env, fake, accounts};

    CataloguePages() {
        on("/album/302127", test::deezer_fixture("album_full.json"));
        on("/artist/27", test::deezer_fixture("artist.json"));
        on("/artist/27/top", test::deezer_fixture("artist_27_top.json"));
        on("/artist/27/albums", test::deezer_fixture("artist_27_albums.json"));
        on("/artist/27/related", test::deezer_fixture("artist_27_related.json"));
        on("/artist/27/radio", test::deezer_fixture("artist_27_radio.json"));
        on("/playlist/908622995", test::deezer_fixture("playlist_paged.json"));
        // The playlist's songs come in two parts. A request with index 100 gets the second file,
        // and one with another index or none gets the first.
        fake.on(deezer, "/playlist/908622995/tracks", [](const fakes::RecordedRequest& r) {
            return fakes::Reply::json(test::deezer_fixture(r.query("index") == "100"
                                                               ? "playlist_paged_tracks_100.json"
                                                               : "playlist_paged_tracks_0.json"));
        });
        // The real loaders, as the program has them.
        loaders = default_page_loaders();
    }
    // Covers replies with a JSON body from the catalogue's host. A test that needs a failing
    // status or a body that isn't JSON calls fake.on itself.
    void on(const std::string& path, std::string body) { fake.on(deezer, path, fakes::Reply::json(std::move(body))); }

    // Tall enough that every section of a page is on screen.
    void start_tall() {
        // The App is built from these options further down, so the loaders must be in place first.
        options.page_loaders = loaders;
        // Destroys the earlier window together with its App before a second one is built on the
        // same store.
        runner.reset();
        gui::HeadlessOptions window;
        window.window.height = 3200;
        runner = std::make_unique<gui::HeadlessRunner>(
            window,
            [this](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                // A plain pointer kept for the tests. The hooks own the App once it is moved into
                // them, so the pointer is good only as long as this runner lives.
                app = made.get();
                // The shapes have to be recorded from the start, because drew_starting searches
                // that record for the texts on screen.
                ctx.shapes().enable(true);
                return std::make_unique<test::RouterHooks>(std::move(made));
            },
            store.get());
        frame();
    }
    // Runs every held page job, then draws twice.
    void run_jobs() {
        // Asks for the list again after each job, so a job queued while another one finishes runs
        // here too. Jobs started by the two frames below stay held until the next call.
        while (!jobs.empty())
            finish();
        frame();
        frame();
    }
    // For lines whose end a test doesn't want to fix, such as the total length after the number of
    // songs.
    bool drew_starting(const std::string& text) {
        for (const auto& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.text.starts_with(text))
                return true;
        return false;
    }
};

TEST_F(CataloguePages, APagedPlaylistShowsAllItsSongsAndIsSavedWithItsCount) {
    start_tall();
    app->navigate(Page::playlist("908622995"), ctx());
    frame();
    // The loader's job is still held in jobs, so this frame shows the page before its data,
    // whatever the speed of the machine.
    EXPECT_FALSE(drew("Night Drive")) << "still loading";
    run_jobs();
    EXPECT_TRUE(drew("Night Drive"));
    EXPECT_TRUE(drew("PLAYLIST")) << "the hero's kind line";
    EXPECT_TRUE(drew_starting("Midnight & Co · 150 songs · ")) << "the creator's name is shown as it is";
    // 150 songs take two requests, one for each part of the list, and the page must join them
    // before it shows the count.
    EXPECT_EQ(fake.requests_to("/playlist/908622995/tracks").size(), 2u);
    const auto* data = app->current_page_entry()->data()->get<PageData::Playlist>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->tracks.size(), 150u);

    ASSERT_FALSE(app->saved.visits.empty());
    EXPECT_EQ(app->saved.visits.front().place, Place::playlist("908622995"));
    EXPECT_EQ(app->saved.visits.front().subtitle, "Playlist · Midnight & Co");
    // Taken after the page's visit was recorded, so that the next frame could only add a repeated
    // one.
    const size_t visits = app->saved.visits.size();
    frame();
    EXPECT_EQ(app->saved.visits.size(), visits) << "a page shown for many frames is one visit";

    ASSERT_TRUE(click("Save to your library"));
    ASSERT_EQ(app->saved.liked_playlists.size(), 1u);
    EXPECT_EQ(app->saved.liked_playlists[0].title, "Night Drive");
    // The saved count is that of the whole playlist, not of the first part that was fetched.
    EXPECT_EQ(app->saved.liked_playlists[0].nb_tracks, 150u);
    ASSERT_TRUE(app->toast_slot);
    EXPECT_EQ(app->toast_slot->text, "Saved to Liked Playlists");
}

TEST_F(CataloguePages, AnAlbumLinksItsArtistShowsItsLabelAndPlaysFromACardsPlay) {
    start_tall();
    // The wish to play is given before there is any song, so the App has to keep it until the job
    // has delivered the album and then start with the first song.
    app->open_and_play(Page::album("302127"), ctx());
    frame();
    EXPECT_FALSE(app->now_playing) << "nothing to play before the songs arrive";
    run_jobs();
    EXPECT_TRUE(drew("Discovery"));
    EXPECT_TRUE(drew("ALBUM"));
    EXPECT_TRUE(drew("2001-03-07  ·  Parlophone (France)"));
    ASSERT_TRUE(app->now_playing);
    ASSERT_EQ(app->queue.size(), 2u);
    EXPECT_EQ(app->now_playing->id, app->queue[0].id);
    EXPECT_EQ(app->saved.visits.front().subtitle, "Album · Daft Punk");

    // The hero's artist link (the pill in the header row has the same label and goes to the same page).
    ASSERT_TRUE(click("Daft Punk"));
    EXPECT_EQ(app->page, Page::artist("27"));
}

TEST_F(CataloguePages, TheArtistPageFollowsOpensItsRadioAndHidesNamesakesUntilShown) {
    start_tall();
    app->navigate(Page::artist("27"), ctx());
    run_jobs();
    ASSERT_TRUE(drew("Daft Punk"));
    EXPECT_TRUE(drew("4.3M fans · 37 releases"));
    EXPECT_TRUE(drew("Latest release"));
    EXPECT_TRUE(drew("Homework Live")) << "the newest release, on the card and in the discography";
    EXPECT_TRUE(drew("Popular"));
    EXPECT_TRUE(drew("One More Time"));
    EXPECT_TRUE(drew("Daft Punk Radio"));
    EXPECT_TRUE(drew("Daft Punk, Justice, Cassius, Air and more"));
    EXPECT_TRUE(drew("Songs like Daft Punk"));
    EXPECT_TRUE(drew("Like it 9"));
    EXPECT_FALSE(drew("Like it 10")) << "ten similar songs at most";
    EXPECT_TRUE(drew("Listeners of Daft Punk also listen to"));
    EXPECT_TRUE(drew("Other artists named Daft Punk"));
    EXPECT_TRUE(drew("Deezer lists these under the same name, but they're probably different artists."));
    EXPECT_FALSE(drew("Punk Garage Demo")) << "namesakes stay hidden while closed";
    EXPECT_EQ(app->saved.visits.front().place, Place::artist("27"));
    EXPECT_TRUE(app->saved.visits.front().round);

    ASSERT_TRUE(click("Show"));
    // The click flips the section open; the extra frame gives the page a chance to draw the names
    // before they are looked for.
    frame();
    EXPECT_TRUE(drew("Punk Garage Demo"));
    EXPECT_TRUE(drew("Hide"));

    ASSERT_TRUE(click("Follow"));
    ASSERT_EQ(app->saved.followed_artists.size(), 1u);
    EXPECT_EQ(app->saved.followed_artists[0].id, "27");
    ASSERT_TRUE(app->toast_slot);
    EXPECT_EQ(app->toast_slot->text, "Following Daft Punk");
    frame();
    EXPECT_TRUE(drew("Following"));

    // The radio picture opens the mix without playing; "Start radio" plays it once its songs arrive.
    ASSERT_TRUE(click("Daft Punk Radio"));
    // Opening through the picture must not leave a wish to play behind, which is why nothing may
    // be playing even after the songs have arrived.
    EXPECT_EQ(app->page, Page::mix("27"));
    run_jobs();
    EXPECT_FALSE(app->now_playing);
    EXPECT_TRUE(drew("RADIO"));
    EXPECT_TRUE(drew("Daft Punk Radio"));
    // The mix loaded just above stays cached while the artist page is shown again, so the button
    // can play without a job being run.
    app->go_back(ctx());
    frame();
    ASSERT_TRUE(click("Start radio"));
    EXPECT_EQ(app->page, Page::mix("27"));
    frame();
    ASSERT_TRUE(app->now_playing) << "the mix was cached: it plays at once";
    const auto* mix = app->current_page_entry()->data()->get<PageData::Songs>();
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(app->now_playing->id, mix->tracks.front().id);
}

TEST_F(CataloguePages, AnArtistOpenedByNameLooksTheNameUpAndMovesToTheId) {
    // The lookup finds exactly one artist of that name, whose id 27 has its replies registered in
    // the constructor.
    on("/search/artist", R"({"data":[{"id":27,"name":"Daft Punk","nb_fan":4300000,"type":"artist"}],"total":1})");
    start_tall();
    app->page = Page::artist("Daft Punk"); // as an old visit or the history hands it over
    frame();
    run_jobs();
    // Two rounds are needed: the first looks the name up and moves the page to the id, and the
    // frames after it start the load for that id, which the second one runs.
    run_jobs();
    EXPECT_EQ(app->page, Page::artist("27"));
    EXPECT_TRUE(drew("4.3M fans · 37 releases"));
    // The name may travel in the query of the search but not in a path, where it would be taken
    // for an id.
    for (const auto& r : fake.requests())
        EXPECT_EQ(r.path.find("Daft"), std::string::npos) << r.target;
    EXPECT_FALSE(fake.requests_to("/search/artist").empty());
}

TEST_F(CataloguePages, FailedRepliesShowTheErrorAndTryAgainAsksOnce) {
    // Three ways to fail follow: an error status, an error described in a JSON body, and a body
    // that isn't JSON. Each has to end in the same error state.
    fake.on(deezer, "/album/5", fakes::Reply::json("{}", 500));
    on("/playlist/6", test::deezer_fixture("error_800.json"));
    fake.on(deezer, "/artist/7", fakes::Reply::text("<html>busy</html>"));
    start_tall();
    for (const Page& p : {Page::album("5"), Page::playlist("6"), Page::artist("7")}) {
        app->navigate(p, ctx());
        run_jobs();
        EXPECT_TRUE(drew("Something went wrong")) << page_debug_text(p);
        ASSERT_NE(app->current_page_entry(), nullptr);
        ASSERT_TRUE(app->current_page_entry()->failed());
        // Besides the general heading, the page shows the text stored in its own cache entry.
        EXPECT_TRUE(drew(*app->current_page_entry()->error()));
    }
    // Only the difference is checked, because the first load has already asked for this path.
    const size_t before = fake.requests_to("/artist/7").size();
    ASSERT_TRUE(click("Try again"));
    // Checked before the job runs: one click holds one job, so a second load of the same page
    // would be noticed here.
    EXPECT_EQ(jobs.size(), 1u);
    run_jobs();
    EXPECT_EQ(fake.requests_to("/artist/7").size(), before + 1) << "one new request";
}

TEST_F(CataloguePages, EmptyPagesLeaveTheirPartsOut) {
    on("/artist/9", R"({"id":9,"name":"Quiet","nb_fan":0,"nb_album":0})");
    // Four valid but empty lists, which is not a failure: headings without content disappear, the
    // popular part shows a sentence instead, and the radio card stays.
    on("/artist/9/top", test::deezer_fixture("empty_list.json"));
    on("/artist/9/albums", test::deezer_fixture("empty_list.json"));
    on("/artist/9/related", test::deezer_fixture("empty_list.json"));
    on("/artist/9/radio", test::deezer_fixture("empty_list.json"));
    start_tall();
    app->navigate(Page::artist("9"), ctx());
    run_jobs();
    EXPECT_TRUE(drew("Quiet"));
    EXPECT_TRUE(drew("No popular songs listed for this artist."));
    EXPECT_TRUE(drew("Artist radio"));
    EXPECT_TRUE(drew("Quiet and similar artists"));
    for (const char* absent : {"Latest release", "Discography", "Songs like Quiet", "Listeners of Quiet also listen to",
                               "Other artists named Quiet"})
        EXPECT_FALSE(drew(absent)) << absent;
}

TEST_F(CataloguePages, ASongPageShowsItsCreditsAndPlaysLikesAndDownloads) {
    on("/track/3135556", test::deezer_fixture("track.json"));
    start_tall();
    app->navigate(Page::song("dz:3135556"), ctx());
    frame();
    run_jobs();
    EXPECT_TRUE(drew("Harder, Better, Faster, Stronger"));
    EXPECT_TRUE(drew("SONG"));
    EXPECT_TRUE(drew("Credits"));
    EXPECT_TRUE(drew("Main artist"));
    EXPECT_TRUE(drew("Popular tracks by Daft Punk"));
    EXPECT_TRUE(drew("One More Time"));
    // Looked up by its label as a widget, not as drawn text, since the click at the end of the
    // test needs the link itself.
    ASSERT_NE(widget("Artist: Daft Punk"), nullptr);

    ASSERT_TRUE(click("Play"));
    ASSERT_TRUE(app->now_playing);
    EXPECT_EQ(app->now_playing->id, "dz:3135556");
    ASSERT_TRUE(click("Like"));
    EXPECT_TRUE(app->liked_ids.contains("dz:3135556"));
    ASSERT_TRUE(click("Download"));
    ASSERT_FALSE(app->download_queue.empty());
    // Checks only that the song was put in the download queue; nothing here waits for a file.
    EXPECT_EQ(app->download_queue.front().id, "dz:3135556");

    ASSERT_TRUE(click("Artist: Daft Punk"));
    EXPECT_EQ(app->page, Page::artist("27"));
}

TEST_F(CataloguePages, SongsOutsideTheCatalogueComeFromTheOpenedSongs) {
    start_tall();
    // Starts from an empty list so that the later checks for no jobs speak of the song pages
    // alone.
    jobs.clear(); // the home page's own load at start
    Track local = test::song("local:/music/a.mp3", "Field recording");
    // Songs that can't be fetched by number are found in this map by id, so it has to be filled
    // before the page opens. The id yt:gone is left out of it and gives "Song not found".
    app->song_page_tracks[local.id] = local;
    app->navigate(Page::song(local.id), ctx());
    frame();
    EXPECT_TRUE(drew("Field recording"));
    EXPECT_EQ(widget("Download"), nullptr) << "files of this computer have no download button";
    EXPECT_TRUE(jobs.empty());

    app->navigate(Page::song("yt:gone"), ctx());
    frame();
    EXPECT_TRUE(drew("Song not found"));
    // The id starts like a catalogue song's, but the letter leaves it without a cache key. No load
    // starts, so there is no failure to show either.
    app->navigate(Page::song("dz:12a"), ctx());
    frame();
    EXPECT_FALSE(drew("Something went wrong"));
    EXPECT_TRUE(jobs.empty()) << "no key, nothing loaded";
}

} // namespace
} // namespace vorna
