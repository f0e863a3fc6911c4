// Start-up: the profile and uninstall switches, window.json and its bounds check, the library load
// with its recovery, and a second start handing over to the first.
#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/start/startup.h"
#include "base/fileops.h"
#include "gui/kvstore.h"
#include "library/backup.h"
#include "support/repeated.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset, while a single space already makes a separate
// profile, so the value is not trimmed before the check.
TEST(StartupSwitches, ProfileAndUninstall) {
    struct Case {
        std::optional<std::string> data_dir;
        bool separate;
    } cases[] = {{std::nullopt, false}, {"", false}, {" ", true}, {"/tmp/x", true}};
    for (const auto& c : cases) {
        test::ScopedEnv env;
        env.set("VORNA_DATA_DIR", c.data_dir);
        EXPECT_EQ(separate_profile(), c.separate) << c.data_dir.value_or("(unset)");
    }
    using Args = std::vector<std::string>;
    // The switch is found in the last place as well as the first, but it has to be a whole
    // argument in the same letter case; a value added after it makes it a different argument.
    EXPECT_TRUE(wants_uninstall_options(Args{"vorna", "--x", "--uninstall-options"}));
    EXPECT_TRUE(wants_uninstall_options(Args{"--uninstall-options"})); // the program path counts too
    EXPECT_FALSE(wants_uninstall_options(Args{"vorna", "--uninstall-options=1"}));
    EXPECT_FALSE(wants_uninstall_options(Args{"vorna", "--Uninstall-Options"}));
}

// Positions and sizes are in points and are multiplied by the scale before they are held against
// the screen, which is in pixels. The cases come in pairs around a limit: with x 1820 exactly 1920
// - 1820 = 100 px remain visible, with 1821 only 99; on the left, -1181 + 1280 leaves 99 px.
TEST(StartWindowState, BoundsCheck) {
    const VirtualScreen screen{0, 0, 1920, 1080};
    // An empty screen means that its size is unknown. Only the limits on the numbers themselves
    // then apply: x of -9999 passes although no such screen may exist, while x of -10000 or a
    // height of 16001 is still refused.
    struct Case {
        float x, y, w, h, scale;
        VirtualScreen screen;
        bool ok;
        const char* what;
    } cases[] = {
        {100, 100, 1280, 800, 1, screen, true, "a normal placement"},
        {100, 100, 980, 620, 1, screen, true, "the smallest size"},
        {100, 100, 979, 800, 1, screen, false, "979 wide"},
        {100, 100, 1280, 619, 1, screen, false, "619 high"},
        {100, 100, 1280, 16001, 1, {}, false, "16001 high"},
        {100, 100, 1280, 800, 0, screen, false, "scale 0"},
        {100, 100, 1280, 800, NAN, screen, false, "scale not a number"},
        {-10000, 100, 1280, 800, 1, {}, false, "x of -10000"},
        {-9999, 100, 1280, 800, 1, {}, true, "off the screens, but no screen size known"},
        {1821, 100, 1280, 800, 1, screen, false, "less than 100 px on the screen at the right"},
        {1820, 100, 1280, 800, 1, screen, true, "exactly 100 px at the right"},
        {-1181, 100, 1280, 800, 1, screen, false, "less than 100 px at the left"},
        {100, -10, 1280, 800, 1, screen, true, "10 px above the top"},
        {100, -11, 1280, 800, 1, screen, false, "11 px above the top"},
        {50, -5, 1280, 800, 2, screen, true, "5 points above at scale 2 is 10 px"},
        {100, 1021, 1280, 800, 1, screen, false, "top edge less than 60 px above the bottom"},
        {2000, 100, 1280, 800, 1, {1920, 0, 1920, 1080}, true, "on a second monitor to the right"},
    };
    for (const auto& c : cases) {
        // The check takes two plain arrays, x before y and width before height, and leaves them
        // unscaled for the callee. With y -5 and scale 2 the top lands at -10 px, which is just
        // allowed.
        const float pos[2] = {c.x, c.y}, size[2] = {c.w, c.h};
        EXPECT_EQ(window_state_acceptable(pos, size, c.scale, c.screen), c.ok) << c.what;
    }
}

