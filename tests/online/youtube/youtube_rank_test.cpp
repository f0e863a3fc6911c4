#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/perf.h"
#include "library/track.h"
#include "online/deezer/deezer_convert.h"
#include "online/youtube/youtube.h"

using namespace vorna;

namespace {

Track song(std::string title, std::string artist, uint32_t duration = 200,
           std::vector<std::string> featured = {}, bool is_explicit = false) {
    Track t;
    t.id = "dz:1";
    t.title = std::move(title);
    t.artist.name = std::move(artist);
    t.duration = duration;
    for (auto& f : featured)
        t.featured.push_back(ArtistRef{"", f, std::nullopt});
    t.explicit_ = is_explicit;
    return t;
}

SearchEntry entry(std::string id, std::string title, std::optional<double> duration,
                  std::optional<std::string> channel, std::optional<bool> is_explicit = std::nullopt) {
    SearchEntry e;
    e.id = std::move(id);
    e.title = std::move(title);
    e.duration = duration;
    e.channel = std::move(channel);
    e.explicit_ = is_explicit;
    return e;
}

struct ExplicitSetting {
    explicit ExplicitSetting(bool on) : was(explicit_allowed.load()) { explicit_allowed = on; }
    ~ExplicitSetting() { explicit_allowed = was; }
    bool was;
};

} // namespace

