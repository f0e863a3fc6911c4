// The App's side of self-update: when automatic checks run, what "Update now" refuses, and the
// problem report's toasts.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "audio/audio_test_util.h"
#include "base/tr.h"
#include "fakes/fake_server.h"

using namespace vorna;
namespace fs = std::filesystem;

namespace {

// Checks update and report behaviour by recording the labels of started jobs and reading the App's
// state and toast. The job bodies are dropped, so a started check or download never finishes by
// itself; a test ends it by resetting the receiver and setting the state. Two clocks matter: the
// runner's clock times the first check after start, while the settable now decides when a day has
// passed. The App acts on both, and on finished reports, during a frame, so a step follows each
// change before the result is read.
class AppUpdateTest : public test::AppHarness {
protected:
    std::vector<std::string> jobs;
    uint64_t now = 1'800'000'000;

    AppUpdateTest() {
        options.update_checks = true;
        options.start_job = [this](std::string label, std::function<void()>) {
            jobs.push_back(std::move(label));
            return true;
        };
        options.unix_now = [this] { return now; };
    }
    size_t checks() const { return static_cast<size_t>(std::count(jobs.begin(), jobs.end(), "update check")); }
    // Ends the running check as up to date.
    void finish_check() {
        app->update.rx.reset();
        app->update.state = update::UpToDate{};
    }
    std::string toast() const { return app->toast_slot ? app->toast_slot->text : std::string(); }
};

} // namespace

TEST_F(AppUpdateTest, ChecksJustAfterFourSecondsThenDaily) {
    start();
    runner->step(); // the first frame
    // Brings the runner's clock to exactly 3.9 s, whatever the first frame used up; step(0.0) then
    // draws a frame without moving it. The later 0.2 s makes 4.1 s, just past the four-second
    // mark.
    runner->advance(3.9 - runner->now());
    runner->step(0.0);
    EXPECT_EQ(checks(), 0u);
    ASSERT_TRUE(runner->next_repaint());
    EXPECT_LE(*runner->next_repaint(), 4.1) << "an idle window wakes for the first check";
    runner->advance(0.2);
    runner->step(0.0);
    EXPECT_EQ(checks(), 1u);
    EXPECT_EQ(app->saved.settings.update_checked_at, now);
    EXPECT_TRUE(std::holds_alternative<update::Checking>(app->update.state));
    finish_check();

    runner->advance(20.0);
    // The last check was stamped with the old value, so this is one second short of 86,400. The 20
    // s on the runner's clock alone must not bring a check about.
    now += 86'399;
    runner->step();
    EXPECT_EQ(checks(), 1u) << "not again within the day";
    ASSERT_TRUE(runner->next_repaint());
    EXPECT_LE(*runner->next_repaint(), runner->now() + 1.1) << "but it wakes when the day is over";

    active_perf_flags.store(perf::lookups);
    now += 1;
    runner->step();
    // The day is over here, but the paused check stays due: it starts on the first frame after the
    // flag is cleared.
    EXPECT_EQ(checks(), 1u) << "not while look-ups pause";
    active_perf_flags.store(0);
    runner->step();
    EXPECT_EQ(checks(), 2u);
    EXPECT_EQ(app->saved.settings.update_checked_at, now);
}

TEST_F(AppUpdateTest, NoAutomaticCheckWhenSwitchedOff) {
    Saved s;
    s.settings.check_updates = false;
    stored_library(s);
    start();
    runner->advance(10.0);
    runner->step();
    EXPECT_EQ(checks(), 0u);
}

