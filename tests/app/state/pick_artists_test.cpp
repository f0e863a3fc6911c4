// The artist picker's state and searches: debounce on a stepped clock, stale generations, the genre
// merge, the chart fallback and errors.
#include <gtest/gtest.h>

#include <map>

#include "app/state/pick_artists.h"

namespace vorna {
namespace {

ArtistInfo artist(std::string id) {
    ArtistInfo a;
    a.id = id;
    a.name = "Artist " + id;
    return a;
}

std::vector<std::string> ids(const std::vector<ArtistInfo>& list) {
    std::vector<std::string> out;
    for (const ArtistInfo& a : list)
        out.push_back(a.id);
    return out;
}

// Searches are kept and run when the test says; every call is recorded.
struct PickArtistsState : ::testing::Test {
    // Declared before signal, whose clock function reads it, so that it is initialised first.
    // Tests move time by adding to it.
    double clock = 100.0;
    std::shared_ptr<gui::RepaintSignal> signal = std::make_shared<gui::RepaintSignal>([this] { return clock; });
    gui::RepaintHandle repaint{signal, gui::main_viewport};
    std::vector<std::function<void()>> pending;
    std::vector<std::string> searched;
    std::vector<std::pair<uint32_t, uint32_t>> genres_asked;
    // Replies by genre id. A genre without an entry here fails with "offline", which is how the
    // tests make one genre of several fail.
    std::map<uint32_t, Result<std::vector<ArtistInfo>>> genre_replies;
    Result<std::vector<ArtistInfo>> search_reply = std::vector<ArtistInfo>{};
    bool refuse = false;
    PickArtists state;

    // The functions capture the fixture and not its values, so a reply or a refuse flag changed
    // after this call still takes effect when they run.
    PickArtistsCalls calls() {
        PickArtistsCalls c;
        c.search = [this](const std::string& text) {
            searched.push_back(text);
            return search_reply;
        };
        c.genre_artists = [this](uint32_t genre, uint32_t limit) -> Result<std::vector<ArtistInfo>> {
            genres_asked.emplace_back(genre, limit);
            const auto it = genre_replies.find(genre);
            // The Result type is spelled out because both arms of the conditional need one common
            // type, and fail alone does not have it.
            return it == genre_replies.end() ? Result<std::vector<ArtistInfo>>(fail(std::string("offline")))
                                             : it->second;
        };
        c.start = [this](std::function<void()> body) {
            if (refuse)
                return false;
            // The body is only stored. Nothing is searched until run_all, which lets a test look
            // at the loading state in between.
            pending.push_back(std::move(body));
            return true;
        };
        return c;
    }
    void run_all() {
        // The list is moved out before the loop, so a body that started another search would add
        // to a fresh pending list and not to the one being walked. The clear gives the moved-from
        // vector a known state.
        auto now = std::move(pending);
        pending.clear();
        for (auto& b : now)
            b();
    }
    void poll() { pick_artists_poll(state, clock, repaint, calls()); }
    // Does what an edit in the search field leaves behind: the new text and the time of the
    // change, from which the wait is counted.
    void type(std::string text) {
        state.query = std::move(text);
        state.change_time = clock;
    }
};

// Each edit restarts the wait. The second edit comes 0.3 s after the first; 0.44 s later nothing
// has started, and at 0.46 s exactly one search starts, for the last text only.
TEST_F(PickArtistsState, TypingRestsBeforeOneSearch) {
    type("ad");
    poll();
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(signal->earliest(), clock + 0.15); // polled again without other input
    clock += 0.3;
    type("adele");
    poll();
    clock += 0.44;
    poll(); // 0.74 s after the first edit, 0.44 s after the second: still waiting
    EXPECT_TRUE(pending.empty());
    clock += 0.02;
    poll();
    ASSERT_EQ(pending.size(), 1u);
    // Starting the search uses up the change time; otherwise the next poll would start the same
    // search again.
    EXPECT_FALSE(state.change_time);
    EXPECT_TRUE(state.loading);
    search_reply = std::vector<ArtistInfo>{}; // a name that finds nobody
    run_all();
    poll();
    EXPECT_EQ(searched, (std::vector<std::string>{"adele"}));
    EXPECT_FALSE(state.loading);
    EXPECT_TRUE(state.found_artists.empty());
    EXPECT_FALSE(state.error_text);
}

TEST_F(PickArtistsState, ChartGenresAndTheirMerge) {
    // Spaces only and no genre: the chart artists.
    genre_replies[0] = std::vector<ArtistInfo>{artist("1"), artist("2")};
    state.query = "   ";
    pick_artists_start_search(state, repaint, calls());
    run_all();
    poll();
    // Genre 0 stands for the chart and is asked once, with a limit of 36 instead of the 24 used
    // for each chosen genre below.
    EXPECT_EQ(genres_asked, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 36}}));
    EXPECT_EQ(ids(state.found_artists), (std::vector<std::string>{"1", "2"}));

    // Five genres: the first four, merged by turns, a shared artist at its first place.
    genres_asked.clear();
    genre_replies[116] = std::vector<ArtistInfo>{artist("a"), artist("s"), artist("b")};
    genre_replies[132] = std::vector<ArtistInfo>{artist("s"), artist("c")};
    genre_replies[152] = std::vector<ArtistInfo>{artist("d")}; // 165 fails: an empty list
    state.query.clear();
    state.chosen_genres = {116, 132, 165, 152, 85};
    pick_artists_start_search(state, repaint, calls());
    run_all();
    poll();
    // Genre 85 is the fifth choice and is never asked. Genre 165 is asked and fails, but this does
    // not spoil the answers of the others.
    EXPECT_EQ(genres_asked, (std::vector<std::pair<uint32_t, uint32_t>>{{116, 24}, {132, 24}, {165, 24}, {152, 24}}));
    // First turn: a from 116, s from 132, nothing from 165, d from 152. Second turn: s from 116 is
    // already there and is skipped, then c from 132. Third turn: b from 116. Together a, s, d, c,
    // b.
    EXPECT_EQ(ids(state.found_artists), (std::vector<std::string>{"a", "s", "d", "c", "b"}));

    // Genres that give nobody: the error text, and the artists found before stay.
    state.chosen_genres = {165};
    pick_artists_start_search(state, repaint, calls());
    run_all();
    poll();
    EXPECT_EQ(state.error_text, pick_artists_failed_text);
    EXPECT_EQ(state.found_artists.size(), 5u);
    // A new search clears the error at once.
    state.query = "x";
    pick_artists_start_search(state, repaint, calls());
    EXPECT_FALSE(state.error_text);
}

