/*
 * Checks how yt-dlp and Deno are installed, updated and replaced by a system yt-dlp, with a fake
 * server in the place of the release pages. An install fetches a checksum list, then the archive,
 * compares the two, unpacks into "ytdlp.new" and moves that folder into place, so a failure at any
 * step has to leave the earlier program as it was. The tests look at the files left in the tools
 * folder, the status texts and the requests the server saw. A system program's path and the choice
 * of it are kept outside the fixture and are set anew for each test.
 */
#include "online/ytdlp/ytdlp_install.h"

#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/fileops.h"
#include "fakes/fake_releases.h"
#include "fakes/fake_server.h"
#include "net/progress_download.h"
#include "online/imports/import.h"
#include "online/imports/import_youtube.h"
#include "online/resolver/resolver_fixture.h"
#include "online/soundcloud/soundcloud.h"
#include "online/youtube/youtube_video.h"
#include "online/ytdlp/ytdlp_experiment.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_run.h"
#include "support/fifo_wait.h"

namespace vorna {
namespace {

using fakes::fake_program;
using fakes::FakeServer;
using fakes::make_zip;
using fakes::release_zip;
using fakes::Reply;
using fakes::sha256_hex;
using fakes::ZipEntry;

// The replies are registered and the requests counted under these paths, so they have to equal
// what the installer asks for.
const std::string ytdlp_dir = "/yt-dlp/yt-dlp/releases/latest/download";
const std::string deno_dir = "/denoland/deno/releases/latest/download";

// Starts each test with an empty tools folder and a server that offers valid releases of both
// programs; a test then replaces the replies it wants to go wrong. The net environment is declared
// after the server it points at, so it is destroyed first.
struct InstallTest : test::ResolverFixture {
    FakeServer fake{{"github.com", "objects.example.test"}};
    std::unique_ptr<fakes::ScopedNetEnv> net;
    std::vector<std::string> statuses;
    // Keeps each text in order, so a test can check the first, the last and whether there were
    // any.
    StatusSink status = [this](const std::string& s) { statuses.push_back(s); };
    std::string zip = release_zip("one");
    // The mode is that of a regular file with its execute bits set; the installer goes by it, as
    // the 0100644 row of the update test shows.
    std::string deno_zip = make_zip({{"deno", fake_program(), 0100755}});

