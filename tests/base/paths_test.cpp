#include "base/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <functional>

#include "base/fileops.h"
#include "support/fifo_wait.h"
#include "support/temp.h"

using namespace vorna;
using vorna::test::ScopedEnv;
using vorna::test::TempDir;
namespace fs = std::filesystem;

namespace {
using Env = std::optional<std::string>;
const Env unset = std::nullopt;
} // namespace

TEST(DataDir, FollowsTheEnvironment) {
    struct Case {
        Env data_dir, appdata, xdg, home;
        std::string expected_data;
        std::optional<std::string> expected_ui;
    } cases[] = {
        {"/srv/profile2", "/roam", unset, "/home/u", "/srv/profile2", "/srv/profile2/data/app.ron"},
        {"rel/dir", "/roam", unset, "/home/u", "rel/dir", "rel/dir/data/app.ron"},
        // An empty VORNA_DATA_DIR counts as unset.
        {"", "/roam", unset, "/home/u", "/roam/vorna-player", "/roam/vorna-player/data/app.ron"},
        // An empty APPDATA is still used: the folder is then relative.
        {unset, "", unset, "/home/u", "vorna-player", "vorna-player/data/app.ron"},
        {unset, unset, "/xdg", "/home/u", "/xdg/vorna-player", "/xdg/vorna-player/data/app.ron"},
        // A relative XDG_DATA_HOME is ignored, as the desktop rules say.
        {unset, unset, "xdg", "/home/u", "/home/u/.local/share/vorna-player",
         "/home/u/.local/share/vorna-player/data/app.ron"},
        {unset, unset, unset, "/home/u", "/home/u/.local/share/vorna-player",
         "/home/u/.local/share/vorna-player/data/app.ron"},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        env.set("VORNA_DATA_DIR", c.data_dir)
            .set("APPDATA", c.appdata)
            .set("XDG_DATA_HOME", c.xdg)
            .set("HOME", c.home);
        EXPECT_EQ(data_dir(), fs::path(c.expected_data)) << c.expected_data;
        auto ui = ui_state_path();
        ASSERT_EQ(ui.has_value(), c.expected_ui.has_value());
        if (ui) {
            EXPECT_EQ(*ui, fs::path(*c.expected_ui));
        }
    }
}

TEST(DataDir, TemporaryFolderOnlyWithoutAnyHome) {
    ScopedEnv env;
    env.set("VORNA_DATA_DIR", unset).set("APPDATA", unset).set("XDG_DATA_HOME", unset).set("HOME", unset);
    env.set("TMPDIR", "/var/tmp");
    EXPECT_EQ(data_dir(), fs::path("/var/tmp/vorna-player"));
    EXPECT_FALSE(ui_state_path().has_value());
}

TEST(ToolsDir, ValueMustBeUtf8) {
    ScopedEnv env;
    env.set("VORNA_DATA_DIR", "/d");
    env.set("VORNA_TOOLS_DIR", "/opt/tools");
    EXPECT_EQ(tools_dir(), fs::path("/opt/tools"));
    env.set("VORNA_TOOLS_DIR", "");
    EXPECT_EQ(tools_dir(), fs::path("/d/tools"));
    env.set("VORNA_TOOLS_DIR", std::string("/opt/\xff\xfe"));
    EXPECT_EQ(tools_dir(), fs::path("/d/tools"));
    env.set("VORNA_TOOLS_DIR", unset);
    EXPECT_EQ(tools_dir(), fs::path("/d/tools"));
    auto caches = cache_folders();
    ASSERT_EQ(caches.size(), 2u);
    EXPECT_EQ(caches[0], fs::path("/d/tools/cache"));
    EXPECT_EQ(caches[1], fs::path("/d/cache"));
}

TEST(DataDir, NonUtf8DataFolderIsKeptAsBytes) {
    ScopedEnv env;
    env.set("VORNA_DATA_DIR", std::string("/data/\xe9t\xe9"));
    EXPECT_EQ(data_dir().string(), std::string("/data/\xe9t\xe9"));
}

