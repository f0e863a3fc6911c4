// The Spotify, SoundCloud and YouTube sources: their pure readers over canned pages, and the
// requests they make of the fake.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "fakes/fake_ytdlp.h"
#include "import_fake.h"
#include "online/imports/import_soundcloud.h"
#include "online/imports/import_spotify.h"
#include "online/imports/import_youtube.h"
#include "platform/child_process.h"

using namespace vorna;
using std::chrono::milliseconds;
using vorna::test::import_fixture;

// ---- Spotify ----

TEST(SpotifyLinks, KindAndId) {
    using P = std::optional<std::pair<std::string, std::string>>;
    // The kind must be in lower case, and the id ends at "?" or "#". A space inside the id spoils
    // the link. An empty id does not end the search: in "playlist//track/xyz" the reader goes on
    // and finds the track.
    struct Case {
        std::string link;
        P want;
    } cases[] = {
        {"https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M",
         P{{"playlist", "37i9dQZF1DXcBWIGoYBM5M"}}},
        {"https://open.spotify.com/intl-de/playlist/abc123?si=xyz", P{{"playlist", "abc123"}}},
        {"https://open.spotify.com/album/abc#x", P{{"album", "abc"}}},
        {"https://open.spotify.com/album/abc def", std::nullopt},
        {"https://open.spotify.com/track/", std::nullopt},
        {"https://open.spotify.com/track", std::nullopt},
        {"https://open.spotify.com/Playlist/abc", std::nullopt},
        {"https://open.spotify.com/playlist//track/xyz", P{{"track", "xyz"}}},
        {"https://open.spotify.com/user/x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spotify_link_kind(c.link), c.want) << c.link;
}

TEST(SpotifyLinks, TrackIdsInTextOrder) {
    const std::string a = "AAAAAAAAAAAAAAAAAAAAA1", b = "BBBBBBBBBBBBBBBBBBBBB2",
                      c = "CCCCCCCCCCCCCCCCCCCCC3";
    // Both link forms count, the order is that of the text, and b is left out when it comes again.
    EXPECT_EQ(spotify_track_ids("spotify:track:" + b + "\nhttps://open.spotify.com/track/" + a + "?si=1\n" +
                                "https://open.spotify.com/track/" + b),
              (std::vector<std::string>{b, a}));
    // No separator is needed behind an id: the 22 characters are taken and the "x" after them is
    // ignored.
    EXPECT_EQ(spotify_track_ids("track/" + a + "x track:" + c), (std::vector<std::string>{a, c}));
    // One character short of an id, and the line break cannot fill it up.
    EXPECT_TRUE(spotify_track_ids("track/" + a.substr(0, 21) + "\n").empty());
    EXPECT_EQ(spotify_track_ids("track/" + a + "Z"), std::vector<std::string>{a}); // 23: the first 22
    // The id has the right length, but only one that follows "track/" or "track:" is a song.
    EXPECT_TRUE(spotify_track_ids("https://open.spotify.com/playlist/" + a).empty());
    // What follows the first "track/" is no id, so the search has to go on from there to find the
    // second.
    EXPECT_EQ(spotify_track_ids("track/track/" + a), std::vector<std::string>{a});
}

// A long pasted list mixing both link forms, each song met again later in the other form: every
// id once, in the order first met.
TEST(SpotifyLinks, LongMixedListsKeepTheFirstPlaces) {
    // Pads to the 22 characters of an id with zeros in front. The "x" keeps number and padding
    // apart: 12 gives nineteen zeros and "x12".
    auto id = [](int i) { return fmt::format("{:0>22}", fmt::format("x{}", i)); };
    std::string text;
    std::vector<std::string> want;
    for (int i = 0; i < 3000; ++i) {
        text += (i % 2 ? "spotify:track:" : "https://open.spotify.com/track/") + id(i) + "\n";
        // From the second round on, the song before comes once more behind the new one, and want
        // does not list it again.
        if (i > 0)
            text += (i % 2 ? "https://open.spotify.com/track/" : "spotify:track:") + id(i - 1) + "?si=a\n";
        want.push_back(id(i));
    }
    EXPECT_EQ(spotify_track_ids(text), want);
}

TEST(SpotifyEmbed, ReadsThePageData) {
    auto list = import_spotify_embed(import_fixture("spotify/playlist_embed.html"));
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list->first, "Road Trip");
    ASSERT_EQ(list->second.size(), 2u);
    // Several artists are joined into one text with ", ", and the length is in seconds. A song of
    // a list comes without a cover, unlike the single track below.
    EXPECT_EQ(list->second[0], (ImportedSong{"Dance", "Ana, Bo", std::nullopt, std::nullopt, 215}));
    EXPECT_EQ(list->second[1].duration, 320u);

    // A track's page gives a list of one, named after the track itself.
    auto track = import_spotify_embed(import_fixture("spotify/track_embed.html"));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->first, "Solo");
    ASSERT_EQ(track->second.size(), 1u);
    EXPECT_EQ(track->second[0],
              (ImportedSong{"Solo", "Ana, Bo", "https://i.scdn.co/image/solo", std::nullopt, 181}));

    struct Case {
        std::string fixture;
        // Nullopt when the page must be readable. Then name is the expected name, and the list
        // must be empty. For the refused pages name is not looked at.
        std::optional<std::string> error;
        std::string name;
    } cases[] = {
        {"tracklist_null.html", std::string(spotify_changed_text), ""},
        {"tracklist_missing.html", std::nullopt, "No list"},
        {"no_name.html", std::nullopt, "Spotify playlist"},
        {"private.html", std::string(spotify_private_text), ""},
        {"fraction.html", std::string(spotify_changed_text), ""},
        {"no_marker.html", std::string(spotify_changed_text), ""},
        {"trailing.html", std::string(spotify_changed_text), ""},
        {"html_error.html", std::string(spotify_changed_text), ""},
    };
    for (const Case& c : cases) {
        auto got = import_spotify_embed(import_fixture("spotify/" + c.fixture));
        if (c.error) {
            ASSERT_FALSE(got) << c.fixture;
            EXPECT_EQ(got.error(), *c.error) << c.fixture;
        } else {
            ASSERT_TRUE(got) << c.fixture << ": " << got.error();
            EXPECT_EQ(got->first, c.name);
            EXPECT_TRUE(got->second.empty());
        }
    }
    // The first "entity" in document order; a null entity is unreadable, not private.
    const auto page = [](std::string json) {
        // Wraps the data in the script element the importer reads, so the cases below differ in
        // their JSON alone.
        return R"(<script id="__NEXT_DATA__" type="application/json">)" + json + "</script>";
    };
    auto first = import_spotify_embed(
        page(R"({"props":{"pageProps":{"state":{"data":{"entity":{"name":"A"},"entity":{"name":"B"}}}}}})"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, "A");
    auto null_entity =
        import_spotify_embed(page(R"({"props":{"pageProps":{"state":{"data":{"entity":null}}}}})"));
    ASSERT_FALSE(null_entity);
    EXPECT_EQ(null_entity.error(), spotify_changed_text);
}

// The number is read out of the page's description, and whatever cannot be read as a count gives
// nullopt rather than zero.
TEST(SpotifyDescription, SongCount) {
    EXPECT_EQ(spotify_description_count(import_fixture("spotify/playlist_page.html")), 1234u);
    EXPECT_EQ(spotify_description_count(import_fixture("spotify/playlist_page_meta_name.html")), 150u);
    const auto og = [](std::string d) { return R"(<meta property="og:description" content=")" + d + "\">"; };
    EXPECT_EQ(spotify_description_count(og("57 Songs")), std::nullopt);
    // The bytes C2 B7 are the middle dot in UTF-8. Commas are dropped wherever they stand and a
    // plus sign is accepted, so "+1,0,0" reads as 100, and "item" serves as well as "songs".
    EXPECT_EQ(spotify_description_count(og("x \xC2\xB7 +1,0,0 item")), 100u);
    // With its comma dropped nothing is left to read as a number.
    EXPECT_EQ(spotify_description_count(og("x \xC2\xB7 , songs")), std::nullopt);
    // Twenty nines go past what 64 bits hold, about 1.8e19, and must not come out as some smaller
    // count.
    EXPECT_EQ(spotify_description_count(og("99999999999999999999 songs")), std::nullopt);
    EXPECT_EQ(spotify_description_count("<html></html>"), std::nullopt);
}