    void SetUp() override {
        ResolverFixture::SetUp();
        // The base fixture's fake tools are let go before their folder is removed, and only then
        // are new ones made in the same place, so that the old object can't touch the new folder.
        tools.reset();
        std::filesystem::remove_all(tmp / "tools");
        tools = std::make_unique<fakes::FakeTools>(tmp / "tools", false, false);
        net = std::make_unique<fakes::ScopedNetEnv>(fake);
        // Points at a file that doesn't exist, so a yt-dlp on the machine running the tests can't
        // stand in and hide a failed install.
        set_system_ytdlp_path(tmp / "no-system-yt-dlp");
        choose_system_ytdlp(std::nullopt);
        serve(zip);
        serve_deno(deno_zip);
    }
    void TearDown() override {
        // Both settings outlive the fixture; left alone, they would send a later test to a program
        // in a deleted folder.
        choose_system_ytdlp(std::nullopt);
        set_system_ytdlp_path("/usr/bin/yt-dlp");
    }
    // A system yt-dlp, with Deno beside ours, while our own yt-dlp can't be installed.
    std::filesystem::path system_ytdlp_standing_in() {
        auto system = tmp / "usr-bin-yt-dlp";
        fakes::FakeTools::install_program(system);
        ::chmod(system.c_str(), 0755);
        // Set only when the file is there with mode 0755: a program that others may write is
        // turned down.
        set_system_ytdlp_path(system);
        fakes::FakeTools::install_program(tools->dir() / "deno");
        // The checksum list is fetched first, so an error here ends our own install before an
        // archive is asked for.
        fake.on("github.com", ytdlp_dir + "/SHA2-256SUMS", Reply::text("busy", 500));
        return system;
    }
    // Offers an archive under the release path. By default the list holds a line for another file
    // first, then the right checksum with the name behind a "*", so the parser has to pick its
    // line. A given text replaces the whole list, which lets a test pair a good archive with a
    // wrong checksum.
    void serve(const std::string& archive, std::optional<std::string> sums = std::nullopt) {
        std::string name(ytdlp_asset_name());
        fake.on("github.com", ytdlp_dir + "/SHA2-256SUMS",
                Reply::text(sums.value_or("0000  other.zip\n" + sha256_hex(archive) + "  *" + name + "\n")));
        // The archive sits on a second host behind a redirect, so each install also has to follow
        // one, and "/ytdlp.zip" in the request log means that the archive itself was fetched.
        fake.on("github.com", ytdlp_dir + "/" + name,
                Reply::text("", 302).header("Location", "https://objects.example.test/ytdlp.zip"));
        fake.on("objects.example.test", "/ytdlp.zip", Reply::bytes(archive));
    }
    // Deno has a checksum file for each asset instead of a common list, and its archive is served
    // without a redirect.
    void serve_deno(const std::string& archive, std::optional<std::string> sums = std::nullopt) {
        std::string name(deno_asset_name());
        fake.on("github.com", deno_dir + "/" + name + ".sha256sum",
                Reply::text(sums.value_or("SHA256 " + fmt::format("{}", sha256_hex(archive)) + "  " + name)));
        fake.on("github.com", deno_dir + "/" + name, Reply::bytes(archive));
    }
    // Names the programs in the test's own folder even after a system yt-dlp was chosen, when
    // tool_paths() would give that one.
    ToolPaths own() const { return tool_paths_in(tools->dir()); }
};

TEST_F(InstallTest, FirstSetupInstallsBothWithProgressAndAStamp) {
    Reply chunked = Reply::bytes(zip); // no content-length
    chunked.framing = fakes::Framing::Chunked;
    chunked.drip = 4096;
    fake.on("objects.example.test", "/ytdlp.zip", chunked);
    auto paths = ensure_youtube_tools(status);
    ASSERT_TRUE(paths) << paths.error();
    EXPECT_TRUE(tools_ready_in(*paths));
    // The library archive is data, so nothing executable may stand at its path.
    EXPECT_TRUE(is_executable_file(tools->dir() / "ytdlp" / "_internal" / "base_library.zip") == false);
    // The stored checksum is that of the downloaded archive, not of the unpacked program: it is
    // what the update check can compare with the published list.
    EXPECT_EQ(test::read_file(tools->dir() / "yt-dlp.sha256"), sha256_hex(zip));
    EXPECT_TRUE(std::filesystem::exists(tools->dir() / "last-update.txt"));
    EXPECT_FALSE(std::filesystem::exists(tools->dir() / "ytdlp.new"));
    EXPECT_FALSE(std::filesystem::exists(tools->dir() / "deno.download"));
    struct stat st {};
    ASSERT_EQ(::stat(tools->dir().c_str(), &st), 0);
    // Only the owner may enter the folder that programs are run from.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), "First-time setup\u2026 0%");
    // The yt-dlp part ends at 36%, where the Deno part begins; 100% is not shown as a text.
    EXPECT_EQ(statuses.back(), "First-time setup\u2026 36%");
    for (auto& s : statuses)
        EXPECT_NE(s, "First-time setup\u2026 100%");
    // The installed program runs.
    tools->scenario(R"({"default": {"stdout": "ran"}})");
    EXPECT_EQ(run_ytdlp_args(*paths, {"x"}, 30), "ran");

    // Present and fresh: nothing is reported or fetched.
    statuses.clear();
    // Requests of the first setup are forgotten, so the empty list below speaks for the second
    // call alone.
    fake.clear_requests();
    EXPECT_TRUE(ensure_youtube_tools(status));
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(InstallTest, DueStampStartsOneBackgroundCheck) {
    ASSERT_TRUE(ensure_youtube_tools(status));
    // The stamp is in seconds since 1970, so 1000 is long past and a check is due.
    test::write_file(tools->dir() / "last-update.txt", "1000");
    fake.clear_requests();
    EXPECT_TRUE(ensure_youtube_tools(status));
    EXPECT_TRUE(ensure_youtube_tools(status));
    // The first of the two calls has renewed the stamp, so the second finds nothing due and starts
    // no check of its own.
    EXPECT_FALSE(update_check_due_in(tools->dir(), unix_now()));
    for (int i = 0; i < 2000 && fake.requests_to(ytdlp_dir + "/SHA2-256SUMS").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A second check would run in the background as well; the pause gives it time to show up in
    // the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(fake.requests_to(ytdlp_dir + "/SHA2-256SUMS").size(), 1u);
    EXPECT_TRUE(fake.requests_to("/ytdlp.zip").empty()); // same checksum: nothing to install
}

// A stored checksum that can't be read as a small file (a FIFO no one writes, a file far larger than
// a checksum) is no checksum: the update check goes on at once and installs yt-dlp afresh, which
// leaves the right checksum in a regular file.
TEST_F(InstallTest, AChecksumThatIsNoSmallFileCountsAsNone) {
    auto paths = own();
    // Only yt-dlp is installed here, which is all the update check needs; Deno stays absent.
    ASSERT_TRUE(ytdlp_install(paths, nullptr));
    const std::filesystem::path stored = tools->dir() / "yt-dlp.sha256";
    struct Row {
        const char* what;
        std::function<void()> make;
    } rows[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(stored.c_str(), 0600), 0); }},
        {"a file of 64 KiB and more",
         [&] { test::write_file(stored, sha256_hex(zip) + std::string(65536, ' ')); }},
    };
    // The large file begins with the right checksum. Reading just its first 64 characters would
    // find the release unchanged and fetch nothing, so the one fetch expected below proves that
    // the file as a whole was turned down.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(stored);
        row.make();
        fake.clear_requests();
        // Opening a FIFO for reading normally waits for a writer, and here none comes, so the call
        // is run through a helper that tells whether it returned.
        EXPECT_TRUE(test::returns_despite_fifo(stored, [&] { ytdlp_update_if_needed(paths); }));
        EXPECT_EQ(fake.requests_to("/ytdlp.zip").size(), 1u);
        // Looks at the entry itself and follows no link: the FIFO must have been replaced, not
        // written into.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(stored)));
        const std::string written = test::read_file(stored);
        // Compared inside EXPECT_TRUE so that a failure prints a size and not 64 KiB of spaces.
        EXPECT_TRUE(written == sha256_hex(zip)) << written.size() << " bytes";
        // The tools may count as not ready only because Deno is missing.
        EXPECT_TRUE(tools_ready_in(paths) || !is_executable_file(paths.deno));
    }
    // The checksum as written is read: the same release is not fetched again.
    fake.clear_requests();
    ytdlp_update_if_needed(paths);
    EXPECT_TRUE(fake.requests_to("/ytdlp.zip").empty());
}