TEST(MusicDir, ProfileThenHome) {
    ScopedEnv env;
    env.set("XDG_CONFIG_HOME", "/nonexistent/config");
    env.set("USERPROFILE", "/win/u").set("HOME", "/home/u");
    EXPECT_EQ(music_dir(), fs::path("/win/u/Music"));
    env.set("USERPROFILE", unset);
    EXPECT_EQ(music_dir(), fs::path("/home/u/Music"));
    env.set("HOME", "");
    EXPECT_EQ(music_dir(), fs::path("Music"));
    env.set("HOME", unset);
    EXPECT_FALSE(music_dir().has_value());
}

// user-dirs.dirs as xdg-user-dirs-update writes it, and the forms its own look-up accepts.
TEST(MusicDir, DesktopMusicFolder) {
    TempDir dir;
    const std::string home = (dir / "home").string();
    const std::string written = "# This file is written by xdg-user-dirs-update\n"
                                "# If you want to change or add directories, just edit the line you're\n"
                                "# interested in. All local changes will be retained on the next run.\n"
                                "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                                "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::string want;
    } cases[] = {
        {"as written", written, home + "/Musik"},
        {"an absolute folder", "XDG_MUSIC_DIR=\"/srv/media/music\"\n", "/srv/media/music"},
        {"spaces, escapes", "  XDG_MUSIC_DIR = \"$HOME/My \\\"Songs\\\\\"\n", home + "/My \"Songs\\"},
        {"the last line counts", "XDG_MUSIC_DIR=\"$HOME/One\"\nXDG_MUSIC_DIR=\"$HOME/Two\"\n", home + "/Two"},
        {"commented out", "#XDG_MUSIC_DIR=\"$HOME/Off\"\n", home + "/Music"},
        {"relative folder", "XDG_MUSIC_DIR=\"Tunes\"\n", home + "/Music"},
        {"unquoted", "XDG_MUSIC_DIR=$HOME/Tunes\n", home + "/Music"},
        {"another folder only", "XDG_MUSICX_DIR=\"/x\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n", home + "/Music"},
        {"no file", std::nullopt, home + "/Music"},
    };
    for (const Case& c : cases) {
        for (bool own_config : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (own_config ? ", XDG_CONFIG_HOME" : ", ~/.config"));
            ScopedEnv env;
            env.set("USERPROFILE", unset).set("HOME", home);
            const fs::path config = own_config ? dir / "cfg" : dir / "home" / ".config";
            env.set("XDG_CONFIG_HOME", own_config ? Env(config.string()) : unset);
            fs::remove_all(dir / "cfg");
            fs::remove_all(dir / "home");
            if (c.file)
                vorna::test::write_file(config / "user-dirs.dirs", *c.file);
            EXPECT_EQ(music_dir(), fs::path(c.want));
        }
    }
    // A relative XDG_CONFIG_HOME is ignored: ~/.config is read.
    ScopedEnv env;
    env.set("USERPROFILE", unset).set("HOME", home).set("XDG_CONFIG_HOME", "cfg");
    vorna::test::write_file(dir / "home" / ".config" / "user-dirs.dirs", written);
    EXPECT_EQ(music_dir(), fs::path(home + "/Musik"));
}

// What stands at user-dirs.dirs but is no small regular file is no answer: the music folder is then
// ~/Music, at once, as with no file at all. A FIFO that no one writes must not hold the start.
TEST(MusicDir, WhatIsNoSmallFileMeansTheHomeMusicFolder) {
    TempDir dir;
    const std::string home = (dir / "home").string();
    const fs::path file = dir / "home" / ".config" / "user-dirs.dirs";
    const std::string line = "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
    // The answer's line at the very end of a file of the given size.
    auto padded = [&](size_t size) { return std::string(size - line.size() - 1, '#') + "\n" + line; };
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string want;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, home + "/Music"},
        {"a folder", [&] { fs::create_directories(file); }, home + "/Music"},
        {"a link to nothing", [&] { fs::create_symlink(dir / "gone", file); }, home + "/Music"},
        {"a file past 64 KiB", [&] { vorna::test::write_file(file, padded(64 * 1024 + 1)); },
         home + "/Music"},
        {"a file of 64 KiB", [&] { vorna::test::write_file(file, padded(64 * 1024)); }, home + "/Musik"},
        {"a link to a file",
         [&] {
             vorna::test::write_file(dir / "elsewhere", line);
             fs::create_symlink(dir / "elsewhere", file);
         },
         home + "/Musik"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv env;
        env.set("USERPROFILE", unset).set("HOME", home).set("XDG_CONFIG_HOME", unset);
        fs::remove_all(dir / "home");
        fs::remove(dir / "elsewhere");
        fs::create_directories(file.parent_path());
        c.make();
        std::optional<fs::path> found;
        EXPECT_TRUE(vorna::test::returns_despite_fifo(file, [&] { found = music_dir(); }));
        EXPECT_EQ(found, fs::path(c.want));
    }
}