struct SpotifySource : vorna::test::ImportFake {};

// The embed page gives the songs. When a playlist fills it with 100, the playlist's own page is
// asked for the full count, here 1234, and the note tells the two numbers.
TEST_F(SpotifySource, PlaylistLinkWithTheNoteForLongLists) {
    page("open.spotify.com", "/embed/playlist/LongOne", "spotify/playlist_100_embed.html");
    page("open.spotify.com", "/playlist/LongOne", "spotify/playlist_page.html");
    // The space in front and the "?si=abc" are there to be dropped: both requests below are built
    // from the kind and the id only.
    auto got =
        import_spotify(" https://open.spotify.com/playlist/LongOne?si=abc", progress, cancel, import_env());
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->songs.size(), 100u);
    EXPECT_EQ(got->note, spotify_note(100, 1234));
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    // The order matters, as the number of songs on the embed page decides whether the second page
    // is needed.
    EXPECT_EQ(reqs[0].target, "/embed/playlist/LongOne");
    EXPECT_EQ(reqs[1].target, "/playlist/LongOne");
    EXPECT_EQ(reqs[0].header("user-agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 "
              "Safari/537.36 Vorna");
    EXPECT_EQ(reqs[0].header("accept-language"), "en-US,en;q=0.9");
}

// 99 songs are one too few for the second request. The album has 150 but is no playlist, so its
// length does not matter.
TEST_F(SpotifySource, NoNoteBelowAHundredOrForAlbums) {
    page("open.spotify.com", "/embed/playlist/Short", "spotify/playlist_99_embed.html");
    page("open.spotify.com", "/embed/album/Big", "spotify/album_150_embed.html");
    auto shorter = import_spotify("https://open.spotify.com/playlist/Short", progress, cancel, import_env());
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->note, std::nullopt);
    auto album = import_spotify("https://open.spotify.com/album/Big", progress, cancel, import_env());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->songs.size(), 150u);
    EXPECT_EQ(album->note, std::nullopt);
    // One embed page for each link. The failing link comes after this count.
    EXPECT_EQ(fake.requests().size(), 2u); // no playlist page asked

    auto bad = import_spotify("https://open.spotify.com/album/x y", progress, cancel, import_env());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), spotify_not_link_text);
}

