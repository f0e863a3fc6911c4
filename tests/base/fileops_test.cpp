#include "base/fileops.h"

#include <gtest/gtest.h>

#include "support/temp.h"

using namespace vorna;
using vorna::test::read_file;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;

TEST(WriteFileAtomic, ReplacesTheTargetWhole) {
    TempDir dir;
    write_file(dir / "x.json", "old");
    ASSERT_TRUE(write_file_atomic(dir / "x.json", "new contents"));
    EXPECT_EQ(read_file(dir / "x.json"), "new contents");
    EXPECT_FALSE(fs::exists(dir / "x.json.part"));
}

TEST(WriteFileAtomic, FailuresKeepTheOldFileAndSayWhy) {
    struct Case {
        const char* name;
        FileFaults faults;
    } cases[] = {
        {"write", {.write = [](const fs::path&) { return true; }}},
        {"rename", {.rename = [](const fs::path&, const fs::path&) { return true; }}},
    };
    for (auto& c : cases) {
        TempDir dir;
        write_file(dir / "x.json", "old");
        ScopedFileFaults faults(c.faults);
        auto r = write_file_atomic(dir / "x.json", "new");
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.error().find("x.json"), std::string::npos);
        EXPECT_EQ(read_file(dir / "x.json"), "old") << c.name;
        EXPECT_FALSE(fs::exists(dir / "x.json.part")) << c.name;
    }
}

TEST(WriteFileAtomic, MissingFolderFails) {
    TempDir dir;
    EXPECT_FALSE(write_file_atomic(dir / "no/such/x.json", "new"));
}