TEST(TitlesMatch, Table) {
    struct Case {
        std::string song, found;
        bool match;
    } cases[] = {
        {"Song Name (feat. Guest)", "Artist - Song Name (Official Video)", true},
        {"Song Name", "Song Nam", true},                      // 7 of 8 bytes
        {"Song Name", "Song", false},                         // 4 of 8 bytes
        {"Long Song Title", "Long Sogn Title", false},        // distance 2, limit 1
        {"A Much Longer Title", "A Much Lnoger Title", true}, // distance 2, limit 2
        {"Bad Word", "B*d W*rd", true},                       // censored: a subsequence
        {"Bad Word", "Bd Wrd", false},                        // the same without stars
        {"(Intro)", "anything at all", true},                 // empty key matches all
        {"Song", "My Song Remix", true},
        {"Don't Stop", "Dont Stop!", true},
        {"Café", "CAFE (Live)", true},
        {"Midnight", "Noon", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles_match(c.song, c.found), c.match) << c.song << " / " << c.found;
}

TEST(TitlesMatch, TitleKeys) {
    EXPECT_EQ(yt_title_key("Song (Live) - Remastered"), "song");
    EXPECT_EQ(yt_title_key("Don't Stop"), yt_title_key("Dont Stop!"));
    EXPECT_EQ(yt_title_key("Song (unclosed"), "song");
    EXPECT_EQ(yt_title_key("Song ] stray"), "songstray");
    EXPECT_EQ(yt_title_key("Song [a (b] c) tail"), "songtail"); // one depth for both kinds
    EXPECT_EQ(title_feat_key("Song (feat. X) - Live"), "song");
}

// Hand-worked totals. Base: song "Song" by "Artist", 200 s. Candidate titled "Artist - Song" on a
// channel named "Artist": +20 (channel names the artist) +25 (title holds the song) = 45 before the
// length points.
TEST(ScoreYoutubeCandidate, LengthPoints) {
    ExplicitSetting on(true);
    const Track s = song("Song", "Artist");
    struct Case {
        std::optional<double> duration;
        int32_t score;
    } cases[] = {
        {203, 45 + 40},     {208, 45 + 25},      {220, 45 + 5}, {245, 45 - 15},
        {246, 45 - 40},     {139, 45 - 40 - 30}, // more than 45 s off and under 70 % of the song
        {std::nullopt, 45},
    };
    for (const auto& c : cases)
        EXPECT_EQ(score_youtube_candidate(s, entry("aaaaaaaaaaa", "Artist - Song", c.duration, "Artist")),
                  c.score)
            << (c.duration ? *c.duration : -1);
    // A song under 60 s gets no length points at all, not even the 70 % test.
    EXPECT_EQ(score_youtube_candidate(song("Song", "Artist", 59),
                                      entry("aaaaaaaaaaa", "Artist - Song", 10, "Artist")),
              45);
}

TEST(ScoreYoutubeCandidate, ChannelsAndWords) {
    ExplicitSetting on(true);
    struct Case {
        const char* what;
        Track s;
        SearchEntry c;
        int32_t score;
    } cases[] = {
        // topic of the artist: +35, +25 title
        {"topic", song("Song", "Artist"), entry("x", "Song", std::nullopt, "Artist - Topic"), 35 + 25},
        // topic of somebody else: -80, and no -25 for the title not naming the artist
        {"other topic", song("Song", "Artist"), entry("x", "Song", std::nullopt, "Other - Topic"), -80 + 25},
        // a bare " - Topic" channel: empty base, -80
        {"bare topic", song("Song", "Artist"), entry("x", "Song", std::nullopt, " - Topic"), -80 + 25},
        // topic without artist names on the song: +35
        {"no names", song("Song", ""), entry("x", "Song", std::nullopt, "Whoever - Topic"), 35 + 25},
        // topic, and the title names the artist too: +35 +12
        {"topic + title", song("Song", "Artist"), entry("x", "Artist - Song", std::nullopt, "Artist - Topic"),
         35 + 12 + 25},
        // no channel match, title names the artist: +12
        {"title names", song("Song", "Artist"), entry("x", "Artist - Song", std::nullopt, "Uploads"),
         12 + 25},
        // nothing names the artist: -25
        {"unnamed", song("Song", "Artist"), entry("x", "Song", std::nullopt, "Uploads"), -25 + 25},
        // short channel key counts only when it holds a name; a longer one also when a name holds it
        {"contained", song("Song", "Neon Harbor Live"), entry("x", "Song", std::nullopt, "Neon Harbor"),
         20 + 25},
        {"short", song("Song", "Abcd"), entry("x", "Song", std::nullopt, "Abc"), -25 + 25},
        // featured artist found through match_key of the title
        {"featured", song("Song", "Main", 200, {"Red Fox B"}),
         entry("x", "REDFOX-B - Song", std::nullopt, "Uploads"), 12 + 25},
        // title miss: -100, and no +25
        {"miss", song("Song", "Artist"), entry("x", "Other Thing", std::nullopt, "Artist"), 20 - 100},
        // audio notes
        {"official audio", song("Song", "Artist"),
         entry("x", "Song (Official Audio)", std::nullopt, "Artist"), 20 + 25 + 8},
        {"audio", song("Song", "Artist"), entry("x", "Song audio", std::nullopt, "Artist"), 20 + 25 + 8},
        {"audio video", song("Song", "Artist"), entry("x", "Song audio video", std::nullopt, "Artist"),
         20 + 25},
        // music video -25, unless the song's own title is one
        {"video", song("Song", "Artist"), entry("x", "Song (Official Video)", std::nullopt, "Artist"),
         20 + 25 - 25},
        {"video song", song("Song (Official Video)", "Artist"),
         entry("x", "Song (Official Video)", std::nullopt, "Artist"), 20 + 25},
        // version words: once per word, also in the channel
        {"live", song("Song", "Artist"), entry("x", "Song (Live)", std::nullopt, "Artist"), 20 + 25 - 150},
        {"live live", song("Song (Live)", "Artist"), entry("x", "Song (Live)", std::nullopt, "Artist"),
         20 + 25},
        {"live remix", song("Song", "Artist"), entry("x", "Song (Live Remix)", std::nullopt, "Artist"),
         20 + 25 - 300},
        {"karaoke channel", song("Song", "Artist"), entry("x", "Artist - Song", std::nullopt, "Karaoke Hits"),
         12 + 25 - 150},
        // lyrics
        {"lyrics", song("Song", "Artist"), entry("x", "Song lyrics", std::nullopt, "Artist"), 20 + 25 - 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(score_youtube_candidate(c.s, c.c), c.score) << c.what;
}

TEST(ScoreYoutubeCandidate, ExplicitRules) {
    const Track dirty = song("Song", "Artist", 200, {}, true);
    const Track plain = song("Song", "Artist");
    const int32_t base = 20 + 25;
    struct Case {
        bool setting;
        Track s;
        SearchEntry c;
        int32_t score;
    } cases[] = {
        {true, dirty, entry("x", "Song (Clean)", std::nullopt, "Artist"), base - 30},
        {true, song("Song Clean", "Artist", 200, {}, true), entry("x", "Song Clean", std::nullopt, "Artist"),
         base},
        {true, dirty, entry("x", "Song (Explicit)", std::nullopt, "Artist"), base + 5},
        {false, dirty, entry("x", "Song (Clean)", std::nullopt, "Artist"), base + 20},
        {false, dirty, entry("x", "Song (Explicit)", std::nullopt, "Artist"), base - 15},
        {true, plain, entry("x", "Song (Clean)", std::nullopt, "Artist"), base}, // only for explicit songs
        // the badge counts for every song
        {true, plain, entry("x", "Song", std::nullopt, "Artist", true), base + 12},
        {false, plain, entry("x", "Song", std::nullopt, "Artist", true), base - 20},
        {false, dirty, entry("x", "Song", std::nullopt, "Artist", false), base},
    };
    for (const auto& c : cases) {
        ExplicitSetting setting(c.setting);
        EXPECT_EQ(score_youtube_candidate(c.s, c.c), c.score) << c.c.title << " setting " << c.setting;
    }
}

TEST(RankYoutubeCandidates, DropsAndOrders) {
    ExplicitSetting on(true);
    const Track s = song("Song", "Artist");
    const std::vector<SearchEntry> cands = {
        entry("video000001", "Song (Official Video)", 200, "Artist"), // 20+25+40-25 = 60, a video
        entry("audio000001", "Song", 230, "Artist"),                  // 20+25-15 = 30
        entry("audio000001", "Song", 200, "Artist"),                  // repeated id: skipped
        entry("", "Song", 200, "Artist"),                             // empty id
        entry("short00001", "Song", 200, "Artist"),                   // 10 characters
        entry("long00000001", "Song", 200, "Artist"),                 // 12 characters
        entry("bad\nid00001", "Song", 200, "Artist"),                 // a line feed in the id
        entry("negative001", "Song (Live)", 200, "Artist"),           // below 0
        entry("best0000001", "Song", 201, "Artist"),                  // 20+25+40 = 85
    };
    const auto ranked = rank_youtube_candidates(s, cands);
    std::vector<std::string> ids;
    for (const SearchEntry* e : ranked)
        ids.push_back(e->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"best0000001", "audio000001", "video000001"}));

    // The first of a repeated id is the one kept, even when it scored below 0.
    const std::vector<SearchEntry> repeated = {entry("dup00000001", "Song (Live)", 200, "Artist"),
                                               entry("dup00000001", "Song", 200, "Artist")};
    EXPECT_TRUE(rank_youtube_candidates(s, repeated).empty());
}

TEST(RankYoutubeCandidates, Confidence) {
    ExplicitSetting on(true);
    const Track s = song("Song", "Artist");
    // topic 35 + title 25 = 60 without a length
    EXPECT_TRUE(youtube_candidate_confident(s, entry("x", "Song", std::nullopt, "Artist - Topic")));
    // with a length 20 s off: 60 + 5 = 65, below 95
    EXPECT_FALSE(youtube_candidate_confident(s, entry("x", "Song", 220, "Artist - Topic")));
    // exact length: 60 + 40 = 100
    EXPECT_TRUE(youtube_candidate_confident(s, entry("x", "Song", 200, "Artist - Topic")));
    // never for other channels
    EXPECT_FALSE(youtube_candidate_confident(s, entry("x", "Artist - Song (Official Audio)", 200, "Artist")));
    // the uploader stands in for a missing channel
    SearchEntry up = entry("x", "Song", 200, std::nullopt);
    up.uploader = "Artist - Topic";
    EXPECT_TRUE(youtube_candidate_confident(s, up));
}

TEST(RankYoutubeCandidates, Helpers) {
    EXPECT_TRUE(is_music_video_title("Song [VIDEO]"));
    EXPECT_FALSE(is_music_video_title("Song (Audio)"));
    EXPECT_TRUE(prefer_audio_over_video(song("Song", "A"), "Song (Official Music Video)"));
    EXPECT_FALSE(prefer_audio_over_video(song("Song (Music Video)", "A"), "Song (Official Music Video)"));
    const std::vector<std::string> none;
    EXPECT_FALSE(text_has_any_word(none, "anything"));
    EXPECT_TRUE(is_video_id("dQw4w9WgXcQ"));
    EXPECT_FALSE(is_video_id("dQw4w9WgXc"));
    EXPECT_FALSE(is_video_id("dQw4w9WgXc%"));
}