// A 429 has a text of its own that asks the user to wait, while a 500 gets the general one with
// its number.
TEST_F(SpotifySource, FailedPagesGiveTheirTexts) {
    fake.on("open.spotify.com", "/embed/playlist/Busy", fakes::Reply::text("slow down", 429));
    fake.on("open.spotify.com", "/embed/playlist/Down", fakes::Reply::text("oops", 500));
    auto busy = import_spotify("https://open.spotify.com/playlist/Busy", progress, cancel, import_env());
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), "The server is rate-limiting us. Wait a few seconds and try again.");
    auto down = import_spotify("https://open.spotify.com/playlist/Down", progress, cancel, import_env());
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error(), "The server returned an error (HTTP 500).");
}

TEST_F(SpotifySource, PastedListFourAtATimeWithRetries) {
    const std::string a = "AAAAAAAAAAAAAAAAAAAAA1", b = "BBBBBBBBBBBBBBBBBBBBB2",
                      c = "CCCCCCCCCCCCCCCCCCCCC3";
    page("open.spotify.com", "/embed/track/" + a, "spotify/track_embed.html");
    // The replies are given in turn: the first attempt meets the 500, the second gets the page.
    fake.on("open.spotify.com", "/embed/track/" + b,
            std::vector<fakes::Reply>{fakes::Reply::text("busy", 500),
                                      fakes::Reply::text(import_fixture("spotify/track_embed_2.html"))});
    fake.on("open.spotify.com", "/embed/track/" + c, fakes::Reply::text("gone", 404));
    const std::string text = "https://open.spotify.com/track/" + a + "\nspotify:track:" + b +
                             "\nhttps://open.spotify.com/track/" + c;
    auto got = import_spotify(text, progress, cancel, import_env());
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->name, "Spotify songs");
    // The song that could not be read is left out without failing the import. The others keep the
    // order of the pasted text, although they are fetched side by side.
    ASSERT_EQ(got->songs.size(), 2u);
    EXPECT_EQ(got->songs[0].title, "Solo");
    EXPECT_EQ(got->songs[1].title, "Second");
    auto waits = recorded();
    // Songs read at the same time pause in no fixed order, so the pauses are sorted before they
    // are compared.
    std::sort(waits.begin(), waits.end());
    // b: one failed attempt; c: two, the second pause also when giving up.
    EXPECT_EQ(waits, (std::vector<milliseconds>{milliseconds(600), milliseconds(600), milliseconds(1200)}));
    EXPECT_EQ(copy_progress(progress).text, "Reading the Spotify songs…");
}