// A saved size larger than the screen (16000 x 16000 on a laptop) is fitted to the work area of the
// display the window lands on, never below the minimum size.
TEST(StartWindowState, RestoredSizeFitsTheWorkArea) {
    // The second area starts where the first ends, at x 1280, and reaches to 3840. The different
    // heights show which of the two a window was fitted to.
    const std::vector<VirtualScreen> two = {{0, 0, 1280, 770}, {1280, 0, 2560, 1400}};
    // Areas are in pixels and the result is in points, so an area is divided by the scale. At
    // scale 2, x 700 is pixel 1400 and so on the second display, whose 2560 x 1400 become 1280 x
    // 700 points. On the first display 640 x 385 would fall below the minimum, so 980 x 620 is
    // used even though it does not fit.
    struct Case {
        float x, y, w, h, scale;
        std::vector<VirtualScreen> areas;
        float want_w, want_h;
        const char* what;
    } cases[] = {
        {10, 10, 16000, 16000, 1, two, 1280, 770, "huge on the first display"},
        {1300, 10, 16000, 16000, 1, two, 2560, 1400, "huge on the second display"},
        {1300, 10, 1400, 900, 1, two, 1400, 900, "fits: unchanged"},
        {100, 5, 16000, 16000, 2, two, 980, 620, "scale 2: 640 x 385 points, the minimum wins"},
        {700, 10, 16000, 16000, 2, two, 1280, 700, "scale 2 on the second display"},
        {-900, 10, 2000, 900, 1, two, 1280, 770, "top-left off every display: the one it overlaps"},
        {-9000, -200, 2000, 900, 1, two, 1280, 770, "overlaps none: the first"},
        {10, 10, 16000, 16000, 1, {}, 16000, 16000, "no work area known"},
    };
    for (const auto& c : cases) {
        const float pos[2] = {c.x, c.y}, size[2] = {c.w, c.h};
        // Only a size comes back, never a position. When the top-left corner is on no display,
        // overlap decides: a window from -900 that is 2000 wide covers the first display up to
        // 1100, while one from -9000 ends at -7000 and touches nothing.
        auto [w, h] = fit_to_work_area(pos, size, c.scale, c.areas);
        EXPECT_FLOAT_EQ(w, c.want_w) << c.what;
        EXPECT_FLOAT_EQ(h, c.want_h) << c.what;
    }
    test::TempDir dir;
    test::write_file(dir / "window.json",
                     R"({"pos":[0.0,0.0],"size":[16000.0,16000.0],"maximized":false,"scale":1.0})");
    // The same fitting, now through the whole start. The work area is 30 px lower than the screen,
    // so a height of 770 shows that the work area sets the limit and not the screen.
    auto start = start_window_options(false, std::nullopt, dir.path(), {0, 0, 1280, 800}, {{0, 0, 1280, 770}});
    EXPECT_FLOAT_EQ(start.window.width, 1280);
    EXPECT_FLOAT_EQ(start.window.height, 770);
}

TEST(StartWindowState, ReadingWindowJson) {
    auto good =
        parse_window_json(R"({"pos":[120.0,80.0],"size":[1280.0,800.0],"maximized":true,"scale":1.25})");
    // A refused text gives an empty optional, so the test has to stop here before the fields are
    // read through it.
    ASSERT_TRUE(good);
    EXPECT_FLOAT_EQ(good->pos[0], 120);
    EXPECT_FLOAT_EQ(good->size[1], 800);
    EXPECT_EQ(good->maximized, true);
    EXPECT_FLOAT_EQ(good->scale, 1.25f);
    // Unknown keys with nested values, another key order, surrounding spaces and whole numbers are
    // all accepted, so a file with additional fields still restores the window.
    EXPECT_TRUE(parse_window_json(
        R"( {"extra":{"a":[1]},"scale":1,"maximized":false,"size":[1000,700],"pos":[0,0]} )"));
    // One defect refuses the whole text; there is no partly filled result. A repeated key is
    // refused even when both values agree, instead of letting one of them win.
    for (const char* bad : {
             R"({"pos":[1,2],"size":[1000,700],"maximized":false})",                       // a key missing
             R"({"pos":[1,2],"pos":[1,2],"size":[1000,700],"maximized":false,"scale":1})", // duplicated
             R"({"pos":[1,2],"size":[1000,700],"maximized":false,"scale":1} x)",           // trailing junk
             R"({"pos":[1],"size":[1000,700],"maximized":false,"scale":1})",               // one number
             R"({"pos":[1,2],"size":[1000,700],"maximized":0,"scale":1})",                 // not a bool
             "",
         })
        EXPECT_FALSE(parse_window_json(bad)) << bad;
}

