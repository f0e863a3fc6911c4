/*
 * Checks the life of an update: the state an UpdateSlot moves through, when a check is due by
 * itself, and what start_installer demands of a file. A slot pairs a state with the receiving end
 * of a channel; begin_update_check and begin_update_install open the channel, a job sends one
 * message, and poll_update turns it into the next state and drops the channel. While a channel is
 * open, no second job may begin. The installer test runs a real shell script and then spoils one
 * condition at a time.
 */
#include "services/update_state.h"

#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "support/temp.h"

using namespace vorna;
using namespace std::chrono_literals;
using vorna::test::read_file;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;

namespace {

// Digest, signature and address stay unset, so a test that needs them must add them itself.
ReleaseInfo release(std::string version) {
    ReleaseInfo r;
    r.version = std::move(version);
    r.installer_name = "VornaSetup-" + r.version + ".exe";
    return r;
}

std::string describe(const UpdateState& state) {
    // One overload for each state: std::visit won't compile if a state is added without a line
    // here. States that carry a release or an error print them, so a comparison of texts checks
    // the contents too.
    struct V {
        std::string operator()(const update::Idle&) { return "Idle"; }
        std::string operator()(const update::Checking&) { return "Checking"; }
        std::string operator()(const update::UpToDate&) { return "UpToDate"; }
        std::string operator()(const update::Available& s) { return "Available " + s.release.version; }
        std::string operator()(const update::Downloading& s) { return "Downloading " + s.release.version; }
        std::string operator()(const update::Installing&) { return "Installing"; }
        std::string operator()(const update::Failed& s) { return "Failed: " + s.error; }
        std::string operator()(const update::DownloadFailed& s) {
            return "DownloadFailed " + s.release.version + ": " + s.error;
        }
    };
    return std::visit(V{}, state);
}

// A slot in `state` with a channel holding `message` (or whose job ended without one).
UpdateSlot slot_with(UpdateState state, std::optional<UpdateMessage> message) {
    UpdateSlot slot;
    slot.state = std::move(state);
    // Starts closed so that a test can tell which message opens the banner again.
    slot.banner_closed = true;
    auto [tx, rx] = make_channel<UpdateMessage>();
    if (message)
        tx.send(std::move(*message));
    // The sender dies when this function returns. A message already sent stays readable, and
    // without one the receiver finds a channel whose other end is gone.
    slot.rx = std::move(rx);
    return slot;
}

std::string sha256_of(const std::string& bytes) {
    unsigned char digest[32];
    unsigned size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    std::string hex;
    // Writes the high half of each byte first, so 0xAF becomes "af". The digits are lower case,
    // which the test for capitals relies on.
    for (unsigned i = 0; i < size; ++i)
        hex += "0123456789abcdef"[digest[i] >> 4], hex += "0123456789abcdef"[digest[i] & 15];
    return hex;
}

} // namespace

TEST(UpdateState, MessagesMoveTheState) {
    // A download holds its release, which lets a failure become DownloadFailed and be tried again.
    // The same failure from Checking has no release to keep and becomes plain Failed.
    const UpdateState downloading =
        update::Downloading{release("1.6.0"), std::make_shared<std::atomic<float>>(0.5f)};
    std::vector<fs::path> launched;
    // Captures the list by reference, so the copies stored in the cases below all write to the
    // same one.
    InstallerLauncher ok = [&](const fs::path& p, const std::optional<ReleaseInfo>& r) -> Result<void> {
        EXPECT_TRUE(r && r->version == "1.6.0");
        launched.push_back(p);
        return {};
    };
    InstallerLauncher refuses = [](const fs::path&, const std::optional<ReleaseInfo>&) -> Result<void> {
        return fail("Couldn't start the installer (Permission denied)");
    };
    struct Case {
        const char* name;
        UpdateState from;
        std::optional<UpdateMessage> message;
        InstallerLauncher launch;
        const char* to;
        // InstallerStarted is kept apart from Changed, so the caller can tell that an installer is
        // now running. A refused start is only Changed, and its reason goes into the state.
        UpdatePoll poll;
    } cases[] = {
        {"found", update::Checking{}, UpdateFound{release("1.6.0")}, ok, "Available 1.6.0",
         UpdatePoll::Changed},
        {"up to date", update::Checking{}, UpdateUpToDate{}, ok, "UpToDate", UpdatePoll::Changed},
        {"check failed", update::Checking{}, UpdateCheckFailed{"offline"}, ok, "Failed: offline",
         UpdatePoll::Changed},
        {"download failed", downloading, UpdateDownloaded{fail("too short")}, ok,
         "DownloadFailed 1.6.0: too short", UpdatePoll::Changed},
        {"download failed, no release", update::Checking{}, UpdateDownloaded{fail("too short")}, ok,
         "Failed: too short", UpdatePoll::Changed},
        {"installer started", downloading, UpdateDownloaded{fs::path("/u/VornaSetup-1.6.0.exe")}, ok,
         "Installing", UpdatePoll::InstallerStarted},
        {"installer refused", downloading, UpdateDownloaded{fs::path("/u/x")}, refuses,
         "DownloadFailed 1.6.0: Couldn't start the installer (Permission denied)", UpdatePoll::Changed},
        {"job gone without a word", update::Checking{}, std::nullopt, ok, "Checking", UpdatePoll::Changed},
    };
    for (auto& c : cases) {
        UpdateSlot slot = slot_with(c.from, c.message);
        EXPECT_EQ(poll_update(slot, c.launch), c.poll) << c.name;
        EXPECT_EQ(describe(slot.state), c.to) << c.name;
        // One message ends the job, so the channel is dropped in every case, even when the job
        // vanished and the state stays at Checking.
        EXPECT_FALSE(slot.rx) << c.name;
        // Only a newly found release opens the banner again; the other outcomes leave it as the
        // user left it.
        EXPECT_EQ(slot.banner_closed, std::string(c.name) != "found") << c.name;
    }
    // A single path: only one case reaches this launcher with a downloaded file, as the refused
    // one uses the other.
    EXPECT_EQ(launched, std::vector<fs::path>{"/u/VornaSetup-1.6.0.exe"});
}