// At first the fake has no page for either song. When not one song of the list can be read, the
// import fails instead of giving an empty list.
TEST_F(SpotifySource, PastedListAllFailingAndCancelled) {
    const std::string a = "AAAAAAAAAAAAAAAAAAAAA1", b = "BBBBBBBBBBBBBBBBBBBBB2";
    const std::string text = "track/" + a + " track/" + b;
    auto none = import_spotify(text, progress, cancel, import_env());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), spotify_list_failed_text);
    // Two songs with two attempts each, and a pause after each failed attempt.
    EXPECT_EQ(recorded().size(), 4u);

    page("open.spotify.com", "/embed/track/" + a, "spotify/track_embed.html");
    page("open.spotify.com", "/embed/track/" + b, "spotify/track_embed.html");
    ImportEnv env = import_env();
    env.sleep = [this](milliseconds) { cancel = true; };
    auto cancelled = import_spotify(text, progress, cancel, env);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), import_cancelled_text);
}

// ---- SoundCloud ----

TEST(SoundCloudSplit, ArtistAndTitle) {
    using P = std::pair<std::string, std::string>;
    // Only the first " - " splits, so the rest of the title keeps its own.
    EXPECT_EQ(split_artist_title("Nina - Dance - Remix", "label"), (P{"Nina", "Dance - Remix"}));
    // The part before the separator is empty, and it stays empty: the label steps in only when
    // there is no separator.
    EXPECT_EQ(split_artist_title(" - Dance", "label"), (P{"", "Dance"}));
    // A hyphen without spaces does not split. The title is trimmed, but the label comes back just
    // as it was passed.
    EXPECT_EQ(split_artist_title(" Nina-Dance ", " label "), (P{" label ", "Nina-Dance"}));
}

TEST(SoundCloudPage, ReadsThePlaylistItem) {
    auto read = read_soundcloud_page(import_fixture("soundcloud/set_page.html"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->first, "Night Set");
    const auto& t = read->second;
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].song, (ImportedSong{"Dance - Remix", "Nina",
                                       "https://i1.sndcdn.com/artworks-a-t500x500.jpg", std::nullopt, 215}));
    EXPECT_EQ(t[1].song, (ImportedSong{"Dance - Remix", "Nina", std::nullopt, std::nullopt, 100}));
    // A stub has an id but not yet its details. The importer asks for those one by one, which
    // PageThenOEmbedForStubs follows through.
    EXPECT_TRUE(t[2].stub);
    EXPECT_EQ(t[2].id, 103u);
    EXPECT_EQ(t[3].song,
              (ImportedSong{"Dance", "label", std::nullopt, std::nullopt, 0})); // a file link dropped
    EXPECT_EQ(t[5].song, (ImportedSong{"Nina-Dance", "", std::nullopt, std::nullopt, 0}));

    // Two kinds of failure are kept apart: a page that was understood but holds no playlist, and
    // one that could not be read as expected.
    struct Case {
        std::string fixture;
        std::string_view error;
    } cases[] = {
        {"track_page.html", soundcloud_not_playlist_text}, {"empty_array.html", soundcloud_not_playlist_text},
        {"no_marker.html", soundcloud_changed_text},       {"bad_track.html", soundcloud_changed_text},
        {"not_json.html", soundcloud_changed_text},
    };
    for (const Case& c : cases) {
        auto got = read_soundcloud_page(import_fixture("soundcloud/" + c.fixture));
        ASSERT_FALSE(got) << c.fixture;
        EXPECT_EQ(got.error(), c.error) << c.fixture;
    }
    // A playlist with no songs is a good answer, with its name and an empty list.
    auto empty = read_soundcloud_page(import_fixture("soundcloud/empty_set.html"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->first, "Empty");
    EXPECT_TRUE(empty->second.empty());
}

