// The diagnostics page on the headless App: its jobs held by the test, the four services answered by
// the fake server, folders opened through the fake xdg-open, texts read from the shape log.
#include <algorithm>
#include <climits>
#include <fstream>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/problems.h"
#include "base/tr.h"
#include "base/version.h"
#include "fakes/fake_server.h"
#include "router_harness.h"
#include "services/diag.h"
#include "services/update.h"
#include "ui/parts/dialog_seams.h"
#include "ui/pages/diagnostics.h"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;
using fakes::FakeServer;
using fakes::Reply;

// The fixture steps the app one frame at a time, while the background jobs that the page starts
// wait in a list until a test runs or drops them. This lets a test look at the page before, during
// and after a scan or a self-test. Results are read from the texts, positions and colours in the
// shape log, from the widgets and from the app's diagnostics state. A finished or dropped job
// shows only once the page draws again, so the usual order is to run, draw a frame and then check.
constexpr Color failure_red = Color::rgb(229, 83, 75);

class DiagnosticsPage : public RouterHarness {
protected:
    DiagnosticsPage() {
        // The fake desktop folder comes first, so its xdg-open is found before a real one. All
        // three variables are set in the constructor, before a test builds its App.
        env.set("PATH", std::string(VORNA_TEST_DIR) + "/fakes/desktop:/usr/bin:/bin");
        env.set("VORNA_FAKE_DESKTOP_LOG", (dir / "desktop.log").string());
        // Nothing creates this folder, so the page reports yt-dlp and Deno as not installed
        // whatever the machine has.
        env.set("VORNA_TOOLS_DIR", (dir / "no-tools").string());
    }

    // A window tall enough for the whole page, so every row is drawn and clickable.
    void start_tall() {
        options.page_loaders = loaders;
        gui::HeadlessOptions tall;
        tall.window.width = 1100;
        tall.window.height = 9000;
        runner = std::make_unique<gui::HeadlessRunner>(
            tall,
            [this](gui::Ctx& c, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(c, kv, options);
                // The hooks take ownership of the App on return. This plain pointer is the tests'
                // way in and is good only as long as the runner lives.
                app = made.get();
                c.shapes().enable(true);
                return std::make_unique<RouterHooks>(std::move(made));
            },
            store.get());
        frame();
    }
    // The graphics line is left unknown unless asked for: the router alone never writes it.
    void start_page(bool graphics = true) {
        start_tall();
        // The App is made inside start_tall, so this can't come earlier; it comes before the page
        // opens so that its first drawing already has the line.
        if (graphics)
            app->diagnostics.graphics = "Test adapter";
        open(Page(Page::Kind::Diagnostics));
    }
    // Clicks and draws the frame after, in which the click's outcome shows.
    bool press(const std::string& label) {
        if (!click(label))
            return false;
        frame();
        return true;
    }

    size_t held(const std::string& label) const {
        return static_cast<size_t>(
            std::count_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.label == label; }));
    }
    // Takes the first n held jobs of that label out of the list (in order) and runs them.
    void run(const std::string& label, size_t n = SIZE_MAX) {
        for (size_t done = 0; done < n;) {
            auto it = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.label == label; });
            if (it == jobs.end())
                break;
            // The job leaves the list before it runs, because its body may start another job and
            // change the list, which would spoil the iterator. The search starts afresh on each
            // pass for the same reason. With four held, a limit of 1 runs the oldest and leaves
            // three.
            auto body = std::move(it->body);
            jobs.erase(it);
            body();
            ++done;
        }
    }
    // Drops the held jobs of that label unrun, which closes their channels.
    void drop(const std::string& label) {
        std::erase_if(jobs, [&](const Job& j) { return j.label == label; });
    }

    // Counts texts that match as a whole, unlike shape_with, which takes the first text containing
    // the part.
    size_t times_drawn(const std::string& text) {
        size_t n = 0;
        for (const auto& s : ctx().shapes().shapes())
            n += s.kind == gui::ShapeKind::Text && s.text == text;
        return n;
    }
    // The pointer leads into the shape log, so use it before the next frame is drawn.
    const gui::Shape* shape_with(const std::string& part) {
        for (const auto& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.text.find(part) != std::string::npos)
                return &s;
        return nullptr;
    }
    // A widget that is not drawn counts as not enabled.
    bool enabled(const std::string& label) {
        const gui::WidgetInfo* w = widget(label);
        return w && w->enabled;
    }
    std::string desktop_log() { return read_file(dir / "desktop.log"); }
};