TEST(UpdateState, OneChannelAtATime) {
    UpdateSlot slot;
    EXPECT_EQ(poll_update(slot, {}), UpdatePoll::Nothing);
    EXPECT_FALSE(begin_update_install(slot)); // nothing known to install

    // The sender must stay alive here. If it were dropped, the next poll would see a job that
    // ended without a word instead of a running one.
    auto tx = begin_update_check(slot);
    ASSERT_TRUE(tx);
    EXPECT_EQ(describe(slot.state), "Checking");
    EXPECT_FALSE(begin_update_check(slot)); // a check is running
    EXPECT_EQ(poll_update(slot, {}), UpdatePoll::Nothing);
    EXPECT_TRUE(slot.rx);

    tx->send(UpdateFound{release("2.0.0")});
    EXPECT_EQ(poll_update(slot, {}), UpdatePoll::Changed);
    // Taking the offer moves the slot to Downloading and hands the job its release, a progress
    // value and a sender.
    auto download = begin_update_install(slot);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->release.version, "2.0.0");
    EXPECT_EQ(describe(slot.state), "Downloading 2.0.0");
    download->progress->store(0.25f);
    // The job and the state share one atomic, so the download's progress shows without any message
    // through the channel.
    EXPECT_FLOAT_EQ(std::get<update::Downloading>(slot.state).progress->load(), 0.25f);
    EXPECT_FALSE(begin_update_install(slot)); // already downloading

    download->sender.send(UpdateDownloaded{fail("The download was cut short.")});
    poll_update(slot, {});
    EXPECT_EQ(describe(slot.state), "DownloadFailed 2.0.0: The download was cut short.");
    // A failed download still knows its release, so it can start again without another check.
    EXPECT_TRUE(begin_update_install(slot)); // "Try again"
}