TEST(StartWindowState, StartOptions) {
    test::TempDir dir;
    const VirtualScreen screen{0, 0, 1920, 1080};
    // The folder is still empty, so these are the defaults. The missing position leaves the
    // placement open instead of putting the window at 0, 0.
    auto normal = start_window_options(false, std::nullopt, dir.path(), screen);
    EXPECT_EQ(normal.window.title, "Vorna");
    EXPECT_FLOAT_EQ(normal.window.width, 1280);
    EXPECT_FLOAT_EQ(normal.window.height, 800);
    EXPECT_FALSE(normal.window.position);
    EXPECT_EQ(start_window_options(true, std::nullopt, dir.path(), screen).window.title,
              "Vorna (separate profile)");

    // The saved width of 1400 differs from the default of 1280 on purpose for the checks below:
    // the width alone tells whether window.json was used.
    test::write_file(dir / "window.json",
                     R"({"pos":[200.0,100.0],"size":[1400.0,900.0],"maximized":true,"scale":1.0})");
    auto restored = start_window_options(false, std::nullopt, dir.path(), screen);
    ASSERT_TRUE(restored.window.position);
    EXPECT_FLOAT_EQ(restored.window.position->first, 200);
    EXPECT_FLOAT_EQ(restored.window.width, 1400);
    EXPECT_TRUE(restored.maximized);

    // The switch sets just the height. The width is the default 1280 and not the saved 1400, so
    // nothing is mixed in from the file.
    auto tall = start_window_options(false, "900.5", dir.path(), screen);
    EXPECT_FLOAT_EQ(tall.window.height, 900.5f);
    EXPECT_FLOAT_EQ(tall.window.width, 1280);
    EXPECT_FALSE(tall.window.position) << "the height switch replaces window.json";
    // A text that is not a plain decimal number leaves window.json in force, hence the width of
    // 1400. Several of these would get through strtod, which skips leading spaces and reads 0x384
    // as 900 and nan(1) as not a number, so the parsing has to be stricter than that.
    for (const char* ignored : {"abc", " 900", "900 ", "", "0x384", "nan(1)"})
        EXPECT_FLOAT_EQ(start_window_options(false, ignored, dir.path(), screen).window.width, 1400)
            << ignored;

    // A placement that fails the check is ignored as a whole, maximized flag included.
    test::write_file(dir / "window.json",
                     R"({"pos":[200.0,100.0],"size":[979.0,900.0],"maximized":true,"scale":1.0})");
    // The width is one below the minimum of 980 while the position alone would be fine.
    auto refused = start_window_options(false, std::nullopt, dir.path(), screen);
    EXPECT_FALSE(refused.window.position);
    EXPECT_FALSE(refused.maximized);
    EXPECT_FLOAT_EQ(refused.window.width, 1280);
}

// The start-up load, one folder per case.
class LibraryLoadTest : public ::testing::Test {
protected:
    // A fixed clock in seconds, handed to the load and used for backup ages, so that age texts and
    // the names of damaged copies can be predicted.
    static constexpr uint64_t now = 1'800'000'000;
    // Has to be declared before the two paths below, because their initialisers use it and members
    // are initialised in order of declaration.
    test::TempDir dir;
    fs::path app_ron = dir / "data" / "app.ron";
    fs::path backups = dir / "backups";

