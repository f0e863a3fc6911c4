// The library load at start against library files that are there but can't be read: the App shows
// what it could read, says which file and why, and writes nothing of the library in that run.
// Tests run as root here, so the failed reads are injected through the file seam.
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/start/startup.h"
#include "app_harness.h"
#include "base/fileops.h"
#include "base/tr.h"
#include "gui/kvstore.h"
#include "library/backup.h"
#include "library/writer.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class UnreadableLibraryTest : public test::AppHarness {
protected:
    fs::path app_ron() const { return dir / "data" / "app.ron"; }
    fs::path library_ron() const { return dir / "library.ron"; }
    fs::path backups() const { return dir / "backups"; }

    static Saved library_of(size_t songs) {
        Saved s;
        for (size_t i = 0; i < songs; ++i) {
            Track t;
            t.id = "dz:" + std::to_string(i + 1);
            t.title = "Song " + std::to_string(i + 1);
            t.duration = 180;
            s.liked.push_back(std::move(t));
        }
        return s;
    }

    // The library files and the backups folder, with their bytes.
    std::map<fs::path, std::string> files() const {
        std::map<fs::path, std::string> out;
        for (const fs::path& p : {library_ron(), app_ron()})
            if (fs::is_regular_file(p))
                out[p] = test::read_file(p);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(backups(), ec))
            out[e.path()] = fs::is_regular_file(e.path()) ? test::read_file(e.path()) : "(not a file)";
        return out;
    }

    // Changes, a save and a day's backup, then the end of the run.
    void use_and_quit() {
        app->saved.liked.push_back(Track{});
        app->saved.liked.back().id = "dz:new";
        app->save_now = true;
        runner->step();
        runner->step(20.0); // an automatic save as well
        runner.reset();     // the last save at the end
        wait_for_library_writes(5s);
        EXPECT_FALSE(library_writes_held.load()) << "the next App starts free";
    }
};

TEST_F(UnreadableLibraryTest, UnreadableFilesAreNeverReplaced) {
    struct Case {
        const char* what;
        size_t library_songs;     // in library.ron, 0: none
        bool app_ron_too;         // app.ron holds the library as well
        size_t backup_songs;      // an older daily backup, 0: none
        std::set<std::string> unreadable; // file names whose reads fail
        bool whole_folder;                // every read in the data folder fails
        std::string named;                // the file named in the message
    } cases[] = {
        {"library.ron unreadable, no backup", 500, false, 0, {"library.ron"}, false, "library.ron"},
        {"library.ron and app.ron unreadable, an older backup", 500, true, 300, {"library.ron", "app.ron"},
         false, "app.ron"},
        {"the whole data folder unreadable", 500, true, 300, {}, true, "app.ron"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path());
        fs::create_directories(dir / "data");
        const std::string text = *Saved::write_text(library_of(c.library_songs));
        test::write_file(library_ron(), text);
        if (c.app_ron_too) {
            gui::KvStore file(app_ron());
            file.set(library_storage_key, text);
            ASSERT_TRUE(file.flush());
        }
        if (c.backup_songs) {
            ASSERT_TRUE(write_backup(library_of(c.backup_songs), BackupKind::Daily, backups(),
                                     unix_now() - 3 * 86400));
        }
        const auto before = files();

        const fs::path root = dir.path();
        ScopedFileFaults faults({.read = [&](const fs::path& p) {
            if (c.whole_folder)
                return p.native().starts_with(root.native()) ? EACCES : 0;
            return c.unreadable.count(p.filename().string()) ? EACCES : 0;
        }});
        store = std::make_unique<gui::KvStore>(app_ron());
        EXPECT_EQ(!store->load(), c.app_ron_too);
        start();

        EXPECT_TRUE(app->library_saving_off);
        EXPECT_TRUE(library_writes_held.load());
        EXPECT_TRUE(app->saved.liked.empty()) << "no backup is taken over the unread file";
        runner->step();
        ASSERT_TRUE(app->library_notice);
        const std::string named = (c.named == "app.ron" ? app_ron() : library_ron()).string();
        EXPECT_EQ(*app->library_notice,
                  fill_template(unreadable_library_template, named + ": Permission denied"));
        use_and_quit();
        EXPECT_EQ(files(), before) << "every file byte for byte, no copy, no backup";
    }
}

// A readable storage copy is still the library when library.ron can't be read; nothing is saved.
TEST_F(UnreadableLibraryTest, ReadableCopyIsShownButNotSaved) {
    const std::string text = *Saved::write_text(library_of(3));
    test::write_file(library_ron(), text);
    {
        gui::KvStore file(app_ron());
        file.set(library_storage_key, text);
        ASSERT_TRUE(file.flush());
    }
    const auto before = files();
    ScopedFileFaults faults(
        {.read = [](const fs::path& p) { return p.filename() == "library.ron" ? EIO : 0; }});
    store = std::make_unique<gui::KvStore>(app_ron());
    ASSERT_TRUE(store->load());
    start();
    EXPECT_EQ(app->saved.liked.size(), 3u);
    runner->step();
    ASSERT_TRUE(app->library_notice);
    EXPECT_EQ(*app->library_notice,
              fill_template(unreadable_library_template, library_ron().string() + ": Input/output error"));
    use_and_quit();
    EXPECT_EQ(files(), before);
}