TEST(UpdateState, AutomaticChecks) {
    UpdateSlot idle;
    bool first_done = false;
    // Only a minute old, yet the first check of a run below is still due: the daily interval
    // counts for later checks only.
    uint64_t checked_at = 1'000'000 - 60; // a minute ago
    const uint64_t now = 1'000'000;

    // Too early in the run. The refusal must leave first_done unset, or the first check would be
    // lost.
    EXPECT_FALSE(update_check_due(idle, true, first_done, checked_at, {4.0, now}));
    EXPECT_FALSE(update_check_due(idle, false, first_done, checked_at, {60.0, now})); // setting off
    // The first check waits for the setting instead of being used up while it was off. Being due
    // also records the fact, in first_done and checked_at.
    EXPECT_TRUE(update_check_due(idle, true, first_done, checked_at, {60.0, now}));   // switched on later
    EXPECT_TRUE(first_done);
    EXPECT_EQ(checked_at, now);

    // Later checks: once a day, from a state a check ended in.
    struct Case {
        const char* name;
        UpdateState state;
        UpdateCheckTimes times;
        bool due;
    } cases[] = {
        {"a day later", update::UpToDate{}, {20.0, now + 86400}, true},
        {"a second short", update::UpToDate{}, {20.0, now + 86399}, false},
        {"after a failed check", update::Failed{"x"}, {20.0, now + 90000}, true},
        {"look-ups paused", update::UpToDate{}, {20.0, now + 90000, true}, false},
        {"too early in the run", update::UpToDate{}, {15.0, now + 90000}, false},
        {"release offered", update::Available{release("2.0.0")}, {20.0, now + 90000}, false},
        {"download failed", update::DownloadFailed{release("2.0.0"), "x"}, {20.0, now + 90000}, false},
        {"clock went back", update::UpToDate{}, {20.0, now - 5}, false},
    };
    for (auto& c : cases) {
        UpdateSlot slot;
        slot.state = c.state;
        uint64_t at = now;
        // Marks the first check as done, so that the daily rule is the one being tested.
        bool done = true;
        EXPECT_EQ(update_check_due(slot, true, done, at, c.times), c.due) << c.name;
        // The time moves only when a check is due; a refusal that moved it would put off the next
        // check.
        EXPECT_EQ(at, c.due ? c.times.unix_now : now) << c.name;
    }
}

TEST(UpdateState, InstallerStartsOnlyFromThePrivateFolderAndUnchanged) {
    TempDir dir;
    const fs::path folder = dir / "update";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    const fs::path out = dir / "argv.txt";
    // The script writes its arguments to a ".part" file and then renames it, so the wait below
    // can't see a half-written list.
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.string() + ".part'\nmv '" +
                               out.string() + ".part' '" + out.string() + "'\n";
    // The ending doesn't matter for running it here: the first line of the script names its
    // interpreter.
    const fs::path installer = folder / "VornaSetup-1.6.0.exe";
    write_file(installer, script);
    ::chmod(installer.c_str(), 0700);

    ReleaseInfo r = release("1.6.0");
    // Taken from the very bytes written above; the mode and the folder can then be spoiled without
    // touching the content.
    r.digest = "sha256:" + sha256_of(script);
    ASSERT_TRUE(start_installer(installer, r, folder));
    // The installer runs as a process of its own, so its output is awaited for up to 400 × 5 ms,
    // or two seconds.
    for (int i = 0; i < 400 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(read_file(out), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CLOSEAPPLICATIONS\n");

    // Every refusal names the installer start.
    auto refused = [&](const fs::path& path, const std::optional<ReleaseInfo>& rel, const fs::path& in) {
        auto result = start_installer(path, rel, in);
        // The common start of the text matters as much as the refusal, since it is what the user
        // reads.
        return !result && result.error().starts_with("Couldn't start the installer (");
    };
    ReleaseInfo changed = r;
    changed.digest = "sha256:" + std::string(64, '0');
    EXPECT_TRUE(refused(installer, changed, folder)) << "digest differs";
    ReleaseInfo upper = r;
    upper.digest = "sha256:" + sha256_of(script);
    for (char& c : *upper.digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Puts back the first 7 characters, "sha256:", because only the hex digits may differ in case.
    upper.digest->replace(0, 7, "sha256:");
    EXPECT_TRUE(start_installer(installer, upper, folder)) << "digest in capitals";

    // Same bytes and same mode as the accepted file, so its place is the one thing wrong with it.
    write_file(dir / "elsewhere.exe", script);
    ::chmod((dir / "elsewhere.exe").c_str(), 0700);
    EXPECT_TRUE(refused(dir / "elsewhere.exe", r, folder)) << "outside the folder";
    fs::create_symlink(dir / "elsewhere.exe", folder / "link.exe");
    // Passed without a release, so no digest is involved and the link itself must be the reason.
    EXPECT_TRUE(refused(folder / "link.exe", std::nullopt, folder)) << "a link";
    ::chmod(installer.c_str(), 0720);
    // 0720 lets the group write, so the file could change between the check and the start.
    EXPECT_TRUE(refused(installer, r, folder)) << "others may write it";
    ::chmod(installer.c_str(), 0600);
    EXPECT_TRUE(refused(installer, r, folder)) << "not executable";
    ::chmod(installer.c_str(), 0700);
    ::chmod(folder.c_str(), 0755);
    // The file's mode is back at 0700 by now, which leaves the folder's 0755 as the only fault.
    EXPECT_TRUE(refused(installer, r, folder)) << "folder not private";
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(refused(folder / "missing.exe", r, folder)) << "missing";
}