    // The crossfade value travels with the library, so a test can tell whether settings were
    // restored along with the profile.
    static Saved library_named(const std::string& name) {
        Saved s;
        s.profile.name = name;
        s.settings.crossfade_secs = 4;
        return s;
    }
    // Age is in seconds before the fixed clock. The name is used only for an unreadable backup;
    // with content, write_backup chooses the file name itself. A failed assertion in here leaves
    // this helper only, and the calling test runs on.
    void backup(const std::string& name, uint64_t age, const std::optional<Saved>& content) {
        fs::create_directories(backups);
        fs::path file;
        if (content) {
            auto written = write_backup(*content, BackupKind::Saved, backups, now - age);
            ASSERT_TRUE(written) << written.error();
            file = *written;
        } else {
            file = backups / name;
            test::write_file(file, "{\"not\": \"a backup\"");
        }
        // The file was written just now in real time, so its access and modification times are
        // moved to the same age as the backup. Otherwise the file's date would contradict the
        // fixed clock.
        utimbuf times{static_cast<time_t>(now - age), static_cast<time_t>(now - age)};
        ::utime(file.c_str(), &times);
    }
    // With the error code a missing backups folder gives an empty list instead of an exception,
    // which the tests that expect no copy rely on. The order of the entries is unspecified.
    std::vector<fs::path> damaged_copies() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(backups, ec))
            if (e.path().filename().string().starts_with("damaged-library-"))
                out.push_back(e.path());
        return out;
    }
    // An empty optional means that the store had no library text, which is different from a text
    // that does not read. The path of app.ron goes in separately, because a damaged copy is made
    // from that file.
    LibraryLoad load(std::optional<std::string> stored) {
        return load_library(LibrarySources{std::move(stored), app_ron, dir.path(), now});
    }
};

TEST_F(LibraryLoadTest, StoredCopyIsTheLibrary) {
    // The spare copy is damaged on purpose: as long as the stored text reads, this must cause
    // neither a message nor a backups folder.
    test::write_file(dir / "library.ron", "damaged");
    auto result = load(*Saved::write_text(library_named("stored")));
    EXPECT_EQ(result.saved.profile.name, "stored");
    EXPECT_FALSE(result.message);
    EXPECT_FALSE(fs::exists(backups));
}

TEST_F(LibraryLoadTest, DamagedStoreOpensTheSpareCopyAndKeepsTheDamagedFile) {
    test::write_file(app_ron, "(vorna_state_v1: \"broken");
    test::write_file(dir / "library.ron", *Saved::write_text(library_named("spare")));
    // The text given here differs from what app.ron holds. The copy checked below has the bytes of
    // app.ron, so the file itself is kept and not the text that failed to read.
    auto result = load(std::string("(broken"));
    EXPECT_EQ(result.saved.profile.name, "spare");
    EXPECT_EQ(result.message,
              "Your library file was damaged, so Vorna opened its spare copy. Nothing was lost.");
    auto copies = damaged_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), "damaged-library-1800000000.ron");
    EXPECT_EQ(test::read_file(copies[0]), "(vorna_state_v1: \"broken");
}

TEST_F(LibraryLoadTest, MissingStoreIsNotDamage) {
    // A new computer with a library.ron copied over, or app.ron removed.
    test::write_file(dir / "library.ron", *Saved::write_text(library_named("copied")));
    // There is no app.ron at all, so nothing suggests that a stored library was lost and
    // library.ron is opened without a message.
    auto result = load(std::nullopt);
    EXPECT_EQ(result.saved.profile.name, "copied");
    EXPECT_FALSE(result.message);
    EXPECT_TRUE(damaged_copies().empty());
}

TEST_F(LibraryLoadTest, NewestReadableBackupIsRestoredWithItsSettings) {
    test::write_file(app_ron, "(vorna_state_v1: \"x\")");
    // One hour old and therefore tried first; as it does not read, the search has to go on to the
    // next older backup instead of giving up.
    backup("library-saved-1.json", 3600, std::nullopt); // newest, unreadable
    backup("", 86400, library_named("yesterday"));
    backup("", 5 * 86400, library_named("older"));
    auto result = load(std::string("(broken"));
    EXPECT_EQ(result.saved.profile.name, "yesterday");
    EXPECT_FLOAT_EQ(result.saved.settings.crossfade_secs, 4) << "the backup's settings are kept";
    EXPECT_EQ(result.message, "Your library file was damaged, so Vorna restored the backup from yesterday.");
    EXPECT_EQ(damaged_copies().size(), 1u);
}

