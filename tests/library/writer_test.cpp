/*
 * Checks that saving the library replaces library.ron as a whole, skips unchanged or outdated
 * texts and reports a failure once per run of failures. A save first claims its text, which yields
 * a generation number or nothing if the text is unchanged, and then a write job stores the text
 * under that number. The hash of the last text, the generation and the pending problem are shared
 * by the whole process, so the tests that claim a text reset the hash and the problem first. Most
 * tests run the job on their own thread; one starts the real writer thread, and one kills child
 * processes in the middle of writing.
 */
#include "library/writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fileops.h"
#include "base/hash.h"
#include "library/saved.h"
#include "support/temp.h"

using namespace vorna;
namespace fs = std::filesystem;

namespace {

using vorna::test::read_file;
using TempFolder = vorna::test::TempDir;

// Hands a text over as a save does and runs its writer at once.
void save_now(const fs::path& folder, const std::string& text) {
    // An unchanged text yields no generation, and then nothing is written. The job runs on the
    // calling thread, so the file can be checked on return.
    if (auto g = claim_library_save(text))
        library_write_job_in(folder, text, *g);
}

void reset_writer_state() {
    std::lock_guard lock(last_saved_hash_mutex);
    // Clearing the hash lets a text be claimed even if an earlier test saved the same one. Taking
    // the problem drops a message left over from before.
    last_saved_hash = 0;
    take_library_save_problem();
}

} // namespace

TEST(LibraryWriter, HashIsOverTheTextAndOneByte) {
    // The extra byte 0xff cannot occur in valid UTF-8, so it marks the end of the text without
    // being mistaken for part of it.
    std::string with_ff = std::string("abc") + '\xff';
    EXPECT_EQ(library_text_hash("abc"), siphash13(with_ff));
}

TEST(LibraryWriter, UnchangedTextStartsNoWriter) {
    reset_writer_state();
    auto first = claim_library_save("(volume:0.5)");
    ASSERT_TRUE(first);
    EXPECT_FALSE(claim_library_save("(volume:0.5)"));
    auto second = claim_library_save("(volume:0.6)");
    ASSERT_TRUE(second);
    // The refused claim in between must not use up a generation, so the numbers differ by exactly
    // one.
    EXPECT_EQ(*second, *first + 1);
}

TEST(LibraryWriter, CreatesTheFolderAndReplacesTheFile) {
    reset_writer_state();
    TempFolder tmp;
    // Neither a nor b exists yet, so the save has to create both levels.
    fs::path folder = tmp.path() / "a" / "b";
    save_now(folder, "(volume:0.5)");
    EXPECT_EQ(read_file(folder / "library.ron"), "(volume:0.5)");
    // A library.tmp left behind by an earlier failure is truncated and rewritten.
    std::ofstream(folder / "library.tmp") << std::string(1000, 'x');
    // The new text has two bytes against 1000 old ones, so any remainder of the old content would
    // show in library.ron.
    save_now(folder, "()");
    EXPECT_EQ(read_file(folder / "library.ron"), "()");
    EXPECT_FALSE(fs::exists(folder / "library.tmp"));
}

TEST(LibraryWriter, OnlyTheNewestGenerationWrites) {
    reset_writer_state();
    TempFolder tmp;
    auto g5 = claim_library_save("(volume:0.1)");
    // The second claim makes the first one outdated at once, before either job has written.
    auto g6 = claim_library_save("(volume:0.2)");
    ASSERT_TRUE(g5 && g6);
    library_write_job_in(tmp.path(), "(volume:0.1)", *g5); // older: writes nothing
    EXPECT_FALSE(fs::exists(tmp.path() / "library.ron"));
    library_write_job_in(tmp.path(), "(volume:0.2)", *g6);
    EXPECT_EQ(read_file(tmp.path() / "library.ron"), "(volume:0.2)");
    EXPECT_FALSE(take_library_save_problem()); // a stale job is no failure
}

TEST(LibraryWriter, FailedRenameKeepsTheOldFileAndReportsOnce) {
    reset_writer_state();
    TempFolder tmp;
    save_now(tmp.path(), "(volume:0.1)");
    {
        // Returning true makes the rename fail for as long as this object lives, so saves work
        // again after the block.
        ScopedFileFaults faults({.rename = [](const fs::path&, const fs::path&) { return true; }});
        save_now(tmp.path(), "(volume:0.2)");
        EXPECT_EQ(read_file(tmp.path() / "library.ron"), "(volume:0.1)");
        // The new text had already been written in full to library.tmp when the rename failed, and
        // library.ron was not touched.
        EXPECT_EQ(read_file(tmp.path() / "library.tmp"), "(volume:0.2)");
        auto problem = take_library_save_problem();
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->starts_with("Couldn't save your library (replacing library.ron: ")) << *problem;
        EXPECT_FALSE(take_library_save_problem()); // shown once
        // The hash was cleared, so the same text is handed over again, and fails silently.
        auto again = claim_library_save("(volume:0.2)");
        ASSERT_TRUE(again);
        library_write_job_in(tmp.path(), "(volume:0.2)", *again);
        EXPECT_FALSE(take_library_save_problem());
    }
    // The next good write ends the run of failures; a later failure is reported again.
    save_now(tmp.path(), "(volume:0.2)");
    EXPECT_EQ(read_file(tmp.path() / "library.ron"), "(volume:0.2)");
    EXPECT_FALSE(take_library_save_problem());
    // An ordinary file stands where a parent folder is needed, so this save fails at an earlier
    // step and its message names that step.
    fs::path blocked = tmp.path() / "file";
    std::ofstream(blocked) << "not a folder";
    save_now(blocked / "sub", "(volume:0.3)");
    auto problem = take_library_save_problem();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->starts_with("Couldn't save your library (creating the folder")) << *problem;
}