TEST(FolderSize, CountsTheTreeWithoutFollowingLinks) {
    TempDir dir;
    vorna::test::write_file(dir / "a.bin", std::string(100, 'a'));
    vorna::test::write_file(dir / "sub/b.bin", std::string(50, 'b'));
    vorna::test::write_file(dir / "sub/deeper/c.bin", std::string(7, 'c'));
    TempDir outside;
    vorna::test::write_file(outside / "big.bin", std::string(100000, 'x'));
    fs::create_directory_symlink(outside.path(), dir / "link");
    uint64_t link_size = outside.path().string().size(); // a link's own size is its target's length
    EXPECT_EQ(folder_size(dir.path()), 157u + link_size);
    EXPECT_EQ(folder_size(dir / "missing"), 0u);
    EXPECT_EQ(folder_size(dir / "a.bin"), 0u); // not a folder
}

namespace {
void make_file(const fs::path& p, size_t size, int age_seconds) {
    vorna::test::write_file(p, std::string(size, 'x'));
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= age_seconds;
    times[1] = times[0];
    ::utimes(p.c_str(), times);
}
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(PruneFolder, TrimsOldestFirstToEightTenths) {
    struct Case {
        const char* name;
        uint64_t limit;
        std::vector<std::string> remaining;
    } cases[] = {
        {"exactly at the limit", 1200, {"new.bin", "old.bin", "young.bin"}},
        {"over the limit", 1000, {"new.bin", "young.bin"}},
        {"limit zero", 0, {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        make_file(dir / "old.bin", 600, 300);
        make_file(dir / "young.bin", 300, 200);
        make_file(dir / "new.bin", 300, 100);
        prune_folder(dir.path(), c.limit);
        EXPECT_EQ(names_in(dir.path()), c.remaining) << c.name;
    }
}

TEST(PruneFolder, SkipsFilesThatCannotBeDeletedAndLeavesFoldersAndLinks) {
    TempDir dir;
    make_file(dir / "locked.bin", 600, 300);
    make_file(dir / "next.bin", 300, 200);
    make_file(dir / "new.bin", 300, 100);
    make_file(dir / "sub/inner.bin", 5000, 400);
    fs::create_symlink(dir / "new.bin", dir / "link.bin");
    ScopedFileFaults faults({.remove = [](const fs::path& p) { return p.filename() == "locked.bin"; }});
    prune_folder(dir.path(), 1000);
    // locked.bin stays; next.bin goes in its place; total 900 is still over 800, so new.bin goes too.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link.bin", "locked.bin", "sub"}));
    EXPECT_TRUE(fs::exists(dir / "sub/inner.bin"));
}

TEST(PruneFolder, MissingFolderIsQuiet) {
    prune_folder("/nonexistent/vorna/cache", 0);
}

TEST(FileUri, KeepsTextAsIs) {
    EXPECT_EQ(file_uri("/home/u/Music/a b.jpg"), "file:///home/u/Music/a b.jpg");
    EXPECT_EQ(file_uri("//srv/x.png"), "file:///srv/x.png");
    EXPECT_EQ(file_uri("/data/caf\xc3\xa9\\x.png"), "file:///data/caf\xc3\xa9\\x.png");
    EXPECT_EQ(file_uri("rel/x.png"), "file:///rel/x.png");
}

TEST(FormatBytes, UnitsAndRounding) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {2560, "2 KB"},
        {1048575, "1024 KB"},
        {1048576, "1 MB"},
        {1073741823, "1024 MB"},
        {1073741824, "1.0 GB"},
        {1342177280, "1.2 GB"},
        {1610612736, "1.5 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_bytes(c.bytes), c.text) << c.bytes;
}
