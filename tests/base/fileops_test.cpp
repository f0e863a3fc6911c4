/*
 * Tests write_file_atomic, which fills a ".part" file beside the target and then renames it over
 * the target, and read_data_file, which returns either the bytes or a ReadFailure with a kind and
 * an errno value. Some failures come from real objects such as folders, FIFOs and links, others
 * from the hooks in ScopedFileFaults. Whatever goes wrong during a write, the old target must stay
 * as it was and no temporary file may remain.
 */
#include "base/fileops.h"

#include <functional>
#include <optional>
#include <sys/stat.h>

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
    // Each case sets one hook, and returning true makes that step fail. In the rename case the new
    // text is already written by then, so the temporary file has to be cleaned up as well.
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
    // Parent folders are not created on the way; a missing one is an error.
    EXPECT_FALSE(write_file_atomic(dir / "no/such/x.json", "new"));
}

// The one read of the data folder's files: what stands at a name decides the outcome, never an
// exception and never a wait.
TEST(ReadDataFile, WhatStandsAtTheName) {
    using Kind = ReadFailure::Kind;
    TempDir dir;
    write_file(dir / "file", "bytes");
    write_file(dir / "empty", "");
    fs::create_directory(dir / "folder");
    // Opening a FIFO for reading normally blocks until a writer comes. None does here, so a
    // blocking open would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_symlink(dir / "folder", dir / "folder-link");
    // bytes decides what is checked: a value means the read must succeed with it, nullopt means it
    // must fail with the given kind, error and reason. The empty file has "" and not nullopt,
    // since reading nothing is a success. A missing name and a dangling link share ENOENT, so only
    // the kind tells them apart.
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        Kind kind;
        int error;
        const char* reason;
    } cases[] = {
        {"file", "bytes", {}, 0, ""},
        {"empty", "", {}, 0, ""},
        {"link", "bytes", {}, 0, ""},
        {"missing", std::nullopt, Kind::Missing, ENOENT, "No such file or directory"},
        {"folder", std::nullopt, Kind::NotRegular, EISDIR, "Is a directory"},
        {"folder-link", std::nullopt, Kind::NotRegular, EISDIR, "Is a directory"},
        {"fifo", std::nullopt, Kind::NotRegular, 0, "it is not a regular file"},
        {"dangling", std::nullopt, Kind::NotRegular, ENOENT, "it is a link to nothing"},
    };
    for (const auto& c : cases) {
        auto got = read_data_file(dir / c.name);
        if (c.bytes) {
            ASSERT_TRUE(got) << c.name;
            EXPECT_EQ(*got, *c.bytes) << c.name;
            continue;
        }
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), (ReadFailure{c.kind, c.error})) << c.name;
        EXPECT_EQ(read_failure_reason(got.error()), c.reason) << c.name;
    }
    // This device never runs out of bytes, so it has to be refused for its type and not by reading
    // up to the limit.
    EXPECT_EQ(read_data_file("/dev/zero", 1 << 20).error().kind, Kind::NotRegular);
    // The file holds 5 bytes: a limit of 4 refuses it and a limit of 5, checked below, accepts it,
    // so the limit is inclusive.
    auto large = read_data_file(dir / "file", 4);
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().kind, Kind::TooLarge);
    EXPECT_EQ(read_data_file(dir / "file", 5).value_or(""), "bytes");
    {
        // This hook returns an errno value, and 0 lets the read go on. It singles out one path,
        // which is why the other file still reads in the same scope.
        ScopedFileFaults faults({.read = [&](const fs::path& p) { return p == dir / "file" ? EACCES : 0; }});
        auto denied = read_data_file(dir / "file");
        ASSERT_FALSE(denied);
        EXPECT_EQ(denied.error(), (ReadFailure{Kind::Unreadable, EACCES}));
        EXPECT_EQ(read_failure_reason(denied.error()), "Permission denied");
        EXPECT_TRUE(read_data_file(dir / "empty"));
    }
}

// Whatever stands at the temporary name beforehand neither blocks the write (a FIFO with no reader
// would wait for ever) nor sends it elsewhere (a link), and the file comes out the user's alone.
TEST(WriteFileAtomic, NothingAtTheTemporaryNameBlocksOrRedirectsTheWrite) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& temp, const fs::path& outside)> place;
    } cases[] = {
        {"fifo", [](const fs::path& temp, const fs::path&) { ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0); }},
        {"link", [](const fs::path& temp, const fs::path& outside) { fs::create_symlink(outside, temp); }},
        {"dangling link", [](const fs::path& temp,
                             const fs::path& outside) { fs::create_symlink(outside / "nowhere", temp); }},
        {"old file", [](const fs::path& temp, const fs::path&) { write_file(temp, std::string(1000, 'x')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "outside");
        write_file(dir / "outside" / "victim", "untouched");
        write_file(dir / "x.json", "old");
        // Only the "link" case needs the victim file as its target. The others get the folder, and
        // the dangling link points to a name in it that does not exist.
        c.place(dir / "x.json.part",
                c.name == std::string("link") ? dir / "outside" / "victim" : dir / "outside");
        ASSERT_TRUE(write_file_atomic(dir / "x.json", "new"));
        // In the "old file" case the temporary name held 1000 bytes, so an exact match also shows
        // that none of them trail after the new text.
        EXPECT_EQ(read_file(dir / "x.json"), "new");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "x.json")));
        // symlink_status looks at the link itself. A plain exists would follow a dangling link and
        // report false although the link was still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "x.json.part")));
        EXPECT_EQ(read_file(dir / "outside" / "victim"), "untouched");
        // The victim must be the only entry; a write that followed the dangling link would have
        // created a second one.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1);
        struct stat st {};
        ASSERT_EQ(::stat((dir / "x.json").c_str(), &st), 0);
        // The mask strips the file type bits, and 0600 leaves reading and writing to the owner
        // alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}