TEST(SoundCloudOEmbed, CutsTheAuthorOnce) {
    EXPECT_EQ(
        read_soundcloud_oembed(import_fixture("soundcloud/oembed_103.json")),
        (ImportedSong{"Dance", "Nina", "https://i1.sndcdn.com/artworks-b-t500x500.jpg", std::nullopt, 0}));
    EXPECT_EQ(read_soundcloud_oembed(import_fixture("soundcloud/oembed_105.json")),
              (ImportedSong{"Dance by Nina", "nina", std::nullopt, std::nullopt, 0}));
    EXPECT_EQ(read_soundcloud_oembed(import_fixture("soundcloud/oembed_trailing.json")), std::nullopt);
    // The track's address is the value of a query parameter, so its colon and slashes are encoded
    // to keep it in one piece.
    EXPECT_EQ(
        soundcloud_oembed_url(103),
        "https://soundcloud.com/oembed?format=json&url=https%3A%2F%2Fapi.soundcloud.com%2Ftracks%2F103");
}

struct SoundCloudSource : vorna::test::ImportFake {};

// The page has six entries, two of them stubs. 103 is filled in by its oEmbed reply and 105 gets a
// 404 and is dropped.
TEST_F(SoundCloudSource, PageThenOEmbedForStubs) {
    page("soundcloud.com", "/dj/sets/night", "soundcloud/set_page.html");
    // Both stubs ask for the same path, so the answer has to depend on the url parameter, which is
    // compared here in its decoded form.
    fake.on("soundcloud.com", "/oembed", [](const fakes::RecordedRequest& r) {
        if (r.query("url") == "https://api.soundcloud.com/tracks/103")
            return fakes::Reply::json(import_fixture("soundcloud/oembed_103.json"));
        return fakes::Reply::text("no", 404);
    });
    auto got =
        import_soundcloud("https://soundcloud.com/dj/sets/night?si=abc#t=1", progress, cancel, import_env());
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->first, "Night Set");
    ASSERT_EQ(got->second.size(), 5u); // the stub 105 failed
    // The filled stub keeps its place among the songs. The dropped one leaves no gap, so the
    // page's sixth entry is now at index 4.
    EXPECT_EQ(got->second[2].title, "Dance");
    EXPECT_EQ(got->second[2].artist, "Nina");
    EXPECT_EQ(got->second[4].title, "Nina-Dance");
    auto reqs = fake.requests();
    // The page and one oEmbed request for each of the two stubs. The failed one is not tried
    // again.
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].target, "/dj/sets/night");
    EXPECT_EQ(reqs[1].target, "/oembed?format=json&url=https%3A%2F%2Fapi.soundcloud.com%2Ftracks%2F103");
    // One pause for each stub, the failed one included.
    EXPECT_EQ(recorded(), (std::vector<milliseconds>{milliseconds(120), milliseconds(120)}));
    EXPECT_EQ(copy_progress(progress).done, 5u);
}