// Ages count full spans of 86400 seconds, not calendar days: 172799 seconds is still one span and
// gives yesterday, 172800 is two. A backup dated after the clock counts as today; with unsigned
// seconds a bare subtraction would wrap round to a huge age.
TEST_F(LibraryLoadTest, BackupAges) {
    EXPECT_EQ(backup_age_text(now, now), "today");
    EXPECT_EQ(backup_age_text(now - 86399, now), "today");
    EXPECT_EQ(backup_age_text(now - 86400, now), "yesterday");
    EXPECT_EQ(backup_age_text(now - 172799, now), "yesterday");
    EXPECT_EQ(backup_age_text(now - 172800, now), "2 days ago");
    EXPECT_EQ(backup_age_text(now + 50, now), "today");
}

TEST_F(LibraryLoadTest, FirstStartIsSilentAndWritesNothing) {
    auto result = load(std::nullopt);
    EXPECT_EQ(result.saved, Saved::defaults());
    EXPECT_FALSE(result.message);
    EXPECT_FALSE(fs::exists(backups));
}

TEST_F(LibraryLoadTest, TraceOfAStoredLibraryWithoutAnyCopy) {
    // No text came from the store, but the file still contains the library's key. That is the
    // trace which makes this damage and not a first start.
    test::write_file(app_ron, "(other: \"\", vorna_state_v1: )");
    auto result = load(std::nullopt);
    EXPECT_EQ(result.saved, Saved::defaults());
    EXPECT_EQ(result.message,
              "Your library file was damaged and there was no backup to restore. A copy of it "
              "was kept in the backups folder.");
    EXPECT_EQ(damaged_copies().size(), 1u);
    // A second damaged start in the same second keeps the first copy.
    load(std::nullopt);
    // The fixed clock gives both loads the same second and so the same wanted file name. A count
    // of one would mean that the second copy had overwritten the first or been dropped.
    EXPECT_EQ(damaged_copies().size(), 2u);
}

// A library.ron that does not read is damage even without any storage copy: a silent first start
// would let the next save replace it.
TEST_F(LibraryLoadTest, DamagedSpareCopyIsNeverTakenForAFirstStart) {
    const std::string broken = "(liked: [(id: \"dz:1\", title: ";
    // One refused for holding more empty records than its size allows is damage like any other.
    const std::string too_many = "(liked_albums:[" + test::repeated("(),", 700000) + "])";
    // The order matters: the short broken text comes last and stays in library.ron, where the two
    // blocks after the loop still need it.
    for (const std::string& text : {too_many, broken}) {
        SCOPED_TRACE("no storage copy, no backup");
        test::write_file(dir / "library.ron", text);
        auto result = load(std::nullopt);
        EXPECT_EQ(result.saved, Saved::defaults());
        EXPECT_EQ(result.message,
                  "Your library file was damaged and there was no backup to restore. A copy of it "
                  "was kept in the backups folder.");
        auto copies = damaged_copies();
        ASSERT_EQ(copies.size(), 1u);
        // Compared inside EXPECT_TRUE, so a failure does not print megabytes of text.
        EXPECT_TRUE(test::read_file(copies[0]) == text) << "library.ron's own bytes are kept";
        EXPECT_TRUE(test::read_file(dir / "library.ron") == text) << "library.ron is left alone";
        // Without this the next turn would find two damaged copies instead of one.
        fs::remove_all(backups);
    }
    {
        SCOPED_TRACE("no storage copy, a backup");
        // library.ron still holds the broken text from the last turn of the loop, so this load
        // meets damage again, now with a backup to fall back on.
        backup("", 2 * 86400, library_named("backup"));
        auto result = load(std::nullopt);
        EXPECT_EQ(result.saved.profile.name, "backup");
        EXPECT_EQ(result.message,
                  "Your library file was damaged, so Vorna restored the backup from 2 days ago.");
        ASSERT_EQ(damaged_copies().size(), 1u);
        EXPECT_EQ(test::read_file(damaged_copies()[0]), broken);
    }
    {
        SCOPED_TRACE("storage copy damaged as well: both are kept");
        // Removes both the backup and the copy made by the block before, so that the two copies
        // found below come from this load alone.
        fs::remove_all(backups);
        test::write_file(app_ron, "(vorna_state_v1: \"broken");
        auto result = load(std::string("(broken"));
        std::vector<std::string> kept;
        for (const auto& copy : damaged_copies())
            kept.push_back(test::read_file(copy));
        // Directory order is unspecified, so the contents are sorted before they are compared as a
        // list.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept,
                  (std::vector<std::string>{"(liked: [(id: \"dz:1\", title: ", "(vorna_state_v1: \"broken"}));
    }
}