TEST_F(DiagnosticsPage, FirstVisitMeasuresOnceAndTheFiguresStay) {
    // The sizes differ, so largest first has one right answer: 3000 bytes of backups come before
    // 700 of lyrics. Together they make the 3700 expected below, which also shows that no file is
    // counted in two groups.
    fs::create_directories(dir / "backups");
    write_file(dir / "backups" / "a.json", std::string(3000, 'b'));
    fs::create_directories(dir / "cache" / "lyrics");
    write_file(dir / "cache" / "lyrics" / "x", std::string(700, 'l'));
    start_page(false);

    EXPECT_EQ(held("storage scan"), 1u) << "the first visit starts a scan by itself";
    EXPECT_EQ(times_drawn("Checking…"), 4u) << "System, Graphics, yt-dlp and Deno before the scan";
    EXPECT_FALSE(drew("Total")) << "placeholder rows, no total";
    EXPECT_FALSE(enabled("Refresh"));
    EXPECT_TRUE(enabled("Run self-test"));
    EXPECT_TRUE(drew(std::string(program_version)));
    EXPECT_EQ(times_drawn("Not run yet"), 4u);
    frame();
    EXPECT_EQ(held("storage scan"), 1u) << "no second scan while one runs";

    // The graphics line comes from the first frame, not from the scan.
    app->diagnostics.graphics = "Test adapter (software)";
    frame();
    EXPECT_TRUE(drew("Test adapter (software)"));
    EXPECT_EQ(times_drawn("Checking…"), 3u);

    run("storage scan");
    frame();
    ASSERT_TRUE(app->diagnostics.storage);
    const StorageReport report = *app->diagnostics.storage;
    EXPECT_EQ(times_drawn("Checking…"), 0u);
    EXPECT_TRUE(drew(report.system));
    EXPECT_TRUE(drew("Not installed yet (downloaded the first time you play a song)"));
    EXPECT_TRUE(enabled("Refresh"));
    uint64_t total = 0;
    // Starts above the window, so a first row at 0 would still pass. The strict comparison also
    // rejects two groups drawn at the same height.
    float last_y = -1;
    for (const StorageGroup& g : report.groups) {
        total += g.bytes;
        const gui::Shape* s = shape_with(g.caption);
        ASSERT_TRUE(s) << g.caption;
        EXPECT_GT(s->rect.Min.y, last_y) << g.caption << " is drawn in the report's order";
        last_y = s->rect.Min.y;
    }
    EXPECT_EQ(report.groups.front().caption, "Backups") << "largest first";
    EXPECT_EQ(total, 3700u);
    EXPECT_TRUE(drew("Total"));
    EXPECT_TRUE(drew(format_bytes(total)));

    // Leaving and coming back shows the kept figures and measures nothing.
    open(Page(Page::Kind::Home));
    open(Page(Page::Kind::Diagnostics));
    EXPECT_EQ(held("storage scan"), 0u);
    EXPECT_TRUE(drew("Total"));

    // "Refresh" measures again while the old figures stay; a scan that ends without a report keeps them.
    ASSERT_TRUE(press("Refresh"));
    EXPECT_EQ(held("storage scan"), 1u);
    EXPECT_FALSE(enabled("Refresh"));
    EXPECT_TRUE(drew("Total"));
    drop("storage scan");
    // The page notices the closed channel when it draws, so Refresh is enabled again only after
    // this frame.
    frame();
    EXPECT_TRUE(enabled("Refresh"));
    EXPECT_TRUE(drew(format_bytes(total)));
    EXPECT_EQ(held("storage scan"), 0u) << "a report is kept, so nothing starts by itself";
}

TEST_F(DiagnosticsPage, AScanThatEndsWithoutAReportWaitsForTheNextVisitOrRefresh) {
    start_page();
    ASSERT_EQ(held("storage scan"), 1u);
    drop("storage scan");
    // Several frames, because a page that looked only at the missing report would start a new scan
    // as soon as the last one ended.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(held("storage scan"), 0u) << "no scan a frame while the page stays";
    // System, yt-dlp and Deno still wait for a scan; the graphics line was filled in by
    // start_page.
    EXPECT_EQ(times_drawn("Checking…"), 3u);
    EXPECT_FALSE(drew("Total"));
    EXPECT_TRUE(enabled("Refresh"));

    open(Page(Page::Kind::Home));
    open(Page(Page::Kind::Diagnostics));
    EXPECT_EQ(held("storage scan"), 1u) << "the next visit measures again";
    drop("storage scan");
    frame();
    ASSERT_TRUE(press("Refresh"));
    EXPECT_EQ(held("storage scan"), 1u);
    run("storage scan");
    frame();
    EXPECT_TRUE(drew("Total"));
}