TEST_F(InstallTest, UpdateReplacesTheFolderAndFailuresKeepTheOldOne) {
    auto paths = own();
    ASSERT_TRUE(ytdlp_install(paths, nullptr));
    std::string first = test::read_file(paths.ytdlp);
    // A plain file named "yt-dlp" beside the "ytdlp" folder; the update has to clear it away.
    test::write_file(tools->dir() / "yt-dlp", "stray");

    std::string second_zip = release_zip("two");
    serve(second_zip);
    ytdlp_update_if_needed(paths);
    EXPECT_NE(test::read_file(paths.ytdlp), first);
    EXPECT_EQ(test::read_file(tools->dir() / "yt-dlp.sha256"), sha256_hex(second_zip));
    EXPECT_FALSE(std::filesystem::exists(tools->dir() / "yt-dlp"));
    EXPECT_FALSE(std::filesystem::exists(tools->dir() / "ytdlp.old"));
    // The program's text stands for the installed version: each failure below must leave exactly
    // this.
    std::string second = test::read_file(paths.ytdlp);

    // Without its own sums a row gets the matching checksum, so its archive passes that check and
    // fails only when unpacked. The error is a beginning, since some messages go on with a reason
    // in brackets.
    struct Row {
        std::string archive;
        std::optional<std::string> sums;
        std::string error;
    } rows[] = {
        {release_zip("x"), std::string(64, '0') + "  " + std::string(ytdlp_asset_name()),
         "The yt-dlp download was damaged or tampered with, so Vorna didn't use it. Try again."},
        {release_zip("x"), std::string(63, 'a') + "  " + std::string(ytdlp_asset_name()),
         "yt-dlp's checksum list is missing this file"},
        {make_zip({{std::string(ytdlp_program_name()), "x", 0100755}, {"../evil", "x"}}), std::nullopt,
         "Bad yt-dlp download (unsafe file name)"},
        {make_zip({{"/abs/evil", "x"}}), std::nullopt, "Bad yt-dlp download (unsafe file name)"},
        {make_zip({{std::string(ytdlp_program_name()), "x", 0100755}, {"link", "/etc/passwd", 0120777}}),
         std::nullopt, "Bad yt-dlp download (unsafe file name)"},
        {make_zip({{std::string(ytdlp_program_name()), "x", 0100644}}), std::nullopt,
         "Bad yt-dlp download (the program is missing from it)"},
        {"not a zip at all", std::nullopt, "Bad yt-dlp download ("},
    };
    // The 64 zeros are a well-formed checksum that doesn't match, while 63 characters are none at
    // all, so that list counts as lacking the file. Mode 0120777 marks a symbolic link, refused
    // with the same words as a path that leads out of the folder.
    for (const Row& row : rows) {
        serve(row.archive, row.sums);
        auto r = ytdlp_install(paths, nullptr);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with(row.error)) << r.error();
        EXPECT_EQ(test::read_file(paths.ytdlp), second) << row.error;
        // From "ytdlp.new", the name "../evil" would land right here in the tools folder.
        EXPECT_FALSE(std::filesystem::exists(tools->dir() / "evil"));
        EXPECT_FALSE(std::filesystem::exists(tools->dir() / "ytdlp.new")) << row.error;
        // The busy flag has to drop after a failure too, or the program would look busy for good.
        EXPECT_FALSE(ytdlp_install_busy().load());
    }

    // The new folder cannot be moved into place: the previous yt-dlp goes back.
    serve(release_zip("three"));
    {
        // Fails only moves that start from "ytdlp.new", so setting the old folder aside and
        // bringing it back still work. The faults end with the block, before the files are
        // checked.
        ScopedFileFaults faults({nullptr,
                                 [](const std::filesystem::path& from, const std::filesystem::path&) {
                                     return from.filename() == "ytdlp.new";
                                 },
                                 nullptr});
        auto r = ytdlp_install(paths, nullptr);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with("Couldn't install yt-dlp (")) << r.error();
    }
    EXPECT_EQ(test::read_file(paths.ytdlp), second);
    EXPECT_FALSE(std::filesystem::exists(tools->dir() / "ytdlp.new"));
    EXPECT_TRUE(tools_ready_in(paths) || !is_executable_file(paths.deno));
}