// The damaged-copy sentence is said only when the copy was really written.
TEST_F(LibraryLoadTest, DamagedCopyIsMentionedOnlyWhenWritten) {
    test::write_file(dir / "library.ron", "(liked: [(id: ");
    // While this object lives, writes to the damaged copies fail and others are left alone. The
    // load still has to finish with the defaults, and saving stays on.
    ScopedFileFaults faults(
        {.write = [](const fs::path& p) { return p.filename().string().starts_with("damaged-library-"); }});
    auto result = load(std::nullopt);
    EXPECT_EQ(result.saved, Saved::defaults());
    EXPECT_EQ(result.message, "Your library file was damaged and there was no backup to restore.");
    EXPECT_FALSE(result.saving_off);
    EXPECT_TRUE(damaged_copies().empty());
}

// A large stored library goes from the store to the App as read by the store's load, and stays in
// app.ron for the next write: the store holds no copy once the App has it.
TEST_F(LibraryLoadTest, StoredLibraryIsHandedOverFromTheStoreAndStaysInTheFile) {
    test::ScopedEnv env;
    // The form of load_library used below gets only the store and no folder, so the variable
    // points the profile at the temporary folder.
    env.set("VORNA_DATA_DIR", dir.path().string());
    Saved library = library_named("stored");
    for (int i = 0; i < 8000; ++i) {
        Track t;
        t.id = "dz:" + std::to_string(i);
        // The quotes inside the titles have to be escaped in the text, so the comparison at the
        // end also covers escaping on the way through the file.
        t.title = "A song with a \"quoted\" title, number " + std::to_string(i);
        library.liked.push_back(std::move(t));
    }
    const std::string text = *Saved::write_text(library);
    // Guards the test's own premise: with a text below spill_bytes it would no longer cover a
    // large value.
    ASSERT_GE(text.size(), gui::KvStore::spill_bytes);
    {
        // A store of its own in its own scope writes the file, so the next one can get the library
        // only from disk.
        gui::KvStore first(app_ron);
        first.set(library_storage_key, text);
        ASSERT_TRUE(first.flush());
    }
    gui::KvStore store(app_ron);
    ASSERT_TRUE(store.load());
    auto result = load_library(&store);
    EXPECT_EQ(result.saved, library);
    EXPECT_FALSE(result.message);
    EXPECT_FALSE(result.saving_off);
    // The titles alone come to far more than 200000 bytes, so a limit of 1000 leaves no room for a
    // copy.
    EXPECT_LT(store.held_bytes(), 1000u) << "no copy left in the store";
    EXPECT_FALSE(fs::exists(backups));

    // The store has given its text away and must still recognise the same value; otherwise a start
    // without changes would rewrite the whole library.
    store.set(library_storage_key, text);
    EXPECT_FALSE(store.dirty()) << "the same library is no change";
    // An unrelated key makes the store dirty and forces a real write, which has to carry over the
    // library that is no longer in memory.
    store.set("other", "x");
    ASSERT_TRUE(store.flush());
    gui::KvStore again(app_ron);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.take(library_storage_key), text) << "the next write kept the library";
}

// A closed terminal takes the SIGTERM path (the window system's quit, then the last save).
TEST(StartupSignalsDeathTest, HangUpIsPassedOnAsTerminate) {
    // This style runs the test program anew for the child instead of going on in a bare fork,
    // which would keep only the calling thread of a process that may have several.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so the changed signal handling does not reach the
    // other tests. Code 42 can come only from the SIGTERM handler; if the signal never arrives,
    // the loop ends after 500 waits of 10 ms and the child leaves with 1.
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, [](int) { _exit(42); });
            treat_hangup_as_terminate();
            ::raise(SIGHUP);
            for (int i = 0; i < 500; ++i)
                ::usleep(10000); // the SIGTERM arrives asynchronously
            _exit(1);
        },
        ::testing::ExitedWithCode(42), "");
}