// What stands in place of a file of the data folder: never an exception, never a wait. A folder in
// place of window.json is the default window; in place of a library file, the unreadable case.
TEST_F(UnreadableLibraryTest, FoldersFifosAndDanglingLinksInPlaceOfDataFiles) {
    enum class Odd { Folder, Fifo, Dangling };
    struct Case {
        const char* file;
        Odd odd;
    } cases[] = {
        {"window.json", Odd::Folder},    {"window.json", Odd::Fifo},    {"window.json", Odd::Dangling},
        {"data/app.ron", Odd::Folder},   {"data/app.ron", Odd::Fifo},   {"data/app.ron", Odd::Dangling},
        {"library.ron", Odd::Folder},    {"library.ron", Odd::Fifo},    {"library.ron", Odd::Dangling},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(c.odd)));
        fs::remove_all(dir.path());
        fs::create_directories(dir / "data");
        const fs::path path = dir / c.file;
        switch (c.odd) {
        case Odd::Folder:
            fs::create_directories(path / "inside");
            break;
        case Odd::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Odd::Dangling:
            fs::create_symlink(dir / "gone", path);
            break;
        }
        const std::string window_name = "window.json";
        auto window = start_window_options(false, std::nullopt, dir.path(), {});
        EXPECT_EQ(window.window.width, default_window_width);
        EXPECT_FALSE(window.window.position);

        store = std::make_unique<gui::KvStore>(app_ron());
        (void)store->load();
        start();
        const bool library_file = c.file != window_name;
        EXPECT_EQ(app->library_saving_off, library_file);
        runner->step();
        if (library_file) {
            ASSERT_TRUE(app->library_notice);
            EXPECT_TRUE(app->library_notice->starts_with("Couldn't read your library file (" + path.string()))
                << *app->library_notice;
        }
        use_and_quit();
        if (library_file) {
            EXPECT_EQ(fs::symlink_status(path).type(), c.odd == Odd::Folder  ? fs::file_type::directory
                                                       : c.odd == Odd::Fifo ? fs::file_type::fifo
                                                                            : fs::file_type::symlink);
            EXPECT_FALSE(fs::exists(backups())) << "no copy and no backup";
        }
    }
}

// A library the user can't have back is no first start: no setup, no intro and no account invitation
// over it, and its message stays until closed. A repaired library still says so in a passing toast.
TEST_F(UnreadableLibraryTest, LostLibraryMessageStaysUncoveredUntilClosed) {
    enum class Make { Unreadable, DamagedNoBackup, DamagedWithSpare };
    struct Case {
        const char* what;
        Make make;
        bool saving_off;
        std::string message_start; // "" for a toast
    } cases[] = {
        {"library.ron unreadable", Make::Unreadable, true, "Couldn't read your library file ("},
        {"library.ron damaged, no backup", Make::DamagedNoBackup, false,
         "Your library file was damaged and there was no backup to restore. A copy of it was kept"},
        {"storage copy damaged, spare copy fine", Make::DamagedWithSpare, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path());
        fs::create_directories(dir / "data");
        store = std::make_unique<gui::KvStore>(app_ron());
        switch (c.make) {
        case Make::Unreadable:
            fs::create_directories(library_ron() / "inside");
            break;
        case Make::DamagedNoBackup:
            test::write_file(library_ron(), "not a library");
            break;
        case Make::DamagedWithSpare: {
            Saved spare = library_of(2);
            spare.setup_done = true;
            test::write_file(library_ron(), *Saved::write_text(spare));
            store->set(library_storage_key, "(broken");
            break;
        }
        }
        env.set("VORNA_DEBUG_ACCOUNTS", "http://127.0.0.1:9"); // an invitation would open; never called
        options.first_run_setup = true;
        options.intro = true;
        start();
        EXPECT_EQ(app->library_saving_off, c.saving_off);
        if (c.message_start.empty()) {
            EXPECT_FALSE(app->library_notice);
            runner->step();
            EXPECT_TRUE(app->toast_slot) << "a repaired library passes in a toast";
            EXPECT_TRUE(app->intro) << "and the start is an ordinary one";
            continue;
        }
        EXPECT_FALSE(app->setup) << "no first-run setup over the lost library";
        EXPECT_FALSE(app->intro);
        EXPECT_FALSE(app->account_dialog) << "no sign-up invitation over it";
        for (int i = 0; i < 6; ++i)
            runner->step(30.0);
        ASSERT_TRUE(app->library_notice) << "still there after three minutes";
        EXPECT_TRUE(app->library_notice->starts_with(c.message_start)) << *app->library_notice;
        EXPECT_FALSE(app->toast_slot) << "not a toast that expires";
        EXPECT_FALSE(app->saved.setup_done) << "the setup wasn't done: a later start still offers it";

        // The banner's close button is what ends it.
        set_size(1280, 800);
        runner->step();
        const gui::WidgetInfo* close = runner->ctx().find_widget("Close");
        ASSERT_TRUE(close) << "the banner has a close button";
        const ImVec2 at = close->rect.GetCenter();
        EXPECT_LT(at.y, 200.0f) << "at the top of the page";
        runner->push(gui::Event::moved(at.x, at.y));
        runner->step();
        runner->push(gui::Event::press(0, true));
        runner->step();
        runner->push(gui::Event::press(0, false));
        runner->step();
        EXPECT_FALSE(app->library_notice);
    }
}

// A hand-edited library.ron with volume NaN is a library, not damage.
TEST_F(UnreadableLibraryTest, NotANumberVolumeKeepsTheLikedSong) {
    std::string text = *Saved::write_text(library_of(1));
    const size_t at = text.find("volume:0.8");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, "volume:NaN");
    test::write_file(library_ron(), text);
    start();
    ASSERT_EQ(app->saved.liked.size(), 1u);
    EXPECT_EQ(app->saved.liked[0].id, "dz:1");
    EXPECT_FLOAT_EQ(app->saved.volume, 0.8f);
    EXPECT_FALSE(app->library_saving_off);
    runner->step();
    EXPECT_FALSE(app->toast_slot) << "no message";
    EXPECT_FALSE(fs::exists(backups())) << "no damaged copy";
}

} // namespace
} // namespace vorna