// All three installs use the same "ytdlp.new" and "ytdlp.old" names, so they would spoil each
// other's files if they ran together. Each has to succeed, which means that a later one waits and
// isn't refused.
TEST_F(InstallTest, OverlappingInstallsRunOneAtATime) {
    auto paths = own();
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            if (ytdlp_install(paths, nullptr))
                ++ok;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), 3);
    EXPECT_TRUE(is_executable_file(paths.ytdlp));
    EXPECT_FALSE(std::filesystem::exists(tools->dir() / "ytdlp.new"));
    EXPECT_FALSE(std::filesystem::exists(tools->dir() / "ytdlp.old"));
    EXPECT_FALSE(ytdlp_install_busy().load());
}

TEST_F(InstallTest, DenoChecksumsArchivesAndSaving) {
    // The checksum is found after a file name as well as directly behind "SHA256", and comes back
    // in lower case; 63 digits are too few to be one.
    EXPECT_EQ(deno_checksum_from_text("SHA256 (x.zip) = " + std::string(64, 'A')), std::string(64, 'a'));
    EXPECT_FALSE(deno_checksum_from_text("SHA256 " + std::string(63, 'a')));
    // The program must lie at the top of the archive; one in a subfolder isn't taken.
    EXPECT_EQ(unpack_deno(make_zip({{"bin/deno", "x", 0100755}})).error(),
              "deno is missing from the Deno download");
    EXPECT_TRUE(unpack_deno("nope").error().starts_with("Bad Deno download ("));
    auto paths = own();
    ASSERT_TRUE(install_deno(paths, status));
    EXPECT_TRUE(is_executable_file(paths.deno));
    ASSERT_FALSE(statuses.empty());
    // Run alone, the Deno step still starts at its own share of the whole setup.
    EXPECT_EQ(statuses.front(), "First-time setup\u2026 36%");

    serve_deno(deno_zip, std::string(64, 'b'));
    EXPECT_EQ(install_deno(paths, status).error(),
              "The Deno download was damaged or tampered with, so Vorna didn't use it. Try again.");
    // Only Deno missing: yt-dlp is not fetched again.
    serve_deno(deno_zip);
    ASSERT_TRUE(ytdlp_install(paths, nullptr));
    std::filesystem::remove(paths.deno);
    fake.clear_requests();
    statuses.clear();
    ASSERT_TRUE(ensure_youtube_tools(status));
    EXPECT_TRUE(fake.requests_to("/ytdlp.zip").empty());
    // The yt-dlp part is skipped, so the texts jump from 0% straight to 36%.
    EXPECT_EQ(statuses.front(), "First-time setup\u2026 0%");
    EXPECT_EQ(statuses.at(1), "First-time setup\u2026 36%");
}