TEST_F(DiagnosticsPage, SelfTestRowsChangeOnTheirOwnAndWaitWhileThePageIsAway) {
    FakeServer fake({"api.deezer.com", "www.youtube.com", "lrclib.net", "api.github.com"});
    fakes::ScopedNetEnv net(fake);
    fake.on("api.deezer.com", "/chart/0/tracks", Reply::json(R"({"data":[{"id":1}]})"));
    fake.on("www.youtube.com", "/generate_204", Reply::text("", 204));
    // Valid JSON with a good status but no list in it: the lyrics probe must judge the content,
    // not just that an answer came.
    fake.on("lrclib.net", "/api/search", Reply::json(R"({"not":"a list"})"));
    const std::string release = release_api_url();
    fake.on("api.github.com", release.substr(release.find('/', 8)), Reply::json(R"({"tag_name":"v9.0.0"})"));
    start_page();
    // The scan is finished first, so that each "Checking…" counted from here on belongs to a
    // self-test row.
    run("storage scan");
    frame();

    ASSERT_TRUE(press("Run self-test"));
    EXPECT_EQ(held("self-test"), 4u);
    EXPECT_FALSE(enabled("Run self-test"));
    EXPECT_EQ(times_drawn("Checking…"), 4u);
    EXPECT_EQ(times_drawn("Not run yet"), 0u);
    // A click on the disabled button still counts as delivered, so the number of held jobs is what
    // shows that it had no effect.
    ASSERT_TRUE(press("Run self-test"));
    EXPECT_EQ(held("self-test"), 4u) << "a click during a run starts nothing";

    run("self-test", 1); // Deezer
    frame();
    const gui::Shape* deezer = shape_with("Working (");
    ASSERT_TRUE(deezer);
    EXPECT_EQ(times_drawn("Checking…"), 3u);
    EXPECT_FALSE(enabled("Run self-test"));

    // The rest answer while another page is shown; the page takes them in when it is back.
    open(Page(Page::Kind::Home));
    run("self-test");
    frame();
    ASSERT_EQ(app->diagnostics.checks.size(), 4u);
    // The probe has already run, but its result waits in its channel: drawing Home does not
    // collect it, so the row's state is unchanged.
    EXPECT_TRUE(std::holds_alternative<check::Running>(app->diagnostics.checks[2]));
    open(Page(Page::Kind::Diagnostics));
    EXPECT_EQ(times_drawn("Checking…"), 0u);
    EXPECT_TRUE(enabled("Run self-test")) << "the run is over once every probe has reported";
    const gui::Shape* lyrics = shape_with("It answered, but not with lyrics");
    ASSERT_TRUE(lyrics);
    EXPECT_EQ(lyrics->color, failure_red);
    EXPECT_TRUE(shape_with("Newest release: v9.0.0"));
    // One request for each probe, so neither the second click nor the change of page asked a
    // service again.
    EXPECT_EQ(fake.requests().size(), 4u);
}

TEST_F(DiagnosticsPage, CrashReportLineAndFolders) {
    start_page();
    struct Row {
        size_t reports;
        std::string text;
        bool button;
    };
    // The counts must rise from row to row, because files are only added: the last row writes two
    // more to reach three.
    const Row rows[] = {
        {0, "No crash reports saved.", false},
        {1, "1 crash report saved.", true},
        {3, "3 crash reports saved.", true},
    };
    fs::create_directories(dir / "crash-reports");
    // This file lies in the same folder but is no report, so the first row must still say that
    // none are saved.
    write_file(dir / "crash-reports" / "last-seen.txt", "crash-2026-01-01_00-00-00.txt");
    size_t made = 0;
    for (const Row& row : rows) {
        for (; made < row.reports; ++made)
            write_file(dir / "crash-reports" / ("crash-2026-01-0" + std::to_string(made + 1) + "_10-00-00.txt"),
                       "report");
        frame(); // the folder is listed every frame
        EXPECT_TRUE(drew(row.text)) << row.reports;
        EXPECT_EQ(widget("Open folder") != nullptr, row.button) << row.reports;
    }
    EXPECT_EQ(pages::crash_reports_text(3), "3 crash reports saved.");

    ASSERT_TRUE(click("Open folder"));
    ASSERT_TRUE(click("Open data folder"));
    // The opener is a separate program that writes its log in its own time, so the test waits for
    // both lines before it reads them.
    EXPECT_TRUE(eventually([&] {
        const std::string log = desktop_log();
        return std::count(log.begin(), log.end(), '\n') == 2;
    }));
    const std::string log = desktop_log();
    EXPECT_NE(log.find("xdg-open\t" + (fs::absolute(dir.path()) / "crash-reports").string() + "\n"),
              std::string::npos)
        << log;
    // The newline matters: the data folder's path is also the start of the crash folder's, so
    // without it the other line would match.
    EXPECT_NE(log.find("xdg-open\t" + fs::absolute(dir.path()).string() + "\n"), std::string::npos) << log;
}

