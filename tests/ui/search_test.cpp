// The search dropdown: its rows from plain inputs, and the box on the headless runner with a job
// launcher that keeps the suggestion requests, scripted typing, arrows and Enter.
#include <cmath>

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_harness.h"
#include "gui/headless.h"
#include "online/deezer/deezer_pages.h"
#include "support/temp.h"
#include "ui/search.h"
#include "ui/search_rows.h"

namespace vorna {
namespace {

using ui::SearchRow;

// Sets the id and name and leaves the other fields at their defaults. These two are also what the
// album and song helpers below copy from the artist passed to them.
ArtistInfo artist(std::string id, std::string name) {
    ArtistInfo a;
    a.id = std::move(id);
    a.name = std::move(name);
    return a;
}
AlbumInfo album(std::string id, std::string title, const ArtistInfo& by, std::string type = "album") {
    AlbumInfo a;
    a.id = std::move(id);
    a.title = std::move(title);
    a.artist.id = by.id;
    a.artist.name = by.name;
    a.record_type = std::move(type);
    return a;
}
// With the default rank of 0 a song has no popularity of its own. The ranking test passes 1000 for
// all its songs, so rank cannot tell them apart there.
Track song(std::string id, std::string title, const ArtistInfo& by, uint64_t rank = 0) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist.id = by.id;
    t.artist.name = by.name;
    t.rank = rank;
    return t;
}
PlaylistInfo playlist(std::string id, std::string title) {
    PlaylistInfo p;
    p.id = std::move(id);
    p.title = std::move(title);
    p.creator = "someone";
    return p;
}

// Keeps the rows' order, so comparing with an expected list checks the order as well as the
// contents.
std::vector<std::string> texts(const ui::DropdownRows& r, SearchRow::Kind kind) {
    std::vector<std::string> out;
    for (const SearchRow& row : r.rows)
        if (row.kind == kind)
            out.push_back(row.text);
    return out;
}
size_t hits(const ui::DropdownRows& r) {
    return texts(r, SearchRow::Kind::Hit).size();
}

TEST(SearchRows, SuggestionRows) {
    const TasteProfile none;
    // Mixed case on purpose: the suggestion rows show these lower-cased, while the recent rows of
    // an empty query must show them exactly as stored.
    const std::vector<std::string> recent = {"Queen Live", "abba", "QUEEN", "queen of the night", "Queens"};
    struct Case {
        const char* what;
        std::string query;
        std::vector<std::string> web;
        std::vector<std::string> want;
    };
    // The typed text keeps its case as the first row, and the rows after it are lower-cased. The
    // longest expected lists have four rows: for "q", "Queens" also begins with the query but is
    // left out, and for "Queen" the three recent searches leave no place for the web's "queen
    // band". For "abb", the web's "ABBA" is dropped because the recent "abba" is already there.
    const Case cases[] = {
        {"an empty query is the recent searches", "", {}, {}},
        {"one character: the text, then the recent searches it begins", "q", {},
         {"q", "queen live", "queen", "queen of the night"}},
        {"a recent search equal to the query once normalized is not repeated", "Queen", {"queen", "queen band"},
         {"Queen", "queen live", "queen of the night", "queens"}},
        {"web suggestions after the recent ones", "abb", {"abba gold", "ABBA", "abbey road", "nope"},
         {"abb", "abba", "abba gold", "abbey road"}},
        {"punctuation only: no suggestion row", "?!", {"?! song"}, {}},
    };
    for (const Case& c : cases) {
        const ui::DropdownRows r = ui::build_dropdown_rows(c.query, recent, &c.web, nullptr, none);
        // These rows have the kind Recent, not Suggestion, so they are compared with the whole
        // recent list and the case's empty want is not used.
        if (c.query.empty()) {
            EXPECT_EQ(texts(r, SearchRow::Kind::Recent), recent) << c.what;
            continue;
        }
        EXPECT_EQ(texts(r, SearchRow::Kind::Suggestion), c.want) << c.what;
        // Comparing whole vectors checks two things: there is one flag for each row, and none is
        // set when no results were given.
        EXPECT_EQ(r.in_library, std::vector<bool>(r.rows.size(), false)) << c.what;
    }

    // The first result artist matching the query brings its albums' and songs' titles.
    const ArtistInfo a = artist("1", "Queen");
    CatalogResults res;
    res.artists = {a};
    res.albums = {album("10", "Innuendo", a)};
    res.songs = {song("20", "Bohemian Rhapsody", a)};
    // No recent searches and no web list are passed, so the rows after the typed text can come
    // from the results alone.
    const ui::DropdownRows r = ui::build_dropdown_rows("que", {}, nullptr, &res, none);
    EXPECT_EQ(texts(r, SearchRow::Kind::Suggestion),
              (std::vector<std::string>{"que", "queen", "queen innuendo", "queen bohemian rhapsody"}));
}

TEST(SearchRows, HitsRankedAndLimited) {
    // Both names begin with the query, so both artists are candidates. The results list "2" first,
    // which means "1" can lead only through its score.
    const ArtistInfo q = artist("1", "Queen"), other = artist("2", "Queens of the Stone Age");
    CatalogResults res;
    res.artists = {other, q};
    for (int i = 0; i < 5; ++i)
        res.albums.push_back(album("a" + std::to_string(i), "Queen album " + std::to_string(i), q, i == 1 ? "ep" : "album"));
    for (int i = 0; i < 5; ++i)
        res.songs.push_back(song("s" + std::to_string(i), "Queen song " + std::to_string(i), q, 1000));
    for (int i = 0; i < 40; ++i)
        res.playlists.push_back(playlist("p" + std::to_string(i), "Queen hits " + std::to_string(i)));
    // Each entry tests a different effect: the like lifts a song, the follow sets a flag on the
    // artist "2", and the score lifts the artist "1".
    TasteProfile profile;
    profile.liked_song_ids = {"s4"};
    profile.followed_artist_ids = {"2"};
    profile.artist_scores["1"] = 0.5;

    const ui::DropdownRows r = ui::build_dropdown_rows("Queen", {}, nullptr, &res, profile);
    std::vector<const ui::SearchHit*> shown;
    std::vector<bool> flags;
    for (size_t i = 0; i < r.rows.size(); ++i)
        if (r.rows[i].hit) {
            // The pointers lead into r.rows. They hold for the rest of the test because r is const
            // and outlives them. The flags grow in step, so one index serves both vectors.
            shown.push_back(&*r.rows[i].hit);
            flags.push_back(r.in_library[i]);
        }
    ASSERT_EQ(shown.size(), 6u);
    // The artist the user plays more ranks above the one the results list first.
    ASSERT_TRUE(std::holds_alternative<ArtistInfo>(*shown[0]));
    EXPECT_EQ(std::get<ArtistInfo>(*shown[0]).id, "1");
    EXPECT_FALSE(flags[0]);
    // Changes the input for the next build only. The rows in r, and so shown and flags, still come
    // from the profile with the score.
    profile.artist_scores.clear();
    const ui::DropdownRows equal = ui::build_dropdown_rows("Queen", {}, nullptr, &res, profile);
    // Suggestion rows come before the hits, so the first hit's index has to be searched for. The
    // check after the loop guards the indexing that follows.
    size_t first = 0;
    while (first < equal.rows.size() && !equal.rows[first].hit)
        ++first;
    ASSERT_LT(first, equal.rows.size());
    EXPECT_EQ(std::get<ArtistInfo>(*equal.rows[first].hit).id, "2") << "equal ranks keep the results' order";
    EXPECT_TRUE(equal.in_library[first]) << "followed";
    profile.artist_scores["1"] = 0.5;
    size_t songs = 0, albums = 0, artists = 0;
    for (const ui::SearchHit* h : shown) {
        songs += std::holds_alternative<Track>(*h);
        albums += std::holds_alternative<AlbumInfo>(*h);
        artists += std::holds_alternative<ArtistInfo>(*h);
    }
    // Two artists match, but one is shown: of the six places, the other five go to other kinds.
    EXPECT_EQ(artists, 1u);
    EXPECT_LE(songs, 3u);
    EXPECT_LE(albums, 3u);
    // The liked song wins its 4 points over the unliked ones and carries its flag.
    bool liked_seen = false;
    for (size_t i = 0; i < shown.size(); ++i)
        if (auto* t = std::get_if<Track>(shown[i])) {
            // "s4" is the last of five songs with equal rank, so without the like it would not
            // come first.
            if (!liked_seen)
                EXPECT_EQ(t->id, "s4");
            liked_seen = true;
            EXPECT_EQ(flags[i], t->id == "s4");
        }
    // Without this the loop above would pass even if no song were shown at all.
    EXPECT_TRUE(liked_seen);
    // Scores that are not numbers still sort: they go last.
    profile.artist_scores["1"] = std::nan("");
    // A NaN compares false with every number, so a plain less-than over such scores is not the
    // strict weak order that a standard sort requires. The count shows that no row is lost.
    EXPECT_EQ(hits(ui::build_dropdown_rows("Queen", {}, nullptr, &res, profile)), 6u);
    // A divider sits only between the last suggestion and the first hit: rows come in that order.
    bool in_hits = false;
    for (const SearchRow& row : r.rows) {
        if (row.kind == SearchRow::Kind::Hit)
            in_hits = true;
        else
            EXPECT_FALSE(in_hits);
    }

    // Without loaded results there are no hits; a playlist deep in the list can score below zero
    // and still show when little else matches.
    EXPECT_EQ(hits(ui::build_dropdown_rows("Queen", {}, nullptr, nullptr, profile)), 0u);
    // Of forty playlists just the last one, p39, matches "Night". The two rows expected are the
    // typed text and that playlist, so the 39 others must be left out.
    CatalogResults deep;
    for (int i = 0; i < 40; ++i)
        deep.playlists.push_back(playlist("p" + std::to_string(i), i == 39 ? "Night mix" : "other"));
    const ui::DropdownRows d = ui::build_dropdown_rows("Night", {}, nullptr, &deep, TasteProfile{});
    ASSERT_EQ(d.rows.size(), 2u);
    EXPECT_EQ(std::get<PlaylistInfo>(*d.rows[1].hit).id, "p39");
}

TEST(SearchRows, KindLinesPicturesAndEmphasis) {
    const ArtistInfo a = artist("1", "Björk");
    // The space after the last escape is needed: a hex escape takes in all the hex digits that
    // follow, and the B of the name is one.
    EXPECT_EQ(ui::hit_kind_line(album("1", "Homogenic", a, "ep")), "EP \xE2\x80\xA2 Björk");
    // A record type that is not known falls back to "Album".
    EXPECT_EQ(ui::hit_kind_line(album("1", "Homogenic", a, "whatever")), "Album \xE2\x80\xA2 Björk");
    EXPECT_EQ(ui::hit_kind_line(album("1", "Homogenic", a, "compile")), "Compilation \xE2\x80\xA2 Björk");
    EXPECT_EQ(ui::hit_kind_line(a), "Artist");
    Track t = song("1", "Jóga", a);
    // The first address is empty, so the picture has to come from the second.
    t.artwork = LegacyArtwork{std::nullopt, std::string("https://x/480")};
    EXPECT_EQ(ui::hit_picture(t), "https://x/480");
    AlbumInfo al = album("1", "x", a);
    al.cover = "https://x/big";
    // The large cover is used as long as there is no small one. Once cover_small is set, it is
    // preferred.
    EXPECT_EQ(ui::hit_picture(al), "https://x/big");
    al.cover_small = "https://x/small";
    EXPECT_EQ(ui::hit_picture(al), "https://x/small");

    // The result counts bytes of the text, not characters: "björk" has five letters, but ö takes
    // two bytes in UTF-8, which makes 6.
    EXPECT_EQ(ui::emphasised_prefix("björk homogenic", "BJÖRK"), 6u) << "the folded beginning";
    // The query folds to five bytes, and the first five bytes of the text are "björ", so the two
    // differ.
    EXPECT_EQ(ui::emphasised_prefix("björk homogenic", "BJORK"), 0u) << "five bytes of the text are not \"bjork\"";
    EXPECT_EQ(ui::emphasised_prefix("the björk", "bjork"), 0u);
    EXPECT_EQ(ui::emphasised_prefix("ab", "abc"), 0u) << "a longer query emphasises nothing";
    // The query is two bytes long, and "bö" cut after two bytes would end in the middle of the ö.
    EXPECT_EQ(ui::emphasised_prefix("bö", "bo"), 0u) << "a cut inside a character";
}

class SearchBox : public test::AppHarness {
protected:
    // The launcher below stores the bodies and these tests never run them. A request therefore
    // stays pending for good, and loaded data has to be put into the app's caches by hand.
    std::vector<std::pair<std::string, std::function<void()>>> jobs;
    SearchBox() {
        // Returning true tells the caller that the job was started, although its body is just
        // kept.
        options.start_job = [this](std::string label, std::function<void()> body) {
            jobs.emplace_back(std::move(label), std::move(body));
            return true;
        };
    }
    void start_box() {
        start();
        set_size(1280, 800);
        runner->run_until_idle();
        runner->step(20.0);
        runner->run_until_idle();
    }
    void frame() { runner->step(1.0 / 60.0); }
    // Press and release go into separate frames, so one call advances the program by two frames.
    void key(int scancode, uint16_t mods = 0) {
        runner->push(gui::Event::key(scancode, true, mods));
        frame();
        runner->push(gui::Event::key(scancode, false, mods));
        frame();
    }
    // The text comes from the typed event. The A key is pressed whatever the text is. Text is
    // added to what the field already holds, so "a" and then "B" make "aB".
    void type(const std::string& text) {
        runner->push(gui::Event::key(SDL_SCANCODE_A, true));
        runner->push(gui::Event::typed(text));
        frame();
        runner->push(gui::Event::key(SDL_SCANCODE_A, false));
        frame();
    }
    // Counts by label, because the list holds the jobs of every kind that the app has asked for.
    size_t suggestion_jobs() const {
        size_t n = 0;
        for (const auto& j : jobs)
            n += j.first == "suggestions";
        return n;
    }
    const gui::WidgetInfo* widget(const std::string& label) { return runner->ctx().find_widget(label); }
    void click_widget(const std::string& label) {
        const gui::WidgetInfo* w = widget(label);
        // A failed assertion here returns from this helper alone, and the calling test goes on.
        ASSERT_TRUE(w) << label;
        // The centre is copied before the first frame, so w is not read again after the widgets
        // have been redrawn.
        const ImVec2 c = w->rect.GetCenter();
        runner->push(gui::Event::moved(c.x, c.y));
        frame();
        runner->push(gui::Event::press(0, true));
        frame();
        runner->push(gui::Event::press(0, false));
        frame();
    }
    // Stores finished results under the key of the search page, so searching this text finds them
    // without a job. The query must match the typed text, capitals included.
    void ready_search(const std::string& query, CatalogResults results) {
        PageData data;
        data.value = PageData::Search{std::make_shared<const CatalogResults>(std::move(results))};
        PageEntry e;
        e.state = PageEntry::Ready{std::make_shared<const PageData>(std::move(data))};
        app->page_cache["search:" + query] = std::move(e);
    }
};

TEST_F(SearchBox, SuggestionsOneJobPerTextAndNoneOutsideNormalMode) {
    start_box();
    key(SDL_SCANCODE_K, gui::ModCtrl);
    frame();
    type("a");
    ASSERT_EQ(app->search_text, "a");
    ASSERT_TRUE(runner->ctx().focus().has(ui::search_field_id()));
    frame();
    EXPECT_EQ(suggestion_jobs(), 0u) << "one character asks for nothing";
    EXPECT_TRUE(widget("a")) << "the typed text is the first row";
    type("B");
    EXPECT_EQ(suggestion_jobs(), 1u);
    EXPECT_EQ(app->suggestions_rx->query, "ab") << "asked for the lower-cased text";
    frame();
    frame();
    EXPECT_EQ(suggestion_jobs(), 1u) << "a pending text is not asked again";
    type("c");
    EXPECT_EQ(suggestion_jobs(), 2u);
    // The job for "ab" never answered, so this also shows that a pending request does not hold
    // back the next one.
    EXPECT_EQ(app->suggestions_rx->query, "abc") << "a new text replaces the running job";

    // A cached list is used in any mode; a new text starts nothing outside the normal mode.
    app->suggestion_cache["abcd"] = {"abcd efg"};
    perf_set_mode(Mode::Gaming, {});
    type("d");
    // The field holds "aBcd", so the cached list is looked up by the lower-cased text.
    EXPECT_TRUE(widget("abcd efg"));
    type("e");
    EXPECT_EQ(suggestion_jobs(), 2u);
    // The mode is shared by the whole process, so it has to be put back for the tests that follow.
    // The checks above are EXPECTs, which do not end the test, so this line is reached even when
    // one fails.
    perf_set_mode(Mode::Normal, {});
}

TEST_F(SearchBox, ArrowsEnterAndRecentSearches) {
    start_box();
    // "queen" is there twice so that the list has two rows with the same text, one at each end.
    app->saved.recent_searches = {"queen", "abba", "queen"};
    key(SDL_SCANCODE_K, gui::ModCtrl);
    frame();
    ASSERT_TRUE(widget("Clear history"));
    ASSERT_TRUE(widget("abba"));
    // ArrowUp with nothing selected keeps nothing; Down selects the first, stops at the last.
    key(SDL_SCANCODE_UP);
    // Five presses for three rows: the extra ones must neither wrap round to the first row nor
    // clear the selection.
    for (int i = 0; i < 5; ++i)
        key(SDL_SCANCODE_DOWN);
    const gui::WidgetInfo* last = nullptr;
    for (const gui::WidgetInfo& w : runner->ctx().access_log())
        if (w.selected && *w.selected && w.label == "queen")
            last = &w;
    ASSERT_TRUE(last) << "the last row is selected";
    // The label alone cannot tell the first "queen" from the last. Reaching "abba" by one step up
    // proves that the selection was on the third row.
    key(SDL_SCANCODE_UP);
    ASSERT_TRUE(widget("Remove abba")) << "the selected recent row shows its remove button";
    click_widget("Remove abba");
    EXPECT_EQ(app->saved.recent_searches, (std::vector<std::string>{"queen", "queen"}));
    EXPECT_EQ(app->page.kind, Page::Kind::Home) << "removing opens nothing";

    // Enter on a selected recent row opens its search; the top bar does not search again.
    key(SDL_SCANCODE_K, gui::ModCtrl);
    frame();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    frame();
    EXPECT_EQ(app->search_text, "queen");
    EXPECT_EQ(app->page, Page::search("queen"));
    EXPECT_EQ(app->saved.recent_searches.front(), "queen");
    EXPECT_FALSE(runner->ctx().focus().has(ui::search_field_id()));
    frame();
    EXPECT_FALSE(widget("Clear history")) << "closed once the field lost the focus";

    // With text in the field the box would offer suggestions. An empty field brings back the
    // recent searches and their clear button.
    app->search_text.clear();
    key(SDL_SCANCODE_K, gui::ModCtrl);
    frame();
    click_widget("Clear history");
    EXPECT_TRUE(app->saved.recent_searches.empty());
}

TEST_F(SearchBox, InstantResultsOpenAndSave) {
    start_box();
    const ArtistInfo q = artist("27", "Queen");
    CatalogResults res;
    res.artists = {q};
    res.albums = {album("300", "Queen II", q)};
    ready_search("Queen", res);
    key(SDL_SCANCODE_K, gui::ModCtrl);
    frame();
    type("Queen");
    // One second is well past the wait of 0.35 s after the last keystroke.
    runner->step(1.0); // the drain runs the text as a search; its results are already loaded
    frame();
    ASSERT_TRUE(widget("Follow"));
    click_widget("Follow");
    ASSERT_EQ(app->saved.followed_artists.size(), 1u);
    EXPECT_EQ(app->saved.followed_artists[0].id, "27");
    EXPECT_EQ(app->page, Page::search("Queen")) << "the button does not open the row";

    key(SDL_SCANCODE_K, gui::ModCtrl);
    frame();
    // The reopened box draws the row from the saved state, so the button's label has changed from
    // "Follow".
    ASSERT_TRUE(widget("Following"));
    ASSERT_TRUE(widget("Queen II"));
    click_widget("Queen II");
    EXPECT_EQ(app->page, Page::album("300"));
    ASSERT_FALSE(app->saved.recent_searches.empty());
    EXPECT_EQ(app->saved.recent_searches.front(), "Queen") << "the typed text is remembered, not the title";
}

TEST_F(SearchBox, SearchingLineWhileTheResultsLoad) {
    start_box();
    key(SDL_SCANCODE_K, gui::ModCtrl);
    frame();
    type("zz top");
    EXPECT_TRUE(runner->ctx().find_widget("zz top"));
    // The search starts 0.35 s after the last keystroke; a loader that never answers keeps the
    // searching line, which the drawn frame asks repaints for.
    EXPECT_TRUE(app->paste_changed_at);
    runner->step(0.5);
    frame();
    // The mark is set while a typed text waits for its search, and it is cleared once the search
    // has started.
    EXPECT_FALSE(app->paste_changed_at);
    EXPECT_EQ(app->page, Page::search("zz top"));
}

} // namespace
} // namespace vorna
