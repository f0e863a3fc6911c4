// The charts page on the headless App: the title and key per genre, the genre picker, the empty
// chart and a failed one.
#include <gtest/gtest.h>

#include "home_pages_harness.h"
#include "ui/pages/charts.h"

namespace vorna {
namespace {

using K = Page::Kind;

// Loaders only queue a job here and finish_all() runs it, so a test can look at the page before
// and after its data arrives. Each test calls serve() before start_tall().
class PagesCharts : public test::TallRouterHarness {
protected:
    std::map<uint32_t, std::vector<Track>> charts;
    int chart_calls = 0;
    // The map is read when the job runs, and charts[genre] adds an empty list for a genre the test
    // didn't fill. That is how a test gets an empty chart without a failure.
    void serve() {
        loaders.charts = [this](uint32_t genre) -> PageOutcome {
            ++chart_calls;
            return data_of(PageData::Songs{charts[genre]});
        };
    }
    // Opens the picker and clicks a row of its list.
    void pick(const std::string& current, const std::string& row) {
        // The picker's button is labelled with the current choice. Its rows exist only once the
        // open list has been drawn, hence the frame between the clicks. A failed ASSERT here
        // leaves pick() but not the calling test.
        ASSERT_TRUE(click(current)) << current;
        frame();
        ASSERT_TRUE(click(row)) << row;
        frame();
    }
};

// A number that names no genre, such as 7, falls back to the name used for 0. Only a real genre
// adds its name to the title.
TEST(ChartGenres, NamesAndTitles) {
    EXPECT_EQ(pages::chart_genres.size(), 27u);
    EXPECT_EQ(pages::chart_genres[9].name, "Metal");
    EXPECT_EQ(pages::chart_genres[9].number, 464u);
    EXPECT_EQ(pages::chart_genres[17].name, "Films/Games");
    EXPECT_EQ(pages::chart_genres[26].number, 95u);
    EXPECT_EQ(pages::chart_genre_name(0), "All genres");
    EXPECT_EQ(pages::chart_genre_name(152), "Rock");
    EXPECT_EQ(pages::chart_genre_name(7), "All genres");
    EXPECT_EQ(pages::charts_title(0), "Charts");
    EXPECT_EQ(pages::charts_title(152), "Charts · Rock");
}

TEST_F(PagesCharts, ChoosingAGenreLoadsItsChartAndAKnownOneShowsAtOnce) {
    charts[0] = songs("All ", 3);
    charts[152] = songs("Rock ", 2);
    serve();
    start_tall();
    open(Page(K::Charts));
    EXPECT_TRUE(drew("Charts"));
    EXPECT_TRUE(drew("The 100 most popular songs right now"));
    // The genre is part of the entry's key, so each chart is cached on its own.
    ASSERT_NE(entry("charts:0"), nullptr);
    EXPECT_EQ(skeleton_rows_drawn(), 10u);
    finish_all();
    EXPECT_TRUE(drew("All 3"));
    EXPECT_NE(widget("Shuffle"), nullptr);

    pick("\xee\x8d\x80  All genres", "Rock"); // the music-notes icon, two spaces, the name
    EXPECT_EQ(app->chart_genre, 152u);
    EXPECT_TRUE(drew("Charts · Rock"));
    ASSERT_NE(entry("charts:152"), nullptr) << "the new choice loads in the same frame";
    finish_all();
    EXPECT_TRUE(drew("Rock 2"));
    // The open list marks the chosen genre.
    ASSERT_TRUE(click("\xee\x8d\x80  Rock"));
    frame();
    const gui::WidgetInfo* rock = widget("Rock");
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->selected, std::optional<bool>(true));
    ASSERT_TRUE(click("All genres"));
    frame();
    EXPECT_EQ(app->chart_genre, 0u);
    EXPECT_TRUE(drew("All 3")) << "still cached: shown at once";
    for (const auto& job : jobs)
        EXPECT_NE(job.label, "page-data") << "a cached chart loads nothing";
    // One call for genre 0 and one for 152; going back to 0 added none.
    EXPECT_EQ(chart_calls, 2);
}

TEST_F(PagesCharts, AGenreFromTheHomeChipsIsSelectedInTheList) {
    serve();
    start_tall();
    // Set before the page opens, as a choice made elsewhere would be. Genre 466 has no songs here,
    // which the title and the list don't depend on.
    app->chart_genre = 466;
    open(Page(K::Charts));
    EXPECT_TRUE(drew("Charts · Folk"));
    ASSERT_TRUE(click("\xee\x8d\x80  Folk"));
    frame();
    ASSERT_NE(widget("Folk"), nullptr);
    EXPECT_EQ(widget("Folk")->selected, std::optional<bool>(true));
    EXPECT_EQ(widget("Pop")->selected, std::optional<bool>(false));
}

TEST_F(PagesCharts, EmptyAndFailedCharts) {
    serve();
    start_tall();
    open(Page(K::Charts));
    finish_all();
    EXPECT_TRUE(drew("Nothing here yet"));
    EXPECT_TRUE(drew("No chart for this genre right now."));
    EXPECT_EQ(widget("Shuffle"), nullptr);

    // The failing loader goes in through the options and a second start_tall(). The counter
    // restarts because the empty chart above was already counted.
    loaders.charts = [this](uint32_t) -> PageOutcome {
        ++chart_calls;
        return fail(std::string("Deezer is busy."));
    };
    options.page_loaders = loaders;
    chart_calls = 0;
    start_tall();
    open(Page(K::Charts));
    finish_all();
    EXPECT_TRUE(drew("Deezer is busy."));
    // The page asks for its chart every frame, but a failed one only through "Try again".
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(chart_calls, 1);
    ASSERT_TRUE(click("Try again"));
    // The click only queues the job; the count goes from 1 to 2 once finish_all() runs it.
    EXPECT_EQ(jobs.size(), 1u);
    finish_all();
    EXPECT_EQ(chart_calls, 2);
}

TEST_F(PagesCharts, PlayStartsTheChart) {
    charts[0] = songs("All ", 4);
    serve();
    start_tall();
    open(Page(K::Charts));
    finish_all();
    // There is no break in the loop, so the last widget labelled "Play" is taken. The pointer
    // leads into the access log and is used before another frame is drawn.
    const gui::WidgetInfo* play = nullptr;
    for (const auto& w : ctx().access_log())
        if (w.label == "Play")
            play = &w;
    ASSERT_NE(play, nullptr);
    click_at(play->rect.GetCenter());
    EXPECT_EQ(test::ids_of(app->queue), test::ids_of(charts[0]));
    EXPECT_EQ(app->playing_page, std::optional<Page>(Page(K::Charts)));
}

} // namespace
} // namespace vorna