TEST_F(DiagnosticsPage, RecentProblemsNewestFirst) {
    start_page();
    // The list belongs to the whole process, so an earlier test may have left problems in it; the
    // empty text is checked only when there are none.
    if (recent_problems().empty())
        EXPECT_TRUE(drew("No problems since Vorna started."));
    record_problem("diag-first went wrong");
    record_problem("diag-second went wrong");
    record_problem("diag-third went wrong");
    frame();
    EXPECT_FALSE(drew("No problems since Vorna started."));
    const gui::Shape* first = shape_with("diag-first");
    const gui::Shape* second = shape_with("diag-second");
    const gui::Shape* third = shape_with("diag-third");
    ASSERT_TRUE(first && second && third);
    EXPECT_LT(third->rect.Min.y, second->rect.Min.y);
    EXPECT_LT(second->rect.Min.y, first->rect.Min.y);
    EXPECT_EQ(first->family, "monospace");
}

TEST_F(DiagnosticsPage, CopyReportMatchesTheProblemReportsDetails) {
    start_page();
    run("storage scan");
    frame();
    ASSERT_TRUE(click("Copy report"));
    const std::string copied = ctx().clipboard_text();
    EXPECT_EQ(copied, diagnostics_report_text(app->diagnostics));
    EXPECT_EQ(copied, ui::dialog_seams().diagnostics_text(*app));
    EXPECT_TRUE(copied.starts_with("Vorna diagnostics\n"));
    ASSERT_TRUE(app->toast_slot);
    EXPECT_EQ(app->toast_slot->text, "Report copied");

    // A half-written form with the details switched off is put in place first, so the checks pass
    // only if the button replaces it with a fresh one.
    app->report_form = ReportForm{"half a sentence", false};
    ASSERT_TRUE(click("Report a problem"));
    ASSERT_TRUE(app->report_form);
    EXPECT_EQ(app->report_form->text, "");
    EXPECT_TRUE(app->report_form->include_details);
}

TEST_F(DiagnosticsPage, TheVornaRowAndTheToolNamesStayInEnglish) {
    start_page();
    ui_language.store(static_cast<uint8_t>(Language::German));
    frame();
    EXPECT_TRUE(drew("Vorna"));
    EXPECT_TRUE(drew(std::string(program_version)));
    EXPECT_TRUE(drew("yt-dlp"));
    EXPECT_TRUE(drew("Deno"));
    EXPECT_TRUE(drew(std::string(tr("Storage"))));
    // Shows that German really has its own word here; otherwise the check above would pass on an
    // untranslated page.
    EXPECT_NE(tr("Storage"), "Storage");
    // The language is shared by the whole process and other tests look for English texts. The
    // checks above are all EXPECT, which carry on after a failure, so this line is still reached.
    ui_language.store(0);
}

TEST_F(DiagnosticsPage, OpenedFromTheSettingsTroubleshootingRow) {
    start_tall();
    open(Page(Page::Kind::Settings));
    ASSERT_TRUE(click("Open"));
    // The click changes the page, and this frame draws the new one, which starts its first scan
    // just as a direct visit does.
    frame();
    EXPECT_EQ(app->page.kind, Page::Kind::Diagnostics);
    EXPECT_TRUE(drew("Diagnostics"));
    EXPECT_EQ(held("storage scan"), 1u);
}

TEST_F(DiagnosticsPage, OpenedByTheStartSwitch) {
    // Set before the router starts, since the switch is meant for the program's start and no test
    // step opens the page here.
    env.set("VORNA_DEBUG_OPEN", "diagnostics");
    start_router();
    frame();
    EXPECT_EQ(app->page.kind, Page::Kind::Diagnostics);
    EXPECT_EQ(held("storage scan"), 1u);
}

} // namespace
} // namespace vorna::test
