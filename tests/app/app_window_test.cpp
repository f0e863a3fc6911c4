// The real program under the test display: it starts with a temporary data folder, draws frames,
// captures its window as a PNG, quits cleanly when the window manager asks the window to close, and
// a second run finds the library the first one saved.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "library/saved.h"
#include "support/real_program.h"
#include "support/temp.h"
#include "support/x_display.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends the process's top-level window WM_DELETE_WINDOW, as a window manager does when the user
// closes it. False when no such window exists.
bool close_window_of(test::XDisplay& x, pid_t pid) {
    const auto w = x.window_of(pid);
    return w && x.close_window(w->id);
}

// Runs the program until it has drawn and captured a frame, then closes its window. Returns the
// exit status, or none when something did not happen in time.
std::optional<int> run_once(test::XDisplay& x, const fs::path& data, const fs::path& shot,
                            const std::vector<std::string>& args = {}) {
    test::Program program(
        {.env = {"VORNA_DATA_DIR=" + data.string(), "VORNA_DEBUG_CAPTURE=" + shot.string()}, .args = args});
    if (!program.started() || !test::wait_for_file(shot, program, 60s))
        return std::nullopt;
    bool sent = false;
    for (int i = 0; i < 100 && !sent; ++i) {
        sent = close_window_of(x, program.pid());
        if (!sent)
            std::this_thread::sleep_for(20ms);
    }
    if (!sent)
        return std::nullopt;
    return program.wait_for_exit(30s);
}

TEST(AppWindow, StartsDrawsQuitsOnCloseAndFindsItsLibraryAgain) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    test::XDisplay x;
    ASSERT_TRUE(x.ok()) << "libX11 or libXtst is missing, or the display did not open";

    test::TempDir dir;
    const fs::path data = dir / "data folder";
    // A library.ron from elsewhere, and no app.ron: taken silently as the library.
    Saved seed;
    Track song;
    song.id = "dz:3135556";
    song.title = "Harder, Better, Faster, Stronger";
    song.duration = 224;
    song.artist.id = "27";
    song.artist.name = "Daft Punk";
    seed.liked.push_back(song);
    seed.volume = 0.5f;
    test::write_file(data / "library.ron", *Saved::write_text(seed));

    auto first = run_once(x, data, dir / "first.png");
    ASSERT_TRUE(first) << "the first run did not draw, capture and close in time";
    EXPECT_TRUE(WIFEXITED(*first) && WEXITSTATUS(*first) == 0) << "status " << *first;

    const test::PngImage first_frame = test::load_png(dir / "first.png");
    ASSERT_TRUE(first_frame.loaded());
    EXPECT_EQ(first_frame.w, 1280);
    EXPECT_EQ(first_frame.h, 800);
    test::keep_artifact(dir / "first.png", "app_first_frame.png");

    // The close saved the library: the spare copy in the toolkit's store and library.ron.
    const std::string store = test::read_file(data / "data" / "app.ron");
    EXPECT_NE(store.find("vorna_state_v1"), std::string::npos);
    EXPECT_NE(store.find("Harder, Better"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "backups" / "damaged-library-0.ron"));
    for (const auto& e : fs::directory_iterator(data / "backups", std::filesystem::directory_options::none))
        EXPECT_FALSE(e.path().filename().string().starts_with("damaged-library-")) << e.path();

    // Without library.ron the second run reads the stored copy, and writes library.ron again.
    fs::remove(data / "library.ron");
    auto second = run_once(x, data, dir / "second.png");
    ASSERT_TRUE(second) << "the second run did not draw, capture and close in time";
    EXPECT_TRUE(WIFEXITED(*second) && WEXITSTATUS(*second) == 0);
    auto again = Saved::parse(test::read_file(data / "library.ron"));
    ASSERT_TRUE(again) << again.error();
    ASSERT_EQ(again->liked.size(), 1u);
    EXPECT_EQ(again->liked[0].title, song.title);
    EXPECT_FLOAT_EQ(again->volume, 0.5f);
}

// The uninstaller's window: it draws its three groups with their sizes, and a close by the window
// manager keeps everything (16).
TEST(AppWindow, UninstallOptionsWindowAnswersTheUninstaller) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    test::XDisplay x;
    ASSERT_TRUE(x.ok()) << "libX11 or libXtst is missing, or the display did not open";
    test::TempDir dir;
    test::write_file(dir / "data" / "cache" / "art" / "a", std::string(3 << 20, 'a'));
    auto status = run_once(x, dir / "data", dir / "uninstall.png", {"--uninstall-options"});
    ASSERT_TRUE(status) << "the window did not draw, capture and close in time";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 16) << "status " << *status;
    EXPECT_FALSE(fs::exists(dir / "data" / "library.ron")) << "no library is loaded or written";

    const test::PngImage img = test::load_png(dir / "uninstall.png");
    ASSERT_TRUE(img.loaded());
    EXPECT_EQ(img.w, 460);
    EXPECT_EQ(img.h, 440);
    auto at = [&](int px, int py) { return img.at(px, py); };
    EXPECT_EQ(at(5, 5), (std::array<int, 3>{18, 18, 18})) << "the opaque background";
    // The first switch is on (accent), the second off; Continue is filled with the accent.
    EXPECT_EQ(at(386, 129), (std::array<int, 3>{124, 58, 237}));
    EXPECT_NE(at(460 - 28 - 56, 440 - 24 - 6), (std::array<int, 3>{18, 18, 18}));
    test::keep_artifact(dir / "uninstall.png", "uninstall_options.png");
}

// Two programs on one data folder: the second says that Vorna is already running and ends without
// a window, so only one ever writes there; what the first writes is the user's alone.
TEST(AppWindow, OneProgramPerDataFolderAndItsFilesArePrivate) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    test::XDisplay x;
    ASSERT_TRUE(x.ok()) << "libX11 or libXtst is missing, or the display did not open";
    test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    fs::permissions(data, fs::perms(0755));

    test::Program first(
        {.env = {"VORNA_DATA_DIR=" + data.string(), "VORNA_DEBUG_CAPTURE=" + (dir / "shot.png").string()}});
    ASSERT_TRUE(first.started() && test::wait_for_file(dir / "shot.png", first, 60s));
    // Without a display the desktop's message box can't open: the message goes to the error output.
    test::Program second({.drop = {"VORNA_", "SDL_AUDIODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="},
                          .env = {"VORNA_DATA_DIR=" + data.string()},
                          .stderr_to = dir / "second.err"});
    const auto status = second.wait_for_exit(60s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
    EXPECT_NE(test::read_file(dir / "second.err")
                  .find("Vorna is already running with this data folder. Close it, then start Vorna again."),
              std::string::npos)
        << test::read_file(dir / "second.err");

    bool sent = false;
    for (int i = 0; i < 100 && !sent; ++i) {
        sent = close_window_of(x, first.pid());
        if (!sent)
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(sent);
    const auto closed = first.wait_for_exit(30s);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(WIFEXITED(*closed) && WEXITSTATUS(*closed) == 0) << "status " << *closed;

    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms(0700));
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms(0600)) << entry.path();
    }
    EXPECT_GE(files, 2u) << "the lock and what the close saves";
}

} // namespace
} // namespace vorna