TEST(StartupDisplay, NoDisplayIsNamed) {
    // A driver without a screen counts as no display unless it was asked for by name; an empty
    // request is the same as none. If no driver started, the answer is yes only when neither a
    // display is set nor a driver was asked for, since otherwise the failure has another cause.
    struct Case {
        const char* driver;
        bool started;
        const char* asked;
        bool display_set;
        bool none;
    } cases[] = {
        {"offscreen", true, nullptr, false, true},      {"dummy", true, "", false, true},
        {"offscreen", true, "offscreen", false, false}, {"x11", true, nullptr, true, false},
        {"wayland", true, nullptr, true, false},        {nullptr, false, nullptr, false, true},
        {nullptr, false, nullptr, true, false},         {nullptr, false, "x11", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gui::no_display_found(c.driver, c.started, c.asked, c.display_set), c.none)
            << (c.driver ? c.driver : "(none)") << " " << c.started << " " << (c.asked ? c.asked : "-");
    EXPECT_EQ(gui::no_display_text(), "No display found: Vorna needs a desktop session (X11 or Wayland)");
}

// A listening socket that never answers.
int silent_listener(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure is zeroed and the last byte is left out of the copy, so the path stays
    // terminated; a longer path would be cut short.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::listen(fd, 4);
    // The caller owns the descriptor and has to close it. The kernel completes connections into
    // the backlog without an accept, so a client connects and then waits in vain for its reply.
    return fd;
}

class RecordingWindow final : public InstanceWindow {
public:
    // Atomic, because the counts may be raised on another thread while the test polls them.
    std::atomic<int> shows{0}, repaints{0};
    void show_main_window() override { ++shows; }
    void request_repaint() override { ++repaints; }
};

TEST(StartupInstance, SecondStartHandsOverToTheFirst) {
    test::TempDir dir;
    InstanceOptions options;
    // A folder inside the temporary one keeps the test away from an instance that is really
    // running for this user.
    options.folder = dir / "run";
    options.connect_timeout = std::chrono::milliseconds(200);
    options.reply_timeout = std::chrono::milliseconds(400);

    // False also means that this process now holds the claim and keeps answering in the
    // background. That is why the same call one step later finds a running instance, although both
    // are made by one process.
    EXPECT_FALSE(hand_over_to_running_instance(options)) << "the first start goes on";
    // It answers from the claim on, before its window exists.
    EXPECT_TRUE(hand_over_to_running_instance(options)) << "a second start ends";
    auto window = std::make_shared<RecordingWindow>();
    EXPECT_TRUE(attach_instance_window(window));
    // Waits for up to 2 seconds. The repaint follows the show, so once it is counted the show has
    // arrived as well.
    for (int i = 0; i < 400 && window->repaints == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(window->shows, 1) << "the show that came before the window reaches it";
    EXPECT_EQ(window->repaints, 1);
    // Detaching the window does not end the answering, so the call still reports success; only
    // after the stop below does attaching fail.
    EXPECT_TRUE(attach_instance_window(nullptr));
    stop_instance_answering();
    EXPECT_FALSE(attach_instance_window(window));
}

TEST(StartupInstance, StrangerOnTheSocketPathDoesNotStopTheStart) {
    test::TempDir dir;
    InstanceOptions options;
    options.folder = dir / "run";
    options.connect_timeout = std::chrono::milliseconds(100);
    options.reply_timeout = std::chrono::milliseconds(100);
    // The folder has to exist before the socket can be bound inside it.
    ASSERT_TRUE(ensure_private_folder(options.folder));
    // Something listens where the instance socket would be, but says nothing.
    int fd = silent_listener(options.folder / "instance.sock");
    EXPECT_FALSE(hand_over_to_running_instance(options));
    // Needed although the hand-over returned false: the start may have become the first instance
    // and be answering, and that state would carry over into later tests.
    stop_instance_answering();
    ::close(fd);
}

} // namespace
} // namespace vorna