TEST_F(PickArtistsState, OlderAnswersAreDropped) {
    search_reply = std::vector<ArtistInfo>{artist("old")};
    state.query = "old";
    pick_artists_start_search(state, repaint, calls());
    // The first search's body is set aside before the second search starts, so that it can answer
    // late.
    auto older = std::move(pending);
    pending.clear();
    state.query = "new";
    pick_artists_start_search(state, repaint, calls());
    // Each start raises the generation by one, and an answer counts only if it carries the current
    // number.
    EXPECT_EQ(state.generation, 2u);
    for (auto& b : older)
        b(); // its channel is gone; nothing arrives
    poll();
    EXPECT_TRUE(state.loading);
    EXPECT_TRUE(state.found_artists.empty());

    // A stale message on the current channel is dropped too.
    auto [tx, rx] = make_channel<PickArtistsMessage>();
    // Replacing the receiver lets the test send messages with chosen generation numbers; the
    // search still pending from above no longer has a way to answer.
    state.receiver = std::move(rx);
    tx.send(PickArtistsMessage{1, std::vector<ArtistInfo>{artist("stale")}});
    tx.send(PickArtistsMessage{2, std::vector<ArtistInfo>{artist("fresh")}});
    // One poll must go past the message of generation 1 and still take that of generation 2;
    // stopping at the stale one would leave the picker loading.
    poll();
    EXPECT_FALSE(state.loading);
    EXPECT_EQ(ids(state.found_artists), (std::vector<std::string>{"fresh"}));
}

