// The song credits dialog on the whole headless App: which items it shows for a reply, and a long
// list of people that scrolls inside the window with "Close" in reach.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "dialogs_harness.h"
#include "online/deezer/deezer_fetch.h"

namespace vorna {
namespace {

Track catalogue_song() {
    Track t;
    t.id = "dz:3135556";
    t.title = "Glass Hours";
    t.artist.name = "Luma Reyes";
    return t;
}

// Fills the dialog by setting the App's own fields, so the tests fetch nothing, then reads back
// the shapes that were drawn.
class CreditsDialog : public test::DialogsHarness {
protected:
    // The window is 1280 by 800 points from here on; the scrolling test compares the place of
    // "Close" with that height.
    void sized_begin() {
        begin();
        set_size(1280, 800);
        frames(2);
    }
    // Song and credits are both set before a frame runs, so no frame pairs one case's song with
    // another's credits. The App holds the credits as shared const data, hence the copy moved into
    // a new shared pointer.
    void show(const Track& song, SongCredits credits) {
        app->credits_song = song;
        app->credits_state = std::shared_ptr<const SongCredits>(std::make_shared<SongCredits>(std::move(credits)));
        frames(3);
    }
    // Reads the shapes of the latest frame only: after a change to the App, run a frame before
    // asking.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text)
                out.push_back(s.text);
        return out;
    }
    bool drew_any(const std::string& prefix) {
        for (const std::string& t : texts())
            if (t.starts_with(prefix))
                return true;
        return false;
    }
    // The pointer moves first, so that the wheel turn lands on what lies under `at`. Negative
    // notches go down the list.
    void wheel_over(ImVec2 at, float notches) {
        runner->push(gui::Event::moved(at.x, at.y));
        gui::Event e{gui::Event::Type::Wheel};
        e.y = notches;
        runner->push(e);
        frames(2);
    }
};

TEST_F(CreditsDialog, ShowsThePeopleAndTheFactsThatArrived) {
    sized_begin();
    Track featured = catalogue_song();
    featured.featured = {ArtistRef{"1", "Tomas Vell"}, ArtistRef{"2", "Ines Okafor"}};
    struct Case {
        const char* what;
        Track song;
        SongCredits credits;
        std::vector<std::string> shown, hidden;
    };
    // No contributor here is Luma Reyes, so her absence shows that the people who arrived replace
    // the song's own artists. The tempo 99.4 must come out as "99 BPM".
    SongCredits full;
    full.contributors = {{"Mara Quist", "Main artist"}, {"Oskar Lind", "Composer"}};
    full.album = "Northern Lights";
    full.label = "Northlight Records";
    full.release_date = "2024-03-08";
    full.genres = {DzGenre{"Pop"}, DzGenre{"Dance"}};
    full.bpm = 99.4f;
    full.isrc = "GBAYE2400001";
    // With a tempo but no contributors, the names must come from the song: its artist, then its
    // two featured ones.
    SongCredits bare;
    bare.bpm = 120.0f;
    const Case cases[] = {
        {"every fact", catalogue_song(), full,
         {"Mara Quist", "Main artist", "Oskar Lind", "Composer", "Album", "Northern Lights", "Released",
          "Mar 8, 2024", "Genre", "Pop, Dance", "Label", "Northlight Records", "Tempo", "99 BPM", "ISRC",
          "GBAYE2400001"},
         {"Luma Reyes"}},
        {"no people: the song's own artists", featured, bare,
         {"Main artist", "Luma Reyes", "Featured artist", "Tomas Vell", "Ines Okafor", "Tempo", "120 BPM"},
         {"Album", "Released", "Genre", "Label", "ISRC"}},
        {"no people and no featured artists", catalogue_song(), SongCredits{},
         {"Main artist", "Luma Reyes", "Close"},
         {"Featured artist", "Tempo"}},
    };
    for (const Case& c : cases) {
        show(c.song, c.credits);
        for (const std::string& t : c.shown)
            EXPECT_TRUE(drew(t)) << c.what << ": " << t;
        for (const std::string& t : c.hidden)
            EXPECT_FALSE(drew(t)) << c.what << ": " << t;
    }
}

TEST_F(CreditsDialog, HundredsOfPeopleScrollInsideTheWindow) {
    sized_begin();
    SongCredits many;
    for (int i = 0; i < 300; ++i)
        many.contributors.push_back({fmt::format("Person {}", i), "Composer"});
    // The ISRC is drawn below the people, so seeing it means the list has reached its end.
    many.isrc = "GBAYE2400001";
    show(catalogue_song(), many);

    const gui::WidgetInfo* close = widget("Close");
    ASSERT_TRUE(close);
    EXPECT_GT(close->rect.Min.y, 0);
    EXPECT_LT(close->rect.Max.y, 800);
    EXPECT_TRUE(drew("Person 0"));
    EXPECT_FALSE(drew("Person 299"));
    // Only the people in sight are laid out.
    size_t people = 0;
    for (const std::string& t : texts())
        people += t.starts_with("Person ");
    EXPECT_LT(people, 40u);

    const ImVec2 list(close->rect.GetCenter().x - 100, close->rect.Min.y - 100);
    // At most 60 turns of 5 notches, 300 in all, so a list that doesn't scroll fails the checks
    // below instead of looping forever.
    for (int i = 0; i < 60 && !drew("GBAYE2400001"); ++i)
        wheel_over(list, -5);
    EXPECT_TRUE(drew("Person 299"));
    EXPECT_TRUE(drew("GBAYE2400001"));
    EXPECT_FALSE(drew("Person 0"));

    ASSERT_TRUE(click("Close"));
    EXPECT_FALSE(app->credits_song);
    // The click has cleared the song; one more frame replaces the shapes that still held the
    // names.
    frame();
    EXPECT_FALSE(drew_any("Person "));
}

} // namespace
} // namespace vorna
