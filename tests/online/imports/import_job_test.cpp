// The import job: stages, one message per job, cancel, failures inside, and a replaced import.
#include <gtest/gtest.h>

#include <thread>

#include "app/share_code.h"
#include "base/base64.h"
#include "import_fake.h"
#include "online/imports/share_code.h"

using namespace vorna;
using vorna::test::import_fixture;

namespace {

std::vector<ImportMessage> drain_all(Receiver<ImportMessage>& rx) {
    std::vector<ImportMessage> out;
    ImportMessage m;
    while (rx.try_recv(m) == RecvStatus::Value)
        out.push_back(std::move(m));
    return out;
}

} // namespace

struct ImportJob : vorna::test::ImportFake {
    void SetUp() override {
        ImportFake::SetUp();
        page("soundcloud.com", "/dj/sets/night", "soundcloud/set_page.html");
        page("soundcloud.com", "/dj/sets/empty", "soundcloud/empty_set.html");
    }
    ImportEnv quiet_env() {
        ImportEnv e = import_env();
        e.search_track = [](const std::string&, const std::string& title, uint32_t) -> Result<std::optional<Track>> {
            if (title != "Dance - Remix")
                return std::optional<Track>();
            Track t;
            t.id = "dz:9";
            return std::optional<Track>(t);
        };
        e.cover_lookup = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
        return e;
    }
};

TEST_F(ImportJob, LinkStagesToDone) {
    fake.on("soundcloud.com", "/oembed", fakes::Reply::text("no", 404));
    std::vector<std::string> stages;
    ImportEnv env = quiet_env();
    auto search = env.search_track;
    env.search_track = [&](const std::string& a, const std::string& t, uint32_t d) {
        stages.push_back(copy_progress(progress).text);
        return search(a, t, d);
    };
    auto got = run_playlist_import("  https://soundcloud.com/dj/sets/night ", progress, cancel, env);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->name, "Night Set");
    EXPECT_EQ(got->songs.size(), 3u); // four read; two were the same catalogue song
    EXPECT_EQ(got->matched, 1u);
    EXPECT_EQ(got->owner, std::nullopt);
    EXPECT_EQ(stages.front(), "Matching songs…");
    auto p = copy_progress(progress);
    EXPECT_EQ(p.text, "Done");
    EXPECT_EQ(p.done, 4u);
    EXPECT_EQ(p.total, 4u);

    auto empty = run_playlist_import("https://soundcloud.com/dj/sets/empty", progress, cancel, env);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), import_empty_text);
    EXPECT_EQ(copy_progress(progress).text, "Reading the SoundCloud playlist…");

    auto words = run_playlist_import("hello", progress, cancel, env);
    ASSERT_FALSE(words);
    EXPECT_EQ(words.error(), import_not_a_link_text);
}

TEST_F(ImportJob, ShareCodeOutcome) {
    ImportEnv env = quiet_env();
    env.get_song = [](uint64_t n) -> Result<Track> {
        if (n == 2)
            return fail(std::string("gone"));
        Track t;
        t.id = "dz:" + std::to_string(n);
        return t;
    };
    const std::string code = "vorna1:" + base64url_encode(*deflate_raw(R"({"n":"Friends","o":"Mia","t":[1,2,{"t":"A","a":"B"}]})"));
    auto got = run_playlist_import(code, progress, cancel, env);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->owner, "Mia");
    EXPECT_EQ(got->songs.size(), 2u);
    EXPECT_EQ(got->matched, 2u); // never a "not found" part ...
    EXPECT_EQ(got->note, share_code_failed_note(1)); // ... the lost song is told in the note
    EXPECT_EQ(copy_progress(progress).text, "Getting songs…");
}

TEST_F(ImportJob, OneMessageThenTheEnd) {
    auto [tx, rx] = make_channel<ImportMessage>();
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto shared = std::make_shared<ImportProgress>();
    std::atomic<int> repaints{0};
    fake.on("soundcloud.com", "/oembed", fakes::Reply::text("no", 404));
    std::thread job(import_job_thread, "https://soundcloud.com/dj/sets/night", std::move(tx),
                    [&repaints] { ++repaints; }, flag, shared, quiet_env());
    job.join();
    auto messages = drain_all(rx);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(messages[0]);
    EXPECT_EQ((*messages[0])->name, "Night Set");
    ImportMessage none;
    EXPECT_EQ(rx.try_recv(none), RecvStatus::Disconnected);
    EXPECT_TRUE(flag->load()); // the job sets it at its end, which stopped the ticker
    EXPECT_GE(repaints.load(), 2);
}

TEST_F(ImportJob, CancelBetweenSongsAndFailuresInside) {
    auto [tx, rx] = make_channel<ImportMessage>();
    auto flag = std::make_shared<std::atomic<bool>>(false);
    ImportEnv env = quiet_env();
    std::atomic<int> searches{0};
    env.search_track = [&, flag](const std::string&, const std::string&, uint32_t) -> Result<std::optional<Track>> {
        ++searches;
        flag->store(true); // the dialog's Cancel during the first song
        return std::optional<Track>();
    };
    fake.on("soundcloud.com", "/oembed", fakes::Reply::text("no", 404));
    std::atomic<int> ticks_after{0};
    env.ticker_sleep = [&, flag](std::chrono::milliseconds d) {
        EXPECT_EQ(d, std::chrono::milliseconds(300));
        if (flag->load())
            ++ticks_after;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::thread job(import_job_thread, "https://soundcloud.com/dj/sets/night", std::move(tx), [] {}, flag,
                    std::make_shared<ImportProgress>(), env);
    job.join();
    EXPECT_LE(ticks_after.load(), 1); // the ticker stops at its next look
    EXPECT_EQ(searches.load(), 2);     // the first song's two tries, then the stop
    auto messages = drain_all(rx);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_FALSE(messages[0]);
    EXPECT_EQ(messages[0].error(), import_cancelled_text);

    auto [tx2, rx2] = make_channel<ImportMessage>();
    ImportEnv broken = quiet_env();
    broken.search_track = [](const std::string&, const std::string&, uint32_t) -> Result<std::optional<Track>> {
        throw std::runtime_error("internal");
    };
    std::thread job2(import_job_thread, "https://soundcloud.com/dj/sets/night", std::move(tx2), [] {},
                     std::make_shared<std::atomic<bool>>(false), std::make_shared<ImportProgress>(), broken);
    job2.join();
    auto failed = drain_all(rx2);
    ASSERT_EQ(failed.size(), 1u);
    ASSERT_FALSE(failed[0]);
    EXPECT_EQ(failed[0].error(), import_problem_text);
}

TEST_F(ImportJob, AReplacedImportRunsToItsEnd) {
    fake.on("soundcloud.com", "/oembed", fakes::Reply::text("no", 404));
    auto [old_tx, old_rx] = make_channel<ImportMessage>();
    auto old_flag = std::make_shared<std::atomic<bool>>(false);
    {
        Receiver<ImportMessage> dropped = std::move(old_rx); // the App let go of it
    }
    std::thread older(import_job_thread, "https://soundcloud.com/dj/sets/night", std::move(old_tx), [] {}, old_flag,
                      std::make_shared<ImportProgress>(), quiet_env());
    older.join(); // its send finds nobody; it still ends
    EXPECT_TRUE(old_flag->load());
}