TEST_F(SoundCloudSource, RefusedLinksAndFailures) {
    // The text holds the SoundCloud marker, but in the path of another host.
    auto other = import_soundcloud("https://127.0.0.1/soundcloud.com/x", progress, cancel, import_env());
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), import_not_a_link_text);
    // One byte more than 20 MiB: the import must fail on the size of the page.
    fake.on("soundcloud.com", "/big/sets/x", fakes::Reply::text(std::string(20 * 1024 * 1024 + 1, 'x')));
    EXPECT_FALSE(import_soundcloud("https://soundcloud.com/big/sets/x", progress, cancel, import_env()));
    // Only the large page was asked for. The refused link above made no request.
    EXPECT_TRUE(fake.requests().size() == 1u);
    // The page is there to be read, so the failure that follows can only come from the cancel
    // flag.
    page("soundcloud.com", "/dj/sets/night", "soundcloud/set_page.html");
    cancel = true;
    auto cancelled =
        import_soundcloud("https://soundcloud.com/dj/sets/night", progress, cancel, import_env());
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), import_cancelled_text);
}

// ---- YouTube ----

TEST(YouTubePlaylist, ReplyToSongs) {
    auto list = parse_youtube_playlist(import_fixture("ytdlp/playlist.json"));
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list->title, "Mix");
    auto songs = youtube_playlist_songs(*list);
    ASSERT_EQ(songs.size(), 4u); // the null entry left out
    EXPECT_EQ(songs[0],
              (ImportedSong{"Never Gonna Give You Up", "Rick Astley",
                            "https://i.ytimg.com/vi/dQw4w9WgXcQ/mqdefault.jpg", "dQw4w9WgXcQ", 212}));
    EXPECT_EQ(songs[1].artist, ""); // the empty channel wins over the uploader
    EXPECT_EQ(songs[1].title, "Song");
    EXPECT_EQ(songs[2].youtube_id, std::nullopt); // not an id: no thumbnail, no video
    EXPECT_EQ(songs[2].cover, std::nullopt);
    EXPECT_EQ(songs[2].duration, 0u);
    EXPECT_EQ(songs[2].artist, "Up");

    auto untitled = parse_youtube_playlist(import_fixture("ytdlp/no_title.json"));
    ASSERT_TRUE(untitled);
    // A missing title and an empty one stay different: the first gives nullopt, the second an
    // empty text.
    EXPECT_EQ(untitled->title, std::nullopt);
    EXPECT_EQ(parse_youtube_playlist(import_fixture("ytdlp/empty_title.json"))->title, "");
    EXPECT_FALSE(parse_youtube_playlist(import_fixture("ytdlp/trailing.json")));
    EXPECT_FALSE(parse_youtube_playlist(import_fixture("ytdlp/entries_not_list.json")));
    EXPECT_FALSE(parse_youtube_playlist("not json"));
}

TEST(YouTubePlaylist, ListsPastTheImportLengthKeepTheirFirstSongs) {
    std::string entries;
    // Each second entry is null, so 12000 entries hold 6000 songs, with the even numbers as ids.
    for (int i = 0; i < 12000; ++i)
        entries +=
            (i ? "," : "") + std::string(i % 2 ? "null" : fmt::format(R"({{"id":"v{}","title":"T"}})", i));
    auto list = parse_youtube_playlist(R"({"title":"Long","entries":[)" + entries + "]}");
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->entries.size(), youtube_playlist_most);
    EXPECT_EQ(list->entries.front().id, "v0");
    // Nulls do not use up the limit: the 5000th even number counted from 0 is 9998. Had they
    // counted, the last id would be near v4998.
    EXPECT_EQ(list->entries.back().id, "v9998");
    // The entry at the end lies far behind the last song kept, but it is still read, and its
    // number in place of a text id fails the whole reply.
    EXPECT_FALSE(parse_youtube_playlist(R"({"title":"Long","entries":[)" + entries + R"(,{"id":2}]})"));
}

struct YouTubeSource : vorna::test::ImportFake {
    // Must stand before tools, whose initialiser takes its path. Members are built in the order
    // they are declared and destroyed in reverse, so the directory outlives the tools.
    vorna::test::TempDir tmp;
    fakes::FakeTools tools{tmp.path() / "tools"};
};

