// The desktop choosers and the folder opener, against the fake zenity and xdg-open.
#include "platform/desktop.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp.h"

namespace vorna {
namespace {

using test::ScopedEnv;
using test::TempDir;

// This folder goes first in PATH, so a program name looked up there finds the fake before an
// installed program. VORNA_TEST_DIR has to come from the build as a string.
std::string fakes_dir() {
    return std::string(VORNA_TEST_DIR) + "/fakes/desktop";
}

// Polls until the chooser answers (at most ~10 s of wall time; the fake answers at once).
ChooserAnswer wait_answer(FileDialogs& d) {
    // 2000 rounds of 5 ms bound the wait. ADD_FAILURE marks the test as failed without leaving it,
    // so the caller still gets a default answer and its later checks run too.
    for (int i = 0; i < 2000; ++i) {
        if (auto a = d.poll())
            return *a;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no answer";
    return {};
}

// Returns the lines that end in a newline. A last piece without one is dropped, so "a\nb" gives
// just "a". A log read while a program is still writing therefore never yields half a line.
std::vector<std::string> log_lines(const std::filesystem::path& log) {
    std::vector<std::string> out;
    std::string text = test::read_file(log), line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return out;
}

class DesktopTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv env;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::filesystem::path log = dir / "desktop.log";
    void SetUp() override {
        // The fakes come first, and the system folders behind them keep ordinary tools within
        // reach.
        env.set("PATH", fakes_dir() + ":/usr/bin:/bin");
        env.set("VORNA_FAKE_DESKTOP_LOG", log.string());
        // These three steer the fake chooser. Clearing them keeps values from the surrounding
        // environment out of a test, which then sets just what it needs.
        env.set("VORNA_FAKE_CHOOSER_ANSWER", std::nullopt);
        env.set("VORNA_FAKE_CHOOSER_EXIT", std::nullopt);
        env.set("VORNA_FAKE_CHOOSER_HOLD", std::nullopt);
    }
};

TEST(ChooserArguments, ZenityAndKdialogForms) {
    ChooserRequest save{ChooserKind::Save, "export", FileFilter{"Vorna backup", {"json"}}, "vorna-library.json", {}};
    // An extension is listed in lower case and then in upper case, whatever case it was given in:
    // "json" gives "*.json *.JSON", and "PNG" below gives "*.png *.PNG".
    EXPECT_EQ(chooser_arguments("zenity", save),
              (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                        "--filename=vorna-library.json", "--file-filter=Vorna backup | *.json *.JSON"}));
    ChooserRequest open{ChooserKind::Open, "import", FileFilter{"Pictures", {"jpg", "PNG"}}, "", {}};
    EXPECT_EQ(chooser_arguments("zenity", open),
              (std::vector<std::string>{"--file-selection", "--file-filter=Pictures | *.jpg *.JPG *.png *.PNG"}));
    ChooserRequest folder{ChooserKind::Folder, "offline", std::nullopt, "", "/music/a b"};
    // The slash added at the end marks the path as the folder to start in, rather than an item
    // named "a b" inside /music. The kdialog form below passes the path without it.
    EXPECT_EQ(chooser_arguments("zenity", folder),
              (std::vector<std::string>{"--file-selection", "--directory", "--filename=/music/a b/"}));
    EXPECT_EQ(chooser_arguments("kdialog", folder), (std::vector<std::string>{"--getexistingdirectory", "/music/a b"}));
    EXPECT_EQ(chooser_arguments("kdialog", save),
              (std::vector<std::string>{"--getsavefilename", "vorna-library.json", "Vorna backup (*.json *.JSON)"}));
    // Nothing of the request can become an option of its own: each piece stays inside one argument.
    ChooserRequest odd{ChooserKind::Save, "x", std::nullopt, "--help; rm -rf ~", {}};
    EXPECT_EQ(chooser_arguments("zenity", odd).back(), "--filename=--help; rm -rf ~");
}

TEST_F(DesktopTest, AnswersChosenCancelledAndFailed) {
    struct Case {
        std::optional<std::string> answer;
        std::optional<std::string> exit;
        ChooserAnswer::Kind kind;
        std::string path;
    };
    // With neither variable set the fake stands for a closed dialog. Exit code 5 is a failure,
    // while an empty answer with exit code 0 names no path and so counts as cancelled.
    const Case cases[] = {
        {"/home/u/a file.json", std::nullopt, ChooserAnswer::Kind::Chosen, "/home/u/a file.json"},
        {"/home/u/\xff\xfe.json", std::nullopt, ChooserAnswer::Kind::Chosen, "/home/u/\xff\xfe.json"}, // bytes kept
        {std::nullopt, std::nullopt, ChooserAnswer::Kind::Cancelled, ""},
        {std::nullopt, "5", ChooserAnswer::Kind::Failed, ""},
        {"", "0", ChooserAnswer::Kind::Cancelled, ""},
    };
    for (const Case& c : cases) {
        env.set("VORNA_FAKE_CHOOSER_ANSWER", c.answer);
        env.set("VORNA_FAKE_CHOOSER_EXIT", c.exit);
        // Atomic, as the wake callback may run on another thread. It is declared before the
        // dialogs so that it outlives the callback's reference to it.
        std::atomic<int> woken{0};
        FileDialogs d([&] { ++woken; });
        ASSERT_TRUE(d.start({ChooserKind::Open, "import", FileFilter{"Vorna backup", {"json"}}, "", {}}));
        ChooserAnswer a = wait_answer(d);
        EXPECT_EQ(a.kind, c.kind) << c.answer.value_or("-");
        EXPECT_EQ(a.purpose, "import");
        EXPECT_EQ(a.path.string(), c.path);
        if (c.kind == ChooserAnswer::Kind::Failed) {
            EXPECT_NE(a.error.find("zenity"), std::string::npos) << a.error;
        }
        // Read right after the answer was polled, so the wake has to happen before the answer
        // becomes visible, and once per answer.
        EXPECT_EQ(woken.load(), 1);
        EXPECT_FALSE(d.busy());
    }
}

TEST_F(DesktopTest, OneChooserAtATimeAndTheFrameNeverWaits) {
    // The fake stays open as long as this file exists; removing it further down lets it answer.
    const auto hold = dir / "hold";
    test::write_file(hold, "");
    env.set("VORNA_FAKE_CHOOSER_HOLD", hold.string());
    env.set("VORNA_FAKE_CHOOSER_ANSWER", "/x/y");
    FileDialogs d;
    ASSERT_TRUE(d.start({ChooserKind::Folder, "offline", std::nullopt, "", "/tmp"}));
    EXPECT_TRUE(d.busy());
    // A refused start must leave the running request as it was: the answer below still carries the
    // purpose "offline", not "second".
    EXPECT_FALSE(d.start({ChooserKind::Folder, "second", std::nullopt, "", "/tmp"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(d.poll()); // open: no answer, and no wait
    std::filesystem::remove(hold);
    ChooserAnswer a = wait_answer(d);
    EXPECT_EQ(a.kind, ChooserAnswer::Kind::Chosen);
    EXPECT_EQ(a.purpose, "offline");
    auto lines = log_lines(log);
    ASSERT_EQ(lines.size(), 1u); // the second start never ran a program
    // A log line holds the program name and its arguments, separated by tabs.
    EXPECT_EQ(lines[0], "zenity\t--file-selection\t--directory\t--filename=/tmp/");
}

TEST_F(DesktopTest, AChooserStillOpenIsKilledWithItsOwner) {
    const auto hold = dir / "hold";
    test::write_file(hold, "");
    env.set("VORNA_FAKE_CHOOSER_HOLD", hold.string());
    auto start = std::chrono::steady_clock::now();
    {
        FileDialogs d;
        ASSERT_TRUE(d.start({ChooserKind::Open, "import", std::nullopt, "", {}}));
        // Gives the chooser time to start, so that the destructor meets a running process.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The destructor returned although the fake would have waited for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(DesktopTest, NoChooserProgramIsOneFailedAnswer) {
    // This folder is never created, so the lookup finds no program at all.
    env.set("PATH", (dir / "empty").string());
    FileDialogs d;
    // The start still succeeds and the failure comes through poll like any other answer. It is
    // there at the first poll, and busy holds until it has been taken.
    ASSERT_TRUE(d.start({ChooserKind::Open, "import", std::nullopt, "", {}}));
    EXPECT_TRUE(d.busy());
    auto a = d.poll();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, ChooserAnswer::Kind::Failed);
    EXPECT_NE(a->error.find("zenity"), std::string::npos);
    // An answer is handed out once.
    EXPECT_FALSE(d.poll());
}

TEST_F(DesktopTest, OpenFolderPassesTheAbsolutePathAlone) {
    // The name holds a space, a semicolon and $(x), which a shell would split or run. It must
    // reach the program as one unchanged argument.
    const auto folder = dir / "themes" / "a; b $(x)";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(open_folder(folder));
    std::vector<std::string> lines;
    // open_folder can return before the program has written its line, so the log is read again
    // until a whole line is there, for about 10 s at most.
    for (int i = 0; i < 2000 && lines.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = log_lines(log);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "xdg-open\t" + folder.string());

    // Without the program the call itself returns the error, and the text names what was not
    // found.
    env.set("PATH", (dir / "empty").string());
    auto missing = open_folder(folder);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("xdg-open"), std::string::npos);
}

} // namespace
} // namespace vorna
