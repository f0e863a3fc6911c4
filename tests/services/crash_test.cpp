/*
 * Checks how failures are recorded, both in real crashes and by direct calls. A crash runs in a
 * forked child that installs the hook, records a problem and fails; the parent waits for it and
 * reads the report from the folder both know. The other tests cover the report text, pruning,
 * listing, the notice of an unseen report, and jobs whose failure must not end the program.
 * Listing sorts reports by file name, and both pruning and the notice take the last name as the
 * newest.
 */
#include "services/crash.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp.h"

using namespace vorna;
using vorna::test::read_file;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths)
        out.push_back(p.filename().string());
    return out;
}

// Reading a page mapped without any access raises SIGSEGV at a real address. The volatile read
// keeps the compiler from dropping an access whose value is not used.
void read_protected_page() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    volatile int value = *static_cast<volatile int*>(page);
    (void)value;
}

// Runs `crash` in a child process with the hook installed; returns the child's wait status.
template <typename F> int crash_in_child(const fs::path& folder, F crash) {
    // The child has its own copy of the process, so the hook, the changed HOME and the recorded
    // problem do not reach the test runner.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", "/home/alice", 1);
        install_crash_hook(folder);
        // Gives the report an earlier problem with a path in the home folder, which must appear
        // there as /home/<user>.
        record_problem("Couldn't play: /home/alice/Music/gone.mp3 was moved");
        // Nothing may catch the failure on its way out (the test runner would).
        [&]() noexcept { crash(); }();
        ::_exit(99);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST(CrashHook, ChildThatFailsLeavesAReport) {
    // The lambdas capture nothing, so they convert to plain function pointers. A call to fault
    // knows its place in the source and names this file; signals and thrown exceptions give
    // "unknown location".
    struct Case {
        const char* name;
        void (*crash)();
        const char* what;
        const char* where;
        const char* thread;
    } cases[] = {
        {"invalid memory access", [] { read_protected_page(); },
         "What: Signal SIGSEGV (invalid memory access) at address 0x", "Where: unknown location", "main"},
        {"uncaught exception", [] { throw std::runtime_error("queue index 7 out of range"); },
         "What: queue index 7 out of range", "Where: unknown location", "main"},
        {"internal fault", [] { fault("library record half-built"); }, "What: library record half-built",
         "crash_test.cpp:", "main"},
        {"abort", [] { std::abort(); }, "What: Signal SIGABRT (the program was aborted)",
         "Where: unknown location", "main"},
        {"fault on a job thread",
         [] {
             // The label is set on the thread that fails, so the report has to name "art-2" and
             // not "main".
             std::thread([] {
                 set_thread_label("art-2");
                 read_protected_page();
             }).join();
         },
         "What: Signal SIGSEGV", "Where: unknown location", "art-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir / "crash-reports";
        const int status = crash_in_child(folder, c.crash);
        // The child exits with 99 when the crash function came back, so 99 and 0 both mean that
        // nothing failed. Death by a signal or any other exit code will do.
        EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 99));
        const auto reports = list_crash_reports(folder);
        // One failure must leave one report, even where an uncaught exception leads through
        // std::terminate and could raise SIGABRT as well.
        ASSERT_EQ(reports.size(), 1u);
        const std::string text = read_file(reports[0]);
        EXPECT_TRUE(text.starts_with("Vorna crash report\n\nVorna 1.5.0 on linux (")) << text;
        EXPECT_NE(text.find("\nWhen: "), std::string::npos);
        EXPECT_NE(text.find(c.what), std::string::npos) << text;
        EXPECT_NE(text.find(c.where), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("\nThread: ") + c.thread + "\n\nRecent problems:\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("UTC  Couldn't play: /home/<user>/Music/gone.mp3 was moved\n"), std::string::npos)
            << text;
        // The failure's own line closes the list.
        const size_t last = text.rfind('\n', text.size() - 2);
        // The search for the line break began before the final newline, so it found the start of
        // the last line. A match from there on can lie in that line alone.
        EXPECT_NE(text.find(std::string("UTC  Problem in ") + c.thread + ": ", last), std::string::npos)
            << text;
        // The user name must not appear anywhere in the report, not just in the recorded path.
        EXPECT_EQ(text.find("alice"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("\n"));
    }
}

TEST(CrashReport, TextLayout) {
    const Failure failure{"index out of range", "src/app/queue.cpp:88", "main"};
    // The time is 13:07:59 on a leap day; the expected 13:07 shows that seconds are cut off, not
    // rounded.
    EXPECT_EQ(crash_report_text(failure, 951829679, "2000-02-29 13:07 UTC  a\n2000-02-29 13:07 UTC  b"),
              "Vorna crash report\n\nVorna 1.5.0 on linux (x86_64)\nWhen: 2000-02-29 13:07 UTC\n"
              "What: index out of range\nWhere: src/app/queue.cpp:88\nThread: main\n\nRecent problems:\n"
              "2000-02-29 13:07 UTC  a\n2000-02-29 13:07 UTC  b\n");
    // Without recorded problems the heading stays, followed by an empty line.
    EXPECT_TRUE(crash_report_text(failure, 0, "").ends_with("\n\nRecent problems:\n\n"));
}

TEST(CrashReport, UiThreadReportsArePrunedToTheNewestTenAndNeverOverwritten) {
    TempDir dir;
    const fs::path folder = dir / "crash-reports";
    // Twelve older reports, numbered 1000000010 to 1000000021.
    for (int i = 0; i < 12; ++i)
        write_file(folder / ("crash-10000000" + std::to_string(10 + i) + ".txt"), "old");
    write_file(folder / "last-seen.txt", "crash-1000000021.txt");
    write_file(folder / "crash.txt", "not a report");

    const auto first = write_crash_report({"first failure", "a.cpp:1", "main"}, folder);
    const auto second = write_crash_report({"second failure", "a.cpp:2", "main"}, folder);
    ASSERT_TRUE(first && second);
    // Both reports may be written within the same second, so the name can't rest on the time in
    // seconds alone.
    EXPECT_NE(*first, *second);
    EXPECT_NE(read_file(*first).find("What: first failure\n"), std::string::npos);
    EXPECT_NE(read_file(*second).find("What: second failure\n"), std::string::npos);

    const auto kept = names(list_crash_reports(folder));
    ASSERT_EQ(kept.size(), 10u);
    // Twelve old and two new reports make 14, so the four oldest, 10 to 13, are removed. Numbers
    // 14 to 21 fill places 0 to 7, and the new ones take places 8 and 9.
    EXPECT_EQ(kept.front(), "crash-1000000014.txt");
    EXPECT_EQ(kept[8], first->filename().string());
    EXPECT_EQ(kept[9], second->filename().string());
    // Neither name has the form of a report, so pruning neither counts nor deletes these files.
    EXPECT_TRUE(fs::exists(folder / "last-seen.txt"));
    EXPECT_TRUE(fs::exists(folder / "crash.txt"));
}

TEST(CrashReport, JobThreadFailureEndsOnlyTheJob) {
    TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    bool finished = false;
    int line = 0;
    std::jthread job = spawn_thread("page-data", [&] {
        // This must stay directly above the call to fault: the recorded problem ends with the line
        // of that call, and a line put between them would break the comparison below.
        line = __LINE__ + 1;
        fault("reply without a body");
    });
    // line is read after this join, when the job can no longer write to it.
    job.join();
    // A plain thread sets no label, so its failure is recorded as "unnamed". run_guarded stops the
    // exception and returns false instead.
    std::thread([&] { finished = run_guarded([] { throw std::logic_error("bad state"); }); }).join();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(run_guarded([] {}));

    const auto lines = recent_problems();
    bool named = false, unnamed = false;
    for (const auto& l : lines) {
        named = named || (l.find("  Problem in page-data: reply without a body (") != std::string::npos &&
                          l.ends_with("crash_test.cpp:" + std::to_string(line) + ")"));
        unnamed = unnamed || l.find("  Problem in unnamed: bad state (") != std::string::npos;
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(unnamed);
    // A failed job leaves an entry among the recent problems but no crash report.
    EXPECT_TRUE(list_crash_reports().empty());
}

TEST(CrashReports, ListingAndTheNoticeOfAnUnseenReport) {
    TempDir dir;
    const fs::path folder = dir / "crash-reports";
    EXPECT_TRUE(list_crash_reports(folder).empty());
    EXPECT_FALSE(find_crash_notice(folder));

    // A report name is "crash-", anything, then ".txt", in lower case and valid UTF-8. The middle
    // may be empty, so "crash-.txt" counts, and it sorts before "crash-2.txt" because a dot comes
    // before the digits.
    for (const char* name :
         {"crash-2.txt", "crash-.txt", "crash.txt", "Crash-1.txt", "crash-3.log", "crash-\xff.txt"})
        write_file(folder / name, std::string("report ") + name);
    write_file(folder / "last-seen.txt", "");
    EXPECT_EQ(names(list_crash_reports(folder)), (std::vector<std::string>{"crash-.txt", "crash-2.txt"}));

    auto notice = find_crash_notice(folder);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->report.filename(), "crash-2.txt");
    EXPECT_EQ(notice->text, "report crash-2.txt");
    EXPECT_EQ(notice->line_starts, (std::vector<size_t>{0})); // found as it was read

    // Stores the bare file name in last-seen.txt beside the report, and that silences the notice.
    mark_crash_seen(notice->report);
    EXPECT_EQ(read_file(folder / "last-seen.txt"), "crash-2.txt");
    EXPECT_FALSE(find_crash_notice(folder));

    // Spaces and a line end around the stored name are ignored.
    write_file(folder / "last-seen.txt", " crash-2.txt\r\n");
    EXPECT_FALSE(find_crash_notice(folder));
    write_file(folder / "crash-3.txt", "newer");
    // A report newer than the seen one brings the notice back. Asking twice gives the same answer,
    // as looking does not mark it as seen.
    ASSERT_TRUE(find_crash_notice(folder));
    EXPECT_EQ(find_crash_notice(folder)->text, "newer");
}

TEST(CrashReports, ListingStepsOverOtherEntriesAndKeepsFoldersNamedLikeReports) {
    TempDir dir;
    const fs::path folder = dir / "crash-reports";
    write_file(folder / "notes.txt", "x");
    write_file(folder / "crash-5.txt", "report");
    fs::create_directories(folder / "crash-6.txt");
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::vector<fs::path> found;
    // The iterator carries the position from call to call: each call moves on to the next matching
    // name, and an empty result means the end.
    while (auto path = crash_report_files_iter(it, ec))
        found.push_back(*path);
    // A directory is read in no fixed order, so the names are sorted before they are compared.
    std::sort(found.begin(), found.end());
    // Entries are picked by name alone, which is why the folder crash-6.txt is among them.
    EXPECT_EQ(names(found), (std::vector<std::string>{"crash-5.txt", "crash-6.txt"}));
    EXPECT_FALSE(crash_report_files_iter(it, ec));

    // A missing folder leaves an end iterator and an error code, and the first call must then
    // return nothing.
    fs::directory_iterator missing(dir / "nowhere", ec);
    EXPECT_FALSE(crash_report_files_iter(missing, ec));
}

TEST(CrashReports, LineStartsOfAReport) {
    struct Case {
        std::string text;
        std::vector<size_t> starts;
    };
    // A line starts at offset 0 and after each "\n". In "a\nbc\n" the breaks are at 1 and 4, which
    // gives 0, 2 and 5, so a final newline opens an empty last line. A "\r" belongs to the line it
    // ends: the break in "crlf\r\nnext" is at 5 and the next start is 6.
    const Case cases[] = {
        {"", {0}}, {"one line", {0}}, {"a\nbc\n", {0, 2, 5}}, {"\n\n", {0, 1, 2}}, {"crlf\r\nnext", {0, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report_line_starts(c.text), c.starts) << c.text;
}
