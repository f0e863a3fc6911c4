/*
 * Checks what the diagnostics page shows: the verdicts on service answers, the storage scan and
 * the text report. Starting a self-test or scan hands its jobs to a launcher; the jobs send back
 * their results, and a poll call moves those into DiagnosticsState. The tests pass launchers of
 * their own that keep the jobs, which lets them look at the state before, during and after a run.
 * Service answers come from a fake server, and the files to be measured lie in temporary folders.
 */
#include "services/diag.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/perf.h"
#include "fakes/fake_server.h"
#include "net/net.h"
#include "support/temp.h"

using namespace vorna;
using vorna::fakes::FakeServer;
using vorna::fakes::Reply;
using vorna::fakes::ScopedNetEnv;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;

namespace {

// Taking a ServiceCheck lets a test pass a single alternative, such as check::Working, which
// converts on the call.
std::string text_of(const ServiceCheck& c) {
    return service_check_text(c);
}

// Runs every job at once on the calling thread.
const DiagJobLauncher inline_jobs = [](std::string, std::function<void()> body) {
    body();
    return true;
};

} // namespace

TEST(ServiceChecks, RepliesAreJudgedPerService) {
    struct Row {
        size_t index;
        std::string body;
        std::string want;
    };
    // The index is the service's place in the list of checks: 0 Deezer, 1 YouTube, 2 LRCLIB, 3
    // GitHub. Index 1 accepts even a body that is not JSON. For index 2, "{}" parses but is no
    // list, while "nope" does not parse at all, so the two get different texts.
    const std::vector<Row> rows = {
        {0, R"({"data":[]})", "It answered, but with no songs"},
        {0, R"({"data":[{}]})", "Working (0 ms)"},
        {0, R"([1])", "It answered, but with no songs"},
        {1, "<html>", "Working (0 ms)"},
        {2, "[]", "Working (0 ms)"},
        {2, "{}", "It answered, but not with lyrics"},
        {2, "nope", "It answered, but not with what Vorna expects"},
        {3, R"({"tag_name":5})", "It answered, but without a release"},
        {3, R"({"tag_name":"v2.0.1"})", "Working (0 ms) · Newest release: v2.0.1"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(text_of(judge_probe(row.index, row.body)), row.want) << row.index << " " << row.body;

    // Below 1000 ms the time is shown in whole milliseconds, from 1000 on in seconds with one
    // decimal: 12345 becomes 12.3 s.
    EXPECT_EQ(text_of(check::Working{"", 999}), "Working (999 ms)");
    EXPECT_EQ(text_of(check::Working{"", 1000}), "Working (1.0 s)");
    EXPECT_EQ(text_of(check::Working{"", 12345}), "Working (12.3 s)");
    EXPECT_EQ(text_of(check::Working{"Newest release: 2.0.1", 250}),
              "Working (250 ms) · Newest release: 2.0.1");
    EXPECT_EQ(text_of(check::Running{}), "Checking…");
}

// Answers of odd shapes are judged as their JSON tree says: a member named twice counts as its last
// one, a member inside another counts for nothing, and deep nesting is read whole.
TEST(ServiceChecks, OddAnswersAreJudgedAsTheirTree) {
    // 200000 arrays inside one another. A reader that calls itself for each level could run out of
    // stack here.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    struct Row {
        size_t index;
        std::string body;
        std::string want;
    };
    // In the second row the last "data" wins and has one element, so the service works. An object
    // under "data" is no list, even with a member named "0". The nested arrays count as a list of
    // one element. Text after the closing brace spoils the whole answer.
    const std::vector<Row> rows = {
        {0, R"({"data":[{}],"data":[]})", "It answered, but with no songs"},
        {0, R"({"data":[],"data":[1]})", "Working (0 ms)"},
        {0, R"({"data":{"0":{}}})", "It answered, but with no songs"},
        {0, R"({"x":{"data":[{}]}})", "It answered, but with no songs"},
        {0, "{\"data\":[" + deep + "]}", "Working (0 ms)"},
        {0, "{\"data\":" + deep + "}", "Working (0 ms)"},
        {0, R"({"data":[{}]} x)", "It answered, but not with what Vorna expects"},
        {2, "[" + deep + "]", "Working (0 ms)"},
        {2, "{\"a\":" + deep + "}", "It answered, but not with lyrics"},
        {3, R"({"tag_name":"v1","tag_name":null})", "It answered, but without a release"},
        {3, R"({"tag_name":null,"tag_name":"v3"})", "Working (0 ms) · Newest release: v3"},
        {3, R"({"a":{"tag_name":"v1"}})", "It answered, but without a release"},
        {3, R"([{"tag_name":"v1"}])", "It answered, but without a release"},
    };
    // Only the first 40 characters are shown on a failure, as some of these bodies are about
    // 400000 characters long.
    for (const auto& row : rows)
        EXPECT_EQ(text_of(judge_probe(row.index, row.body)), row.want)
            << row.index << " " << row.body.substr(0, 40);
}

TEST(ServiceChecks, ARunProbesTheFourServicesOnce) {
    FakeServer fake({"api.deezer.com", "www.youtube.com", "lrclib.net", "api.github.com"});
    ScopedNetEnv net(fake);
    fake.on("api.deezer.com", "/chart/0/tracks", Reply::json(R"({"data":[{"id":1}]})"));
    // An empty 204 reply is what this probe expects, and it counts as working.
    fake.on("www.youtube.com", "/generate_204", Reply::text("", 204));
    // Spaces before a JSON value are allowed, so this is a valid empty list. It fails purely by
    // its length of 3 MiB and two bytes, which is more than the probe reads.
    fake.on("lrclib.net", "/api/search", Reply::json(std::string(3u << 20, ' ') + "[]"));
    // GitHub gets no route: a 404.
    DiagnosticsState state;
    std::vector<std::function<void()>> jobs;
    // Keeps the jobs instead of running them, so that the self-test is still open when the second
    // start comes.
    start_self_test(state, {}, [&](std::string, std::function<void()> body) {
        jobs.push_back(std::move(body));
        return true;
    });
    ASSERT_EQ(state.checks.size(), 4u);
    start_self_test(state, {}, inline_jobs); // a second press while running does nothing
    // A second run would have gone through inline_jobs and not shown up here; the count of four
    // requests further down covers that.
    EXPECT_EQ(jobs.size(), 4u);
    for (auto& job : jobs)
        job();
    jobs.clear(); // the last senders go with the jobs
    poll_self_test(state);
    EXPECT_FALSE(state.self_test) << "the run ends once every probe has reported";
    EXPECT_TRUE(std::holds_alternative<check::Working>(state.checks[0]));
    EXPECT_TRUE(std::holds_alternative<check::Working>(state.checks[1]));
    ASSERT_TRUE(std::holds_alternative<check::Failed>(state.checks[2]));
    EXPECT_TRUE(text_of(state.checks[2]).starts_with("The answer was cut off ("));
    // The 404 is a failed check; its body is not judged.
    EXPECT_TRUE(std::holds_alternative<check::Failed>(state.checks[3]));
    const auto deezer = fake.requests_to("/chart/0/tracks");
    ASSERT_EQ(deezer.size(), 1u);
    EXPECT_EQ(deezer[0].query("limit"), "1");
    EXPECT_EQ(fake.requests_to("/api/search").at(0).query("q"), "hello");
    // Only the User-Agent is added to what the client itself must send (the host, and the encodings
    // the agent decodes).
    ASSERT_EQ(fake.requests().size(), 4u);
    for (const auto& r : fake.requests()) {
        EXPECT_EQ(r.header("user-agent"), vorna::program_user_agent) << r.path;
        for (const auto& [name, value] : r.headers)
            EXPECT_TRUE(name == "Host" || name == "User-Agent" || name == "Accept-Encoding")
                << r.path << ": " << name;
    }
}

TEST(StorageScan, GroupsToolsAndSystemLine) {
    TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", (dir / "data").string());
    env.set("VORNA_TOOLS_DIR", (dir / "tools").string());
    // The groups get different sizes where possible, so a file counted in the wrong place changes
    // a total.
    write_file(dir / "data" / "cache" / "art" / "a", std::string(100, 'a'));
    write_file(dir / "data" / "cache" / "lyrics" / "l", std::string(10, 'l'));
    write_file(dir / "data" / "cache" / "other", std::string(7, 'o'));
    write_file(dir / "tools" / "cache" / "c", std::string(5, 'c'));
    // Prints two lines. The version shown is the first of them without its leading "deno ".
    write_file(dir / "tools" / "deno", "#!/bin/sh\necho 'deno 2.1.4 (stable, release, x86_64)'\necho v8\n");
    fs::permissions(dir / "tools" / "deno", fs::perms::owner_all);
    // Not executable, so trying to run it fails, which the tool text further down depends on.
    write_file(dir / "tools" / "broken", "not a program");
    write_file(dir / "data" / "library.ron", std::string(40, 'r'));
    write_file(dir / "data" / "backups" / "b", std::string(40, 'b'));
    write_file(dir / "dl" / "song", std::string(1000, 's'));
    // A link counts its own length (8 bytes here) and is never followed.
    fs::create_directory_symlink("../../dl", dir / "data" / "cache" / "loop");

    bool released = false;
    ScanTools tools;
    // Nothing is created at this path, which stands for a tool not downloaded yet.
    tools.ytdlp = dir / "tools" / "ytdlp" / "yt-dlp_linux";
    tools.deno = dir / "tools" / "deno";
    // try_lock returns the function that gives the lock back, or nothing when the lock is held
    // elsewhere. The flag shows that the scan called it.
    tools.try_lock = [&]() -> std::optional<std::function<void()>> { return [&] { released = true; }; };
    const StorageReport report = scan_storage(dir / "dl", tools);
    EXPECT_TRUE(released);
    EXPECT_EQ(report.ytdlp, "Not installed yet (downloaded the first time you play a song)");
    EXPECT_EQ(report.deno, "2.1.4 (stable, release, x86_64)");
    ASSERT_EQ(report.groups.size(), 9u);
    std::vector<std::pair<std::string, uint64_t>> got;
    for (const auto& g : report.groups)
        got.emplace_back(g.caption, g.bytes);
    const uint64_t tool_files =
        fs::file_size(dir / "tools" / "deno") + fs::file_size(dir / "tools" / "broken");
    // The script is 62 bytes long and the broken file 13.
    ASSERT_EQ(tool_files, 75u);
    // Largest group first, with empty groups kept at 0. "Other cache" adds the 7-byte file, the 8
    // bytes of the link and the 5 bytes in the tools' own cache folder. Had the link been
    // followed, the 1000 bytes of the song would have been counted there too.
    const std::vector<std::pair<std::string, uint64_t>> want = {
        {"Downloaded songs", 1000},   {"Album art cache", 100}, {"yt-dlp and Deno", 75},
        {"Library and settings", 40}, {"Backups", 40},          {"Other cache", 7 + 8 + 5},
        {"Lyrics cache", 10},         {"Played songs kept", 0}, {"Crash reports", 0},
    };
    EXPECT_EQ(got, want);

    tools.deno = dir / "tools" / "broken";
    // Without the lock neither tool is started, so the broken program is reported as being set up.
    // The direct call below does try it and gets the other text.
    tools.try_lock = [] { return std::optional<std::function<void()>>(); };
    const StorageReport busy = scan_storage(dir / "dl", tools);
    EXPECT_EQ(busy.ytdlp, "Being set up or updated right now");
    EXPECT_EQ(busy.deno, "Being set up or updated right now");
    EXPECT_TRUE(
        tool_status_text(dir / "tools" / "broken", "").starts_with("Installed, but it doesn't start ("));

    // The name is taken from PRETTY_NAME without its quotes. When the file can't be read, "Linux"
    // takes its place.
    write_file(dir / "os-release", "NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    const std::string line = system_line(dir / "os-release");
    EXPECT_TRUE(line.starts_with("Debian GNU/Linux 12 (bookworm) (kernel ")) << line;
    EXPECT_TRUE(system_line(dir / "missing").starts_with("Linux (kernel "));
}

TEST(DiagnosticsReport, TextBeforeAndAfterAScan) {
    TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    DiagnosticsState state;
    const std::string before = diagnostics_report_text(state);
    // The comparison stops before the recent problems, as this test does not control what that
    // list holds. Before a scan the system and tool lines stay empty.
    EXPECT_EQ(before.substr(0, before.find("Recent problems")),
              "Vorna diagnostics\n\nVorna: 1.5.0\nSystem: \nGraphics: Unknown\nPerformance mode: Normal\n"
              "yt-dlp: \nDeno: \n\nStorage:\n\n");
    EXPECT_TRUE(before.ends_with("\nCrash reports saved: 0\n"));

    state.graphics = "llvmpipe (Vulkan, software)";
    // The fields are the system line, the yt-dlp and Deno versions, and the groups. 2048 bytes are
    // shown as 2 KB, so a KB is 1024 bytes here.
    state.storage = StorageReport{"Debian (kernel 6.1), x86_64", "2024.12.13", "2.1.4", {{"Backups", 2048}}};
    // Matched to the services by position. The report marks a working check [ok], a running one
    // […] and a failed one [FAILED].
    state.checks = {check::Working{"", 5}, check::Running{}, check::Failed{"down"},
                    check::Working{"x", 1500}};
    const std::string after = diagnostics_report_text(state);
    EXPECT_NE(after.find("System: Debian (kernel 6.1), x86_64\nGraphics: llvmpipe (Vulkan, software)\n"),
              std::string::npos);
    EXPECT_NE(after.find("\nStorage:\n  Backups: 2 KB\n"), std::string::npos) << after;
    EXPECT_NE(
        after.find(
            "\nSelf-test:\n  Deezer (music info) [ok]: Working (5 ms)\n  YouTube (audio) […]: Checking…\n"
            "  LRCLIB (lyrics) [FAILED]: down\n  GitHub (updates) [ok]: Working (1.5 s) · x\n"),
        std::string::npos)
        << after;
}

TEST(StorageScan, ScanRunsOnceAndEndsWithItsReport) {
    TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    DiagnosticsState state;
    std::vector<std::function<void()>> jobs;
    const DiagJobLauncher keep = [&](std::string, std::function<void()> body) {
        jobs.push_back(std::move(body));
        return true;
    };
    ScanTools tools;
    tools.try_lock = [] { return std::optional<std::function<void()>>(); };
    // The job is kept and not yet run, so the second start finds a scan in progress and launches
    // nothing.
    start_storage_scan(state.storage_scan, {}, dir / "dl", keep, tools);
    start_storage_scan(state.storage_scan, {}, dir / "dl", keep, tools);
    ASSERT_EQ(jobs.size(), 1u);
    // With no result there yet, a poll must leave the scan as it is.
    poll_storage_scan(state);
    EXPECT_TRUE(state.storage_scan);
    jobs[0]();
    // This poll finds the finished report, moves it into the state and ends the scan.
    poll_storage_scan(state);
    EXPECT_FALSE(state.storage_scan);
    ASSERT_TRUE(state.storage);
    // All nine groups are listed even though the download folder was never created.
    EXPECT_EQ(state.storage->groups.size(), 9u);

    // A refused thread leaves nothing running, so the page can try again.
    start_storage_scan(
        state.storage_scan, {}, dir / "dl", [](std::string, std::function<void()>) { return false; }, tools);
    EXPECT_FALSE(state.storage_scan);
}