TEST_F(InstallTest, FailedYtdlpInstallStopsBeforeDenoAndWritesNoStamp) {
    fake.on("github.com", ytdlp_dir + "/SHA2-256SUMS", Reply::text("busy", 500));
    auto r = ensure_youtube_tools(status);
    EXPECT_EQ(r.error(), "The server returned an error (HTTP 500).");
    // A stamp would count as a check already made, though nothing was installed.
    EXPECT_FALSE(std::filesystem::exists(tools->dir() / "last-update.txt"));
    EXPECT_TRUE(fake.requests_to(deno_dir + "/" + std::string(deno_asset_name())).empty());
}

TEST_F(InstallTest, SystemYtdlpStandsInWhenOursCannotBeInstalled) {
    const auto system = system_ytdlp_standing_in();
    // An older yt-dlp answers --version whatever else it is given, and refuses an option it lacks
    // only once it parses them: Deno is told to it only when it takes the option.
    const std::string older = R"({"rules": [{"match": "--version", "stdout": "2023.03.04\n"},
        {"argv_has": "--js-runtimes", "match": "", "exit": 2,
         "stderr": "Usage: yt-dlp [OPTIONS] URL [URL...]\n\nyt-dlp: error: no such option: --js-runtimes\n"}],
        "default": {"stdout": "Mozilla/5.0\n"}})";
    const std::string newer = R"({"default": {"stdout": "Mozilla/5.0\n"}})";
    for (const auto& [scenario, takes_deno] : {std::pair{older, false}, std::pair{newer, true}}) {
        tools->scenario(scenario);
        // The choice and the stamp are both cleared so that each round tries the install and
        // probes the system program again instead of reusing the last answer.
        choose_system_ytdlp(std::nullopt);
        std::filesystem::remove(tools->dir() / "last-update.txt");
        auto r = ensure_youtube_tools(status);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->js_runtime, takes_deno) << scenario;
        // Naming the runtime takes two arguments, the option and its value: 5 become 7.
        EXPECT_EQ(ytdlp_common_args(*r).size(), takes_deno ? 7u : 5u);
    }
    // Called once more without clearing anything, so the choice made in the last round must hold.
    auto r = ensure_youtube_tools(status);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->ytdlp, system);
    EXPECT_TRUE(r->system_program);
    EXPECT_EQ(tool_paths().ytdlp, system);
    EXPECT_TRUE(youtube_tools_ready());
    EXPECT_TRUE(std::filesystem::exists(tools->dir() / "last-update.txt"));
    EXPECT_FALSE(ytdlp_install(*r, nullptr)); // never written
    EXPECT_EQ(test::read_file(system), fake_program());

    // Within the day no new install is tried.
    fake.clear_requests();
    EXPECT_TRUE(ensure_youtube_tools(status));
    EXPECT_TRUE(fake.requests().empty());

    // A system program others may write is not used.
    choose_system_ytdlp(std::nullopt);
    std::filesystem::remove(tools->dir() / "last-update.txt");
    ::chmod(system.c_str(), 0777);
    EXPECT_FALSE(ensure_youtube_tools(status));
}