TEST_F(PickArtistsState, FailuresShowTheirText) {
    search_reply = fail(std::string("Couldn't connect to the catalog."));
    state.found_artists = {artist("kept")};
    state.query = "x";
    pick_artists_start_search(state, repaint, calls());
    run_all();
    poll();
    EXPECT_EQ(state.error_text, "Couldn't connect to the catalog.");
    EXPECT_EQ(ids(state.found_artists), (std::vector<std::string>{"kept"}));

    // When start returns false no body will ever answer, so the search has to end its loading
    // state and set the error within the same call, without a poll.
    refuse = true;
    pick_artists_start_search(state, repaint, calls());
    EXPECT_FALSE(state.loading);
    EXPECT_EQ(state.error_text, pick_artists_failed_text);

    // A search body that throws still answers.
    refuse = false;
    PickArtistsCalls throwing = calls();
    // The exception must be caught inside the started body. If it escaped, run_all would throw
    // here, and in a search without an answer loading would stay on.
    throwing.search = [](const std::string&) -> Result<std::vector<ArtistInfo>> { throw std::runtime_error("x"); };
    pick_artists_start_search(state, repaint, throwing);
    run_all();
    pick_artists_poll(state, clock, repaint, throwing);
    EXPECT_FALSE(state.loading);
    EXPECT_EQ(state.error_text, pick_artists_failed_text);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

// The rows agree with gaps of 12 between cards: 4 × 128 + 3 × 12 = 548 for 552 available, and 2 ×
// 117.5 + 12 = 247 for 251. Zero and negative widths still give two columns with a card width of
// 1, so the width never drops to zero or below.
TEST(PickArtistsRules, GridColumnsAndCards) {
    struct Row {
        float available;
        size_t columns;
        float card;
    };
    // w = available − 4: 548 gives 4 columns of 128; below 248 still two; 0 clamps at 1.
    for (const Row& r : {Row{552, 4, 128}, Row{251, 2, 117.5f}, Row{4, 2, 1}, Row{0, 2, 1}, Row{-50, 2, 1}}) {
        const PickerGrid g = pick_artists_grid(r.available);
        EXPECT_EQ(g.columns, r.columns) << r.available;
        EXPECT_FLOAT_EQ(g.card_width, r.card) << r.available;
    }
    EXPECT_EQ(std::size(picker_genres), 12u);
    EXPECT_EQ(picker_genres[0].id, 116u);
}

TEST(PickArtistsRules, ChipsPicksAndContinue) {
    std::vector<std::function<void()>> pending;
    PickArtistsCalls calls;
    calls.start = [&](std::function<void()> body) {
        pending.push_back(std::move(body));
        return true;
    };
    PickArtists state;
    state.query = "typed";
    state.change_time = 5.0;
    // Choosing a genre drops the typed text and its waiting search, and starts a search at once.
    // The three toggles in this test therefore bring the generation to 3, the one that removes a
    // chip included.
    pick_artists_toggle_genre(state, 132, {}, calls);
    EXPECT_EQ(state.chosen_genres, (std::vector<uint32_t>{132}));
    EXPECT_TRUE(state.query.empty());
    EXPECT_FALSE(state.change_time);
    EXPECT_EQ(pending.size(), 1u);
    pick_artists_toggle_genre(state, 152, {}, calls);
    pick_artists_toggle_genre(state, 132, {}, calls); // a selected chip leaves
    EXPECT_EQ(state.chosen_genres, (std::vector<uint32_t>{152}));
    EXPECT_EQ(state.generation, 3u);

    ArtistInfo a;
    a.id = "1";
    a.name = "One";
    ArtistInfo same = a;
    same.fans = 99; // the same artist from another search
    pick_artists_toggle_pick(state, a);
    // Picks are compared by id and not by the whole record: the copy with other fans still takes
    // the first pick out again.
    pick_artists_toggle_pick(state, same);
    EXPECT_TRUE(state.picked_artists.empty());
    pick_artists_toggle_pick(state, a);
    EXPECT_TRUE(pick_artists_is_picked(state, "1"));

    EXPECT_FALSE(pick_artists_can_continue(2));
    EXPECT_TRUE(pick_artists_can_continue(3));
    EXPECT_FALSE(pick_artists_enter_continues(1, 2, false));
    EXPECT_FALSE(pick_artists_enter_continues(1, 3, true)); // Enter in the search field
    EXPECT_FALSE(pick_artists_enter_continues(0, 3, false));
    EXPECT_TRUE(pick_artists_enter_continues(2, 3, false));
}

TEST(PickArtistsRules, ContinueFollowsAndTheDialogOpensOnce) {
    auto artist = [](std::string id) {
        ArtistInfo a;
        a.id = id;
        return a;
    };
    // New picks go in front in the order they were picked. Artist 2 is already followed and keeps
    // its old place, so 9, 2 becomes 1, 3, 9, 2 without a duplicate.
    std::vector<ArtistInfo> followed = {artist("9"), artist("2")};
    follow_picked_artists(followed, {artist("1"), artist("2"), artist("3")});
    std::vector<std::string> order;
    for (const ArtistInfo& a : followed)
        order.push_back(a.id);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "3", "9", "2"}));

    // With the first two arguments false and 0, the dialog opens for a third argument of 4 but not
    // for 5. A first argument of true wins over the rest, so nothing is done a second time.
    EXPECT_EQ(pick_artists_start_rule(false, 0, 4), PickerStart::Open);
    EXPECT_EQ(pick_artists_start_rule(false, 0, 5), PickerStart::MarkPicked);
    EXPECT_EQ(pick_artists_start_rule(false, 1, 0), PickerStart::MarkPicked);
    EXPECT_EQ(pick_artists_start_rule(true, 0, 0), PickerStart::Nothing);
}

} // namespace
} // namespace vorna
