// The radio builder over in-process fakes of its outside calls: the seed's video, the up-next
// matching and its stop, the related artists' top songs and the fallback.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "online/recs/radio.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// The default duration equals the default length in item(), so a song and its up-next item fit
// unless a test changes one of them.
Track track(std::string id, std::string title, std::string artist, std::string artist_id, uint32_t duration = 200) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.duration = duration;
    t.artist = ArtistRef{std::move(artist_id), std::move(artist), std::nullopt};
    return t;
}

// The defaults describe an item that gives its video to the matched song: an audio track with a
// known length. Tests change one property at a time from there.
UpNextItem item(std::string video, std::string title, std::string artist, std::optional<uint32_t> length = 200,
                MusicVideoType type = MusicVideoType::AudioTrack) {
    UpNextItem i;
    i.video_id = std::move(video);
    i.title = std::move(title);
    i.artists = {std::move(artist)};
    i.length = length;
    i.video_type = type;
    return i;
}

SearchEntry candidate(std::string id, std::string channel) {
    SearchEntry e;
    e.id = std::move(id);
    e.channel = std::move(channel);
    return e;
}

ArtistInfo artist(std::string id, std::string name) {
    ArtistInfo a;
    a.id = std::move(id);
    a.name = std::move(name);
    return a;
}

// Fakes of every outside call, recording what was asked.
struct Fakes {
    // Guards the recordings, since the builder may make its calls from several threads. The tests
    // read them without the lock, after build_radio has returned.
    std::mutex m;
    std::optional<std::string> fix;
    std::vector<SearchEntry> found;
    // Ids of the candidates that the confident call accepts; an id that isn't listed is refused.
    std::unordered_set<std::string> confident;
    std::map<std::string, int32_t> scores;
    std::vector<UpNextItem> queue;
    std::map<std::string, Track> catalogue; // by title
    std::vector<ArtistInfo> related;
    std::map<std::string, std::vector<Track>> tops; // by artist id
    std::vector<Track> artist_radio;
    // Time each catalogue search takes; zero skips the sleep altogether.
    std::chrono::milliseconds search_delay{0};

    std::vector<std::string> music_searches;
    std::vector<std::optional<std::string>> up_next_videos;
    std::vector<std::tuple<std::string, std::string, uint32_t>> track_searches;
    std::vector<std::string> artist_lookups;
    std::vector<std::string> related_asked;
    std::vector<std::pair<std::vector<std::string>, uint8_t>> top_asked;
    size_t radio_asked = 0;

    // The returned calls hold a pointer to this object, so it must outlive the build. The inputs
    // are to be filled before build_radio starts, as some are read without the lock.
    RadioCalls calls() {
        RadioCalls c;
        c.fixed_video = [this](const std::string&) { return fix; };
        c.music_search = [this](const std::string& q) -> Result<std::vector<SearchEntry>> {
            std::lock_guard lock(m);
            music_searches.push_back(q);
            return found;
        };
        // Keeps the order given in found, so each test decides by itself which candidate comes
        // first.
        c.rank = [](const Track&, const std::vector<SearchEntry>& f) { return f; };
        c.confident = [this](const Track&, const SearchEntry& e) { return confident.contains(e.id); };
        // A candidate without an entry scores 0, below the 40 that the tests show to be enough for
        // a Topic channel.
        c.score = [this](const Track&, const SearchEntry& e) { return scores[e.id]; };
        c.up_next = [this](const std::optional<std::string>& v) {
            std::lock_guard lock(m);
            up_next_videos.push_back(v);
            return queue;
        };
        c.search_track = [this](const std::string& a, const std::string& t,
                                uint32_t d) -> Result<std::optional<Track>> {
            // Sleeps before taking the lock, so that searches running at the same time really
            // overlap. Inside the lock they would wait for each other and finish one by one.
            if (search_delay.count())
                std::this_thread::sleep_for(search_delay);
            std::lock_guard lock(m);
            // Recorded before the look-up, so searches that find nothing are counted too.
            track_searches.emplace_back(a, t, d);
            const auto it = catalogue.find(t);
            // Finding nothing is a success with an empty optional, which is different from the
            // failed Result used in FailingSourcesGiveAnEmptyRadio.
            if (it == catalogue.end())
                return std::optional<Track>();
            return std::optional<Track>(it->second);
        };
        c.find_artist = [this](const std::string& name) -> Result<std::optional<std::string>> {
            std::lock_guard lock(m);
            artist_lookups.push_back(name);
            // Every name resolves to the same id, so tests can tell whether a look-up was made
            // only from artist_lookups.
            return std::optional<std::string>("500");
        };
        c.related_artists = [this](const std::string& id, uint32_t) {
            std::lock_guard lock(m);
            related_asked.push_back(id);
            return related;
        };
        c.top_tracks = [this](const std::vector<std::string>& ids, uint8_t per) {
            std::lock_guard lock(m);
            top_asked.emplace_back(ids, per);
            // Songs come grouped by artist in the order of ids, with at most per songs each. An
            // artist without an entry in tops adds nothing.
            std::vector<Track> out;
            for (const std::string& id : ids)
                for (size_t i = 0; i < tops[id].size() && i < per; ++i)
                    out.push_back(tops[id][i]);
            return out;
        };
        c.artist_radio = [this](const Track&) -> Result<std::vector<Track>> {
            std::lock_guard lock(m);
            ++radio_asked;
            return artist_radio;
        };
        return c;
    }
};