TEST_F(AppUpdateTest, UpdateNowRefusesWhatItWillNotInstall) {
    test::TempDir program;
    // The folder is captured by reference, so a file added to it later in the test is seen by the
    // running App.
    options.program_path = [&] { return std::optional<fs::path>(program / "vorna"); };
    start();
    runner->step();
    ReleaseInfo r;
    r.version = "9.0.0";
    r.page_url = "file:///etc/passwd";
    // No signature is set, so the install is refused and a page is opened instead. The release's
    // own link is not https, which is why the general release page takes its place.
    app->update.state = update::Available{r};
    app->start_update_install(runner->ctx());
    EXPECT_EQ(toast(), std::string(tr("This update isn't signed, so download it from the release page")));
    ASSERT_EQ(runner->opened_urls.size(), 1u);
    EXPECT_EQ(runner->opened_urls[0], release_page_url()) << "only https pages open";

    // With a signature present, the refusal now comes from the next condition, the missing
    // unins000 file beside the program. This time the link is https and is opened as it is.
    r.signature = std::array<uint8_t, 64>{};
    r.page_url = "https://github.com/o/n/releases/tag/v9";
    app->update.state = update::Available{r};
    app->start_update_install(runner->ctx());
    EXPECT_EQ(toast(), std::string(tr("Download the installer from the release page")));
    EXPECT_EQ(runner->opened_urls.back(), r.page_url);
    EXPECT_TRUE(std::holds_alternative<update::Available>(app->update.state));
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), "update download"), 0);

    // The release and state are unchanged; this file alone turns the same press from a refusal
    // into a download.
    test::write_file(program / "unins000", "x");
    app->start_update_install(runner->ctx());
    // The first press has already moved the state to Downloading, so this one finds no available
    // release to start from.
    app->start_update_install(runner->ctx()); // a second quick press starts nothing more
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), "update download"), 1);
    EXPECT_TRUE(std::holds_alternative<update::Downloading>(app->update.state));

    app->update.rx.reset();
    app->update.state = update::UpToDate{};
    app->start_update_install(runner->ctx());
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), "update download"), 1) << "nothing to install";
}

TEST_F(AppUpdateTest, ReportResultsBecomeToasts) {
    start();
    runner->step();
    {
        auto [tx, rx] = make_channel<ReportResult>();
        app->report_rx = std::move(rx);
        // The result stays in the channel after the sender goes at the end of the block, and the
        // next frame turns it into a toast.
        tx.send(fail(std::string("Too many reports.")));
    }
    runner->step();
    EXPECT_EQ(toast(), std::string(tr("Couldn't send the report:")) + " Too many reports.");
    EXPECT_FALSE(app->report_rx);
    {
        auto [tx, rx] = make_channel<ReportResult>();
        app->report_rx = std::move(rx);
        tx.send(ReportResult{});
    }
    runner->step();
    EXPECT_EQ(toast(), std::string(tr("Report sent. Thank you!")));
    {
        auto [tx, rx] = make_channel<ReportResult>();
        app->report_rx = std::move(rx);
    } // the sender ends without a result
    runner->step();
    EXPECT_FALSE(app->report_rx) << "no poll forever";
    // The previous toast said the report was sent, so finding this text shows that the closed
    // channel produced a new one.
    EXPECT_NE(toast().find("Please try again later."), std::string::npos);
}

TEST_F(AppUpdateTest, OnlyTheProblemFormToldOfSendingTheCrashNoticeWaitsForTheResult) {
    fakes::FakeServer fake({"reports.vorna.app"});
    fakes::ScopedNetEnv net(fake);
    fake.on("reports.vorna.app", "/report", fakes::Reply::text("", 204));
    start();
    runner->step();
    struct Case {
        bool is_problem;
        std::string at_once;
    };
    const std::vector<Case> cases = {
        {true, std::string(tr("Sending your report…"))},
        {false, ""},
    };
    for (const Case& c : cases) {
        // Without this, the "Report sent" toast of the first case would still be showing and hide
        // whether the second case says anything at once.
        app->toast_slot.reset();
        app->start_problem_report(c.is_problem, c.is_problem ? "It stopped" : "", "details", runner->ctx());
        EXPECT_EQ(toast(), c.at_once) << c.is_problem;
        // Sending does not pass through the fixture's start_job, which would drop the body, so it
        // finishes in its own time. Each try draws a frame because the App picks up the result and
        // clears report_rx there.
        ASSERT_TRUE(test::eventually([&] {
            runner->step();
            return !app->report_rx;
        })) << c.is_problem;
        EXPECT_EQ(toast(), std::string(tr("Report sent. Thank you!"))) << c.is_problem;
    }
    // One request per case: the crash notice is sent as well, it only skips the first toast.
    EXPECT_EQ(fake.requests().size(), 2u);
}