TEST(LibraryWriter, ProblemNobodyTookIsDroppedAfterAGoodWrite) {
    reset_writer_state();
    TempFolder tmp;
    {
        ScopedFileFaults faults({.rename = [](const fs::path&, const fs::path&) { return true; }});
        save_now(tmp.path(), "(volume:0.4)");
    }
    // The failed write cleared the hash, so the same text can be claimed again. Its success also
    // drops the message that was never taken.
    save_now(tmp.path(), "(volume:0.4)");
    EXPECT_FALSE(take_library_save_problem());
}

TEST(LibraryWriter, StartedWriterThreadWritesTheDataFolder) {
    reset_writer_state();
    TempFolder tmp;
    // The writer thread finds its folder through this variable, so it must be set before the
    // thread starts.
    ASSERT_EQ(setenv("VORNA_DATA_DIR", tmp.path().c_str(), 1), 0);
    auto g = start_library_write("(shuffle:true)");
    ASSERT_TRUE(g);
    // Wait for the detached writer: it holds the lock while it writes.
    for (int i = 0; i < 2000 && !fs::exists(tmp.path() / "library.ron"); ++i)
        usleep(1000);
    { std::lock_guard lock(library_write_lock); }
    EXPECT_EQ(read_file(tmp.path() / "library.ron"), "(shuffle:true)");
    // By now the lock has been taken and released once, so the writer is done with the folder.
    // Undoing the setting or deleting the folder earlier could disturb a write still in progress.
    unsetenv("VORNA_DATA_DIR");
}

// A writer killed at any moment leaves library.ron either old or new, whole.
TEST(LibraryWriter, KilledWriterLeavesOldOrNewFile) {
    TempFolder tmp;
    Saved a, b;
    // Thousands of songs make each write long enough for a kill to land inside it. The suffix adds
    // 4 bytes per song, so the two texts differ in length as well as content.
    for (int i = 0; i < 4000; ++i) {
        Track t;
        t.id = "dz:" + std::to_string(i);
        t.title = "Song number " + std::to_string(i);
        t.artist.name = "Artist";
        a.liked.push_back(t);
        t.title = t.title + " (b)";
        b.liked.push_back(t);
    }
    std::string text_a = Saved::write_text(a).value(), text_b = Saved::write_text(b).value();
    // A complete file exists before the first round, so even a child killed before its first write
    // leaves something valid to read.
    ASSERT_TRUE(write_library_file(tmp.path(), text_a));
    std::mt19937 rng(12345);
    int seen_a = 0, seen_b = 0;
    for (int round = 0; round < 200; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child loops forever; this has the kernel kill it if the test process dies first.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The first pass writes the second text and later passes alternate, so the file keeps
            // changing until the kill. The child never returns into the test code.
            for (int i = 0;; ++i)
                (void)write_library_file(tmp.path(), i % 2 ? text_a : text_b);
        }
        // The wait of 0 to 4 milliseconds spreads the kills over different moments of a write.
        usleep(std::uniform_int_distribution<int>(0, 4000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        // kill() only sends the signal. Waiting makes sure that the child has ended before the
        // file is read, and leaves no zombie process behind.
        waitpid(child, &status, 0);
        std::string now = read_file(tmp.path() / "library.ron");
        ASSERT_TRUE(now == text_a || now == text_b) << "round " << round << ": " << now.size() << " bytes";
        (now == text_a ? seen_a : seen_b)++;
    }
    EXPECT_GT(seen_a + seen_b, 0);
}

TEST(LibraryWriter, WhatStandsAtLibraryTmpNeitherBlocksNorRedirectsTheSave) {
    reset_writer_state();
    for (const char* kind : {"fifo", "link"}) {
        SCOPED_TRACE(kind);
        TempFolder tmp;
        const fs::path folder = tmp.path() / "data";
        fs::create_directories(folder);
        const fs::path victim = tmp.path() / "victim";
        // The link leads to this file, so a save that followed the link would overwrite it.
        std::ofstream(victim) << "untouched";
        // Opening a FIFO for writing normally blocks until a reader opens it, and here none does,
        // so a save that simply opened library.tmp would hang.
        if (kind == std::string("fifo"))
            ASSERT_EQ(::mkfifo((folder / "library.tmp").c_str(), 0600), 0);
        else
            fs::create_symlink(victim, folder / "library.tmp");
        // The first letter of the kind makes the texts differ, "(volume:0.f)" and "(volume:0.l)".
        // With equal texts the second claim could be refused as unchanged if the reset were
        // missing. The writer stores the text without parsing it.
        const std::string text = std::string("(volume:0.") + kind[0] + ")";
        save_now(folder, text);
        EXPECT_EQ(read_file(folder / "library.ron"), text);
        EXPECT_EQ(read_file(victim), "untouched");
        // symlink_status looks at the entry itself, so a link left behind would be noticed even if
        // its target were gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "library.tmp")));
    }
}