// The artist id is made of digits, which lets the builder use it without a look-up by name. The
// song id stays clear of those from fill_queue, which start at dz:100.
const Track seed = track("dz:1", "Seed Song", "Seed Artist", "10");

std::vector<std::string> ids(const std::vector<RadioSong>& songs) {
    std::vector<std::string> out;
    for (const RadioSong& s : songs)
        out.push_back(s.song.id);
    return out;
}

// n catalogue songs by distinct unrelated artists, each with an up-next item of the same title.
void fill_queue(Fakes& f, size_t n, size_t from = 0) {
    for (size_t i = from; i < from + n; ++i) {
        const std::string title = "Song " + std::to_string(i);
        // Pads the number to six digits, so each id has 11 characters: 7 gives video000007. The
        // number may have six digits at most, because the unsigned subtraction would wrap around
        // beyond that.
        const std::string video = "video" + std::string(6 - std::to_string(i).size(), '0') + std::to_string(i);
        f.queue.push_back(item(video, title, "Artist " + std::to_string(i)));
        // Each song has its own artist, so the per-artist limits and the spacing of the mix drop
        // none of them and the tests can count on n songs.
        f.catalogue[title] = track("dz:" + std::to_string(100 + i), title, "Artist " + std::to_string(i),
                                   std::to_string(1000 + i));
    }
}

// The video comes from the first source that has one: the caller's known video, then the fixed
// video, then a search. What was chosen is seen from the argument of the up-next call, and an
// empty music_searches shows that the search was skipped.
TEST(RadioBuild, TheSeedsVideo) {
    {
        Fakes f;
        // A fix is set here as well, so the result shows that the known video goes before it.
        f.fix = "fixedvideo1";
        build_radio(seed, std::string("knownvideo1"), RadioContext{}, f.calls());
        EXPECT_EQ(f.up_next_videos, (std::vector<std::optional<std::string>>{"knownvideo1"}));
        EXPECT_TRUE(f.music_searches.empty());
    }
    {
        Fakes f;
        f.fix = "fixedvideo1";
        build_radio(seed, std::nullopt, RadioContext{}, f.calls());
        EXPECT_EQ(f.up_next_videos, (std::vector<std::optional<std::string>>{"fixedvideo1"}));
        EXPECT_TRUE(f.music_searches.empty());
    }
    struct Row {
        std::vector<SearchEntry> found;
        std::unordered_set<std::string> confident;
        std::map<std::string, int32_t> scores;
        std::optional<std::string> video;
    };
    // A confident candidate wins from second place and without a score. Failing that, a Topic
    // channel of the seed's artist needs a score of at least 40: 40 passes and 39 does not. A
    // plain channel isn't enough even with 90.
    const std::vector<Row> rows = {
        {{candidate("cand0000001", "Other"), candidate("cand0000002", "Seed Artist - Topic")}, {"cand0000002"}, {}, "cand0000002"},
        {{candidate("cand0000001", "Seed Artist - Topic")}, {}, {{"cand0000001", 40}}, "cand0000001"},
        {{candidate("cand0000001", "Seed Artist - Topic")}, {}, {{"cand0000001", 39}}, std::nullopt},
        {{candidate("cand0000001", "Seed Artist")}, {}, {{"cand0000001", 90}}, std::nullopt},
        {{}, {}, {}, std::nullopt},
    };
    for (const Row& r : rows) {
        Fakes f;
        f.found = r.found;
        f.confident = r.confident;
        f.scores = r.scores;
        build_radio(seed, std::nullopt, RadioContext{}, f.calls());
        EXPECT_EQ(f.music_searches, (std::vector<std::string>{"Seed Artist - Seed Song"}));
        // Without a video the up-next queue isn't asked for at all. The assertion also protects
        // the index below when the row expects a call.
        ASSERT_EQ(f.up_next_videos.size(), r.video ? 1u : 0u);
        if (r.video)
            EXPECT_EQ(f.up_next_videos[0], r.video);
    }
}