TEST_F(YouTubeSource, FlatListingAfterTheMarker) {
    nlohmann::json s;
    s["default"]["stdout"] = import_fixture("ytdlp/playlist.json");
    tools.scenario(s.dump());
    const std::string link = "https://www.youtube.com/playlist?list=PL123";
    auto got = import_youtube(link, progress);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->first, "Mix");
    EXPECT_EQ(got->second.size(), 4u);
    auto argvs = tools.argvs();
    ASSERT_EQ(argvs.size(), 1u);
    const auto& argv = argvs[0];
    // Keeps the step back of six from the end inside the list.
    ASSERT_GE(argv.size(), 6u);
    // Only the end of the command line is fixed here, and its order matters: behind "--" the link
    // cannot be read as an option. The 5000 is the number of songs an import keeps.
    EXPECT_EQ(std::vector<std::string>(argv.end() - 6, argv.end()),
              (std::vector<std::string>{"--flat-playlist", "-J", "--playlist-end", "5000", "--", link}));
}

TEST_F(YouTubeSource, BadRepliesAndRefusedLinks) {
    struct Case {
        std::string scenario;
        // An empty start accepts whatever text comes, so the loop also checks that there is one.
        std::string error_start;
    } cases[] = {
        {R"({"default":{"garbage":true}})", "Unexpected YouTube reply ("},
        {R"({"default":{"stdout":"{\"entries\":[]} trailing"}})", "Unexpected YouTube reply ("},
        {R"({"default":{"exit":1,"stderr":"ERROR: [youtube:tab] PL1: This playlist does not exist"}})", ""},
    };
    for (const Case& c : cases) {
        tools.scenario(c.scenario);
        auto got = import_youtube("https://www.youtube.com/playlist?list=PL1", progress);
        ASSERT_FALSE(got) << c.scenario;
        EXPECT_TRUE(got.error().starts_with(c.error_start)) << got.error();
        EXPECT_FALSE(got.error().empty());
    }
    // Empties the log of the three runs above, so that the last check speaks of the refused link
    // alone.
    tools.clear_log();
    auto option = import_youtube("--config-location=/tmp/youtube.com/x.conf", progress);
    ASSERT_FALSE(option);
    EXPECT_EQ(option.error(), import_not_a_link_text);
    // The link is turned down before the tool is started at all.
    EXPECT_TRUE(tools.argvs().empty());
}

TEST_F(YouTubeSource, LongListsAndSlowRuns) {
    nlohmann::json entries = nlohmann::json::array();
    // The ids are eleven characters long, nine fixed and two that run through 26 times 26 pairs.
    // They repeat after 676 entries, and repeats are not dropped at this stage.
    for (int i = 0; i < 6000; ++i)
        entries.push_back({{"id", "abcdefghi" + std::string(1, char('a' + i % 26)) +
                                      std::string(1, char('A' + i / 26 % 26))},
                           {"title", "A - T" + std::to_string(i)}});
    nlohmann::json s;
    s["default"]["stdout"] = nlohmann::json({{"title", "Long"}, {"entries", entries}}).dump();
    tools.scenario(s.dump());
    auto got = import_youtube("https://youtube.com/playlist?list=L", progress);
    ASSERT_TRUE(got) << got.error();
    // The fake prints all 6000 entries whatever end it is asked for, so the cut to 5000 is made
    // while reading the reply.
    EXPECT_EQ(got->second.size(), 5000u);

    // From here on the tool does not answer, and only the time limit can end the run.
    tools.scenario(R"({"default":{"hang":true}})");
    ProcessSeams seams;
    seams.second = milliseconds(1); // 300 limit seconds pass in 0.3 s
    // Set up after the first import, which therefore ran with seconds of normal length.
    ScopedProcessSeams scoped(seams);
    auto slow = import_youtube("https://youtube.com/playlist?list=L", progress);
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error(), "YouTube took too long to answer. Try again.");
}