// The probe of a system yt-dlp goes by the same options as the runs it stands for: the user's own
// configuration (here an option this yt-dlp refuses) is left out of both.
TEST_F(InstallTest, SystemYtdlpProbeIgnoresTheUsersConfiguration) {
    const auto system = system_ytdlp_standing_in();
    const auto config = tmp / "yt-dlp.conf";
    test::write_file(config, "# mine\n--no-such-option\n");
    tools->scenario(
        fmt::format(R"({{"user_config": "{}", "rules": [{{"argv_has": "--no-such-option", "match": "",
        "exit": 2, "stderr": "yt-dlp: error: no such option: --no-such-option\n"}}],
        "default": {{"stdout": "Mozilla/5.0\n"}}}})",
                    config.string()));
    // Had the configuration been read, its unknown option would have ended the probe with exit
    // code 2.
    auto r = ensure_youtube_tools(status);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->system_program);
    EXPECT_TRUE(r->js_runtime) << "the user's configuration decided the probe";
    size_t probes = 0;
    for (const auto& record : tools->starts()) {
        const auto argv = record["argv"].get<std::vector<std::string>>();
        // Probes are told from other runs by this option; runs without it are passed over.
        if (std::find(argv.begin(), argv.end(), "--dump-user-agent") == argv.end())
            continue;
        ++probes;
        EXPECT_NE(std::find(argv.begin(), argv.end(), "--ignore-config"), argv.end()) << record.dump();
    }
    // One probe is enough, because this yt-dlp accepts the Deno option at the first try.
    EXPECT_EQ(probes, 1u);
}

// Debian's yt-dlp (2023.03.04, older than --js-runtimes) takes every argument list the program
// builds. It reads its options before it connects; the proxy variables point at a closed local
// port, so a run that got that far fails at once instead of reaching the network.
TEST_F(InstallTest, DebiansYtdlpTakesTheProgramsArgumentLists) {
    const std::filesystem::path real = "/usr/bin/yt-dlp";
    if (!is_executable_file(real))
        GTEST_SKIP() << "no " << real << " (scripts/setup installs Debian's yt-dlp)";
    // A stand-in that runs the real program and notes each exit code and standard error.
    const auto wrapper = tmp / "bin" / "yt-dlp";
    const auto log = tmp / "real-runs.log";
    std::filesystem::create_directories(wrapper.parent_path());
    // Standard error goes to a file named after the process id and is added to the log together
    // with the exit code, so overlapping runs don't mix. The script still passes on both the error
    // text and the exit code, so the caller sees what the real program did.
    test::write_file(wrapper, "#!/bin/sh\nerr=\"" + log.string() + ".$$\"\n" + real.string() +
                                  " \"$@\" 2>\"$err\"\nrc=$?\ncat \"$err\" >&2\n"
                                  "{ echo \"exit $rc\"; cat \"$err\"; } >>\"" +
                                  log.string() + "\"\nrm -f \"$err\"\nexit $rc\n");
    ::chmod(wrapper.c_str(), 0755);
    set_system_ytdlp_path(wrapper);
    fakes::FakeTools::install_program(tools->dir() / "deno");
    fake.on("github.com", ytdlp_dir + "/SHA2-256SUMS", Reply::text("busy", 500));

    auto paths = ensure_youtube_tools(status);
    ASSERT_TRUE(paths) << paths.error();
    ASSERT_EQ(paths->ytdlp, wrapper);
    EXPECT_FALSE(paths->js_runtime) << "this yt-dlp refuses --js-runtimes";
    // The probe was meant to be refused for --js-runtimes; its lines have to go, or the search for
    // refusals below would find them.
    std::filesystem::remove(log);
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        env.set(name, "http://127.0.0.1:9");

    const std::string id = "aaaaaaaaaaa";
    const Track song = test::song("dz:1", "Song", "Artist");
    // Every call here is expected to fail for want of a network. What matters is the exit code in
    // the log, which tells a failed connection from a refused argument list.
    for (Quality q : {Quality::Auto, Quality::Low, Quality::Medium, Quality::High})
        EXPECT_FALSE(resolve_video(*paths, id, q, nullptr));
    EXPECT_FALSE(ytdlp_search(*paths, ytsearch_term(8, "Artist Song"), 8));
    EXPECT_FALSE(soundcloud_fallback(song, *paths, [](const std::string&) {}));
    EXPECT_FALSE(soundcloud_download(*paths, "https://soundcloud.com/artist/song", "Song"));
    ImportProgress progress;
    EXPECT_FALSE(import_youtube("https://www.youtube.com/playlist?list=PL0000000000", progress));
    (void)run_ytdlp_timed(paths->ytdlp, experiment_args(*paths, Quality::High, "default", {}, {id}));

    const std::string runs = test::read_file(log);
    size_t count = 0;
    for (size_t at = runs.find("exit "); at != std::string::npos; at = runs.find("exit ", at + 1)) {
        ++count;
        // Seven characters take in the newline, so "exit 2" is matched whole and not as the start
        // of a longer number. Code 2 is how yt-dlp reports a usage error.
        EXPECT_NE(runs.substr(at, 7), "exit 2\n") << runs;
    }
    // Four lookups, a search, the SoundCloud fallback and download, the playlist import and the
    // experiment make nine runs at the least; fewer would mean that some list was never tried.
    EXPECT_GE(count, 9u) << runs;
    EXPECT_EQ(runs.find("no such option"), std::string::npos) << runs;
    EXPECT_EQ(runs.find("yt-dlp: error:"), std::string::npos) << runs;
}