TEST(RadioBuild, MatchingGivesVideosOnlyWhenTheyFit) {
    Fakes f;
    struct Row {
        UpNextItem item;
        uint32_t song_duration;
        bool explicit_song;
        // Whether the song is in the radio at all; video tells whether it also carries a video id.
        // A song can be matched and still come out without one.
        bool matched;
        bool video;
    };
    // A length may differ by up to 3 seconds: 203 against 200 keeps the video and 204 loses it. A
    // song duration of 0 gives nothing to compare with, so 250 passes. A missing length, an
    // official video, an explicit song and a malformed id each cost the video but not the song.
    const std::vector<Row> rows = {
        {item("seedvideo01", "Seed Song", "Seed Artist"), 200, false, false, false}, // the seed's own video
        {item("othervideo1", "Other Type", "A1", 200, MusicVideoType::Other), 200, false, false, false},
        {item("longervide1", "Four Longer", "A2", 204), 200, false, true, false},
        {item("longervide2", "Three Longer", "A3", 203), 200, false, true, true},
        {item("officialvi1", "Official", "A4", 200, MusicVideoType::OfficialVideo), 200, false, true, false},
        {item("zerolength1", "Zero Length", "A5", 250), 0, false, true, true},
        {item("nolength001", "No Length", "A6", std::nullopt), 200, false, true, false},
        {item("explicitvi1", "Explicit Song", "A7", 200), 200, true, true, false},
        {item("bad id", "Bad Id", "A8", 200), 200, false, true, false},
    };
    // The row number goes into the song id, so row 3 becomes dz:203 and can be found again in the
    // output, whatever its place there.
    for (size_t i = 0; i < rows.size(); ++i) {
        f.queue.push_back(rows[i].item);
        Track t = track("dz:" + std::to_string(200 + i), rows[i].item.title, rows[i].item.artists[0],
                        std::to_string(300 + i), rows[i].song_duration);
        t.explicit_ = rows[i].explicit_song;
        f.catalogue[rows[i].item.title] = t;
    }
    // The known video is the same as the first row's, which is what makes that row the seed's own.
    const auto out = build_radio(seed, std::string("seedvideo01"), RadioContext{}, f.calls());
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string id = "dz:" + std::to_string(200 + i);
        const auto it = std::find_if(out.begin(), out.end(), [&](const RadioSong& s) { return s.song.id == id; });
        EXPECT_EQ(it != out.end(), rows[i].matched) << rows[i].item.title;
        if (it != out.end())
            EXPECT_EQ(it->video_id.has_value(), rows[i].video) << rows[i].item.title;
    }
    // The search of an item without a length is made with 0; artists are joined with ", ".
    bool zero = false;
    for (const auto& [a, t, d] : f.track_searches)
        zero |= t == "No Length" && d == 0;
    EXPECT_TRUE(zero);
    // The first two rows are dropped before the catalogue is asked: one is the seed's own video,
    // the other has an unsuitable type. The other rows cost one search each.
    EXPECT_EQ(f.track_searches.size(), rows.size() - 2);
}

