#include "themes/watcher.h"

#include <atomic>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp.h"

using namespace vorna;
using namespace std::chrono_literals;
using vorna::test::read_file;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;

namespace {

// Waits for the next change; then lets the rest of its burst arrive and drops it.
bool next_change(Receiver<ThemeChange>& changes) {
    ThemeChange change;
    if (changes.recv_timeout(change, 5s) != RecvStatus::Value)
        return false;
    while (changes.recv_timeout(change, 50ms) == RecvStatus::Value) {
    }
    return true;
}

} // namespace

TEST(ThemesFolder, GuideIsWrittenOnlyWhenMissing) {
    TempDir dir;
    EXPECT_EQ(themes_readme.size(), 1819u);
    EXPECT_EQ(std::count(themes_readme.begin(), themes_readme.end(), '\n'), 44);
    {
        auto watch = set_up_themes_folder(dir / "deep" / "data", {});
        ASSERT_TRUE(watch);
        EXPECT_EQ(read_file(dir / "deep" / "data" / "themes" / "README.txt"), themes_readme);
    }
    // The user's own text stays; a deleted guide comes back.
    const fs::path readme = dir / "deep" / "data" / "themes" / "README.txt";
    write_file(readme, "my notes");
    EXPECT_TRUE(set_up_themes_folder(dir / "deep" / "data", {}));
    EXPECT_EQ(read_file(readme), "my notes");
    fs::remove(readme);
    EXPECT_TRUE(set_up_themes_folder(dir / "deep" / "data", {}));
    EXPECT_EQ(read_file(readme), themes_readme);

    // A file where the folder should be: no guide, no watcher.
    write_file(dir / "other" / "themes", "not a folder");
    EXPECT_FALSE(set_up_themes_folder(dir / "other", {}));
    EXPECT_EQ(read_file(dir / "other" / "themes"), "not a folder");
}

TEST(ThemesFolder, WatcherNoticesSavedThemeFilesAtAnyDepth) {
    TempDir dir;
    write_file(dir / "themes" / "Old" / "color.ini", "[Dark]\n");
    std::atomic<int> repaints{0};
    auto watch = set_up_themes_folder(dir.path(), [&] { ++repaints; });
    ASSERT_TRUE(watch);
    ThemeChange change;
    EXPECT_EQ(watch->changes.recv_timeout(change, 50ms), RecvStatus::Timeout);

    // A theme folder there from the start.
    write_file(dir / "themes" / "Old" / "color.ini", "[Dark]\nmain = 101010\n");
    EXPECT_TRUE(next_change(watch->changes));

    // Reading changes nothing.
    EXPECT_EQ(read_file(dir / "themes" / "Old" / "color.ini"), "[Dark]\nmain = 101010\n");
    EXPECT_EQ(watch->changes.recv_timeout(change, 100ms), RecvStatus::Timeout);

    // A theme folder made while running, then a file saved in it.
    fs::create_directories(dir / "themes" / "New" / "assets");
    EXPECT_TRUE(next_change(watch->changes));
    write_file(dir / "themes" / "New" / "assets" / "user.css", ".card { border-radius: 4px; }");
    EXPECT_TRUE(next_change(watch->changes));
    fs::remove_all(dir / "themes" / "Old");
    EXPECT_TRUE(next_change(watch->changes));
    EXPECT_GE(repaints.load(), 4);
}