TEST_F(InstallTest, ChecksumListLinesAndDigests) {
    std::string h(64, 'C');
    // The line for the asset has mixed white space, two stars before the name, a further word and
    // a "\r", and none of them may hide it.
    std::string list = "junk\n" + std::string(64, 'a') + "  other.zip\n" + h + " \t **" +
                       std::string(ytdlp_asset_name()) + " extra\r\n";
    EXPECT_EQ(ytdlp_checksum_from_list(list, ytdlp_asset_name()), std::string(64, 'c'));
    EXPECT_TRUE(check_sha256("abc", sha256_hex("abc"), "yt-dlp"));
    std::string upper = sha256_hex("abc");
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The comparison is exact about case, so it relies on the list readers returning checksums in
    // lower case.
    EXPECT_FALSE(check_sha256("abc", upper, "yt-dlp"));
    // The percentage is rounded, not cut: 35.6 gives 36.
    EXPECT_EQ(first_setup_text(35.6), "First-time setup\u2026 36%");
}

// A line names the asset when its first word is the hash and its second the name, whatever white space
// stands around them; a reply of one long line of words is read like any other line.
TEST(ChecksumList, TheAssetsLineWhateverItsWhiteSpace) {
    const std::string name(ytdlp_asset_name());
    // The hash is served in upper case and wanted in lower case.
    const std::string hash(64, 'D'), want(64, 'd');
    // Two million spaces here and 1.5 million characters of short words below: a parser whose time
    // or stack use grows badly with line length would show it on these rows.
    const std::string words(2000000, ' ');
    std::string many_words;
    for (int i = 0; i < 500000; ++i)
        many_words += "ab ";
    const std::vector<std::pair<std::string, bool>> rows = {
        {hash + "  " + name + "\n", true},
        {hash + "\t*" + name, true}, // no final newline
        {"   " + hash + " \u3000 " + name + "   and more words\r\n", true},
        {hash + "\u00a0" + name, true},
        {many_words + "\n" + hash + " " + name, true},
        {words + hash + words + name + words, true},
        {hash + name, false},
        {hash + "\n" + name, false},
        {hash + " " + name + "x", false},
        {"x" + hash + " " + name, false},
        {many_words, false},
    };
    for (const auto& [list, found] : rows) {
        auto sum = ytdlp_checksum_from_list(list, name);
        if (found)
            EXPECT_EQ(sum, want) << list.substr(0, 80);
        else
            EXPECT_FALSE(sum) << list.substr(0, 80);
    }
}

TEST_F(InstallTest, DownloadWithProgressFollowsRedirectsAndReportsPieces) {
    std::string big(1 << 20, 'z');
    fake.on("objects.example.test", "/big", Reply::bytes(big));
    fake.on("github.com", "/big",
            Reply::text("", 302).header("Location", "https://objects.example.test/big"));
    // The numbers reported are running totals, so the last must be the full size, 1,048,576.
    std::vector<uint64_t> pieces;
    auto got = download_with_progress("https://github.com/big", [&](uint64_t n) { pieces.push_back(n); });
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->size(), big.size());
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.back(), big.size());
    fake.on("github.com", "/gone", Reply::text("", 404));
    // The progress callback may be null, and an error status comes back as a message, not as a
    // body.
    EXPECT_EQ(download_with_progress("https://github.com/gone", nullptr).error(),
              "The server returned an error (HTTP 404).");
}

} // namespace
} // namespace vorna