TEST(RadioBuild, MatchingStopsNearThirtySixInQueueOrder) {
    Fakes f;
    fill_queue(f, 60);
    // Makes searches take long enough to overlap, so they can end out of order and some can still
    // be running when the limit is reached.
    f.search_delay = 5ms;
    const auto out = build_radio(seed, std::string("seedvideo01"), RadioContext{}, f.calls());
    // Matching stops at 36 songs, and the upper bound leaves room for three searches that are
    // still running at that moment. The remaining items of the 60 must not be searched.
    EXPECT_GE(out.size(), 36u);
    EXPECT_LE(out.size(), 39u);
    EXPECT_LE(f.track_searches.size(), 39u);
    // The output follows the queue and not the order in which searches ended: place 0 is dz:100,
    // place 1 is dz:101 and so on, without gaps.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].song.id, "dz:" + std::to_string(100 + i));
}

TEST(RadioBuild, TwoItemsOfOneSongCountTwiceAndComeOutOnce) {
    Fakes f;
    f.queue = {item("aaaaaaaaaa1", "Same", "X"), item("aaaaaaaaaa2", "Same", "X")};
    f.catalogue["Same"] = track("dz:5", "Same", "X", "55");
    // Appends to the queue, so it has to come after the assignment above, which would otherwise
    // throw these items away.
    fill_queue(f, 12);
    const auto out = build_radio(seed, std::string("seedvideo01"), RadioContext{}, f.calls());
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const RadioSong& s) { return s.song.id == "dz:5"; }), 1);
    EXPECT_EQ(f.radio_asked, 0u); // 14 up-next songs: no fallback
}

TEST(RadioBuild, RelatedArtistsTopSongs) {
    // The two sides of the limit: with 19 up-next songs by related artists their top songs are
    // still asked for, with 20 they are not.
    for (size_t by_related : {19u, 20u}) {
        Fakes f;
        // Two artists more than the 12 that may be asked, so the test sees the list being cut.
        for (int i = 0; i < 14; ++i)
            f.related.push_back(artist(std::to_string(700 + i), "Rel " + std::to_string(i)));
        for (size_t i = 0; i < by_related; ++i) {
            const std::string title = "Rel song " + std::to_string(i);
            // The songs go round the 14 artists: song 14 is again by Rel 0, so with 19 songs the
            // first five artists have two each. Starting the number at 100 keeps the video id at
            // 11 characters.
            f.queue.push_back(item("relvideo" + std::to_string(100 + i), title, "Rel " + std::to_string(i % 14)));
            f.catalogue[title] = track("dz:" + std::to_string(900 + i), title, "Rel " + std::to_string(i % 14),
                                       std::to_string(700 + i % 14));
        }
        build_radio(seed, std::string("seedvideo01"), RadioContext{}, f.calls());
        if (by_related == 20) {
            EXPECT_TRUE(f.top_asked.empty());
        } else {
            ASSERT_EQ(f.top_asked.size(), 1u);
            // The first 12 related artists are asked in one call, two songs each, in the order in
            // which they were given.
            EXPECT_EQ(f.top_asked[0].first.size(), 12u);
            EXPECT_EQ(f.top_asked[0].first.front(), "700");
            EXPECT_EQ(f.top_asked[0].second, 2);
        }
        // The seed artist's id is digits: used directly, no name look-up.
        EXPECT_TRUE(f.artist_lookups.empty());
        EXPECT_EQ(f.related_asked, (std::vector<std::string>{"10"}));
    }
}

// Up-next songs and related top songs are added up before the decision: 7 + 4 = 11 asks the
// artist's radio, 8 + 4 = 12 does not.
TEST(RadioBuild, FallbackBelowTwelve) {
    for (const auto& [queued, tops, fallback] : {std::tuple{7u, 4u, true}, std::tuple{8u, 4u, false}}) {
        Fakes f;
        fill_queue(f, queued);
        f.related = {artist("700", "Rel A"), artist("701", "Rel B")};
        // Even numbers go to artist 700 and odd ones to 701. Four songs make two for each, so the
        // limit of two per artist cuts none and the sum stays exact.
        for (size_t i = 0; i < tops; ++i)
            f.tops[i % 2 ? "701" : "700"].push_back(track("dz:t" + std::to_string(i), "Top " + std::to_string(i),
                                                          i % 2 ? "Rel B" : "Rel A", i % 2 ? "701" : "700"));
        build_radio(seed, std::string("seedvideo01"), RadioContext{}, f.calls());
        EXPECT_EQ(f.radio_asked, fallback ? 1u : 0u) << queued;
    }

    // A = a1 a2 a3, B = b1 b2 interleave as a1 a2 b1 a3 b2; the seed is looked up by name.
    Fakes f;
    Track named = seed;
    // An id that isn't made of digits forces the look-up by name. No known video, fix or candidate
    // is given either, so the up-next queue stays empty and the songs come from the related
    // artists and the fallback.
    named.artist.id = "local-artist";
    // Six different artists across both lists, so the mix has no reason to drop or move a song and
    // the order below is that of the sources.
    f.artist_radio = {track("dz:a1", "A one", "Ra1", "1"), track("dz:a2", "A two", "Ra2", "2"),
                      track("dz:a3", "A three", "Ra3", "3")};
    f.related = {artist("700", "Rel A")};
    f.tops["700"] = {track("dz:b1", "B one", "Rb1", "4"), track("dz:b2", "B two", "Rb2", "5"),
                     track("dz:b3", "B three", "Rb3", "6")};
    const auto out = build_radio(named, std::nullopt, RadioContext{}, f.calls());
    // The name is looked up twice, and the top songs are asked for twice as well: once for the
    // related artists, and once more for the fallback with three songs per artist.
    EXPECT_EQ(f.artist_lookups, (std::vector<std::string>{"Seed Artist", "Seed Artist"}));
    ASSERT_EQ(f.top_asked.size(), 2u);
    EXPECT_EQ(f.top_asked[1].second, 3);
    // The related top songs (b1 b2) come first, then the interleaved fallback.
    EXPECT_EQ(ids(out), (std::vector<std::string>{"dz:b1", "dz:b2", "dz:a1", "dz:a2", "dz:a3", "dz:b3"}));
}

// Sources can fail in two ways, by throwing or by returning a failed Result, and both kinds are
// mixed here. The builder must absorb either and go on to the next source, so the caller gets an
// empty list and no exception.
TEST(RadioBuild, FailingSourcesGiveAnEmptyRadio) {
    RadioCalls c;
    c.fixed_video = [](const std::string&) -> std::optional<std::string> { throw std::runtime_error("x"); };
    c.music_search = [](const std::string&) -> Result<std::vector<SearchEntry>> { return fail("offline"); };
    c.rank = [](const Track&, const std::vector<SearchEntry>& f) { return f; };
    c.confident = [](const Track&, const SearchEntry&) { return false; };
    c.score = [](const Track&, const SearchEntry&) { return 0; };
    c.up_next = [](const std::optional<std::string>&) -> std::vector<UpNextItem> { throw std::runtime_error("x"); };
    c.search_track = [](const std::string&, const std::string&, uint32_t) -> Result<std::optional<Track>> {
        return fail("offline");
    };
    c.find_artist = [](const std::string&) -> Result<std::optional<std::string>> { return fail("offline"); };
    c.related_artists = [](const std::string&, uint32_t) -> std::vector<ArtistInfo> { throw std::runtime_error("x"); };
    c.top_tracks = [](const std::vector<std::string>&, uint8_t) { return std::vector<Track>{}; };
    c.artist_radio = [](const Track&) -> Result<std::vector<Track>> { return fail("offline"); };
    EXPECT_TRUE(build_radio(seed, std::string("seedvideo01"), RadioContext{}, c).empty());
    // Without a known video the fixed video and the search are tried too, so this run also covers
    // their failures.
    EXPECT_TRUE(build_radio(seed, std::nullopt, RadioContext{}, c).empty());
}

} // namespace
} // namespace vorna
