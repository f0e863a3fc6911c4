// The real program under the test display with three generated songs: after the intro it paints
// nothing while idle; a real pointer click on Play reaches the audio device (SDL's disk driver
// writes what it plays to a file); Ctrl+M opens the mini player, a drag on its background moves
// it; both windows are captured into test-artifacts/.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "support/tone_wav.h"
#include "support/x_display.h"

#include <X11/keysym.h>

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The "frame" lines the program wrote to its error output so far.
std::vector<std::string> frame_lines(const fs::path& err) {
    std::vector<std::string> out;
    std::ifstream f(err);
    std::string line;
    while (std::getline(f, line))
        if (line.starts_with("frame "))
            out.push_back(line);
    return out;
}

// Waits up to `limit` for a stretch of `quiet` in which the program paints no frame; the lines
// painted during the last stretch tried when none came.
std::vector<std::string> wait_for_quiet(const fs::path& err, std::chrono::milliseconds quiet,
                                        std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> last;
    while (std::chrono::steady_clock::now() < end) {
        const size_t before = frame_lines(err).size();
        std::this_thread::sleep_for(quiet);
        const std::vector<std::string> now = frame_lines(err);
        if (now.size() == before)
            return {};
        last.assign(now.begin() + long(before), now.end());
    }
    return last;
}

// Bytes of the disk driver's file that are not silence.
size_t sounding_bytes(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    size_t n = 0;
    char c = 0;
    while (f.get(c))
        n += c != 0;
    return n;
}

TEST(ShellProgramWindow, PlaysFromARealClickOpensAndMovesTheMiniPlayerAndRestsWhenIdle) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    test::XDisplay x;
    ASSERT_TRUE(x.loaded()) << "libX11 or libXtst is missing";
    ASSERT_TRUE(x.ok());

    test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    Saved lib;
    lib.setup_done = true;
    lib.intro_seen = true;
    lib.account_asked = true;
    lib.artists_picked = true;
    lib.settings.check_updates = false;
    lib.volume = 1.0f;
    const char* names[] = {"Alder", "Birch", "Cedar"};
    for (int i = 0; i < 3; ++i) {
        const fs::path song = dir / (std::string(names[i]) + ".wav");
        test::write_tone_wav(song, 30, 44100, 330 + 110 * i, 9000);
        Track t;
        t.id = "local:" + song.string();
        t.title = names[i];
        t.artist.name = "Test Grove";
        t.duration = 30;
        lib.last_queue.push_back(t);
    }
    lib.last_track = lib.last_queue[0];
    test::write_file(data / "library.ron", *Saved::write_text(lib));

    const fs::path err = dir / "stderr.txt", access = dir / "access.tsv", sound = dir / "sound.raw";
    test::Program program(
        {.drop = {"VORNA_", "SDL_", "ASAN_OPTIONS="},
         .env = {"VORNA_DATA_DIR=" + data.string(), "VORNA_DEBUG_OPEN=queue", "VORNA_DEBUG_REPAINT=1",
                 "VORNA_DEBUG_ACCESS_LOG=" + access.string(), "VORNA_DEBUG_ACCOUNTS=",
                 // Nothing reaches the network: every request meets a closed local port.
                 "VORNA_DEBUG_CONNECT_TO=::127.0.0.1:9", "SDL_AUDIODRIVER=disk",
                 "SDL_DISKAUDIOFILE=" + sound.string()},
         .stderr_to = err});
    ASSERT_TRUE(program.started());
    const pid_t pid = program.pid();

    // The window, the intro over, then rest: no frame painted in 2 s.
    std::vector<test::XDisplay::Win> wins;
    ASSERT_TRUE(test::eventually([&] { return !(wins = x.windows_of(pid)).empty(); }, 60s)) << "no window";
    test::XDisplay::Win main = wins.front();
    ASSERT_TRUE(test::eventually([&] { return test::find_control(access, "Play").has_value(); }, 60s))
        << "no Play button";
    // The pointer rests outside the window while the intro ends.
    x.move_to(int(main.x + main.w + 50), int(main.y + main.h + 50));
    EXPECT_EQ(wait_for_quiet(err, 2000ms, 60s), std::vector<std::string>{}) << "the idle window keeps painting";

    // A real click on Play.
    const std::optional<test::LoggedControl> play = test::find_control(access, "Play");
    ASSERT_TRUE(play);
    const int px = main.x + int(play->x + play->w / 2), py = main.y + int(play->y + play->h / 2);
    x.move_to(px, py);
    std::this_thread::sleep_for(200ms);
    x.press(true);
    std::this_thread::sleep_for(80ms);
    x.press(false);
    ASSERT_TRUE(test::eventually([&] { return test::find_control(access, "Pause").has_value(); }, 20s))
        << "not playing after a click at " << px << "," << py << "; the program said:\n"
        << test::read_file(err).substr(0, 4000) << "\n"
        << test::read_file(access).substr(0, 3000);
    EXPECT_TRUE(test::eventually([&] { return sounding_bytes(sound) > 44100; }, 20s))
        << "the device got no sound";

    // Paused, with the pointer away: at rest again.
    x.move_to(px, py);
    x.press(true);
    std::this_thread::sleep_for(80ms);
    x.press(false);
    ASSERT_TRUE(test::eventually([&] { return test::find_control(access, "Play").has_value(); }, 20s))
        << "not paused";
    x.move_to(int(main.x + main.w + 50), int(main.y + main.h + 50));
    EXPECT_EQ(wait_for_quiet(err, 2000ms, 30s), std::vector<std::string>{}) << "a paused song keeps painting";
    // The main window for a look, before the mini player covers part of it.
    fs::create_directories("test-artifacts");
    EXPECT_TRUE(x.grab(main, "test-artifacts/shell_main_window.png"));

    // Ctrl+M with the keyboard on the main window, as a window manager would give it.
    x.move_to(main.x + int(main.w / 2), main.y + 20);
    x.focus(main.id);
    std::this_thread::sleep_for(200ms);
    x.tap(XK_Control_L, XK_m);
    test::XDisplay::Win mini;
    ASSERT_TRUE(test::eventually(
        [&] {
            for (const test::XDisplay::Win& w : x.windows_of(pid))
                if (w.id != main.id && w.w < 400 && w.h < 200)
                    mini = w;
            return mini.id != 0;
        },
        20s))
        << "no mini player after Ctrl+M";
    x.move_to(int(main.x + main.w + 50), int(main.y + main.h + 50));
    EXPECT_EQ(wait_for_quiet(err, 2000ms, 30s), std::vector<std::string>{}) << "the mini player keeps painting";

    // A drag on the mini player's background moves the window with the pointer: once the press has
    // moved past the drag threshold the program asks its runner to follow the pointer.
    const int sx = mini.x + 30, sy = mini.y + 30;
    x.move_to(sx, sy);
    std::this_thread::sleep_for(300ms);
    x.press(true);
    std::this_thread::sleep_for(300ms);
    x.move_to(sx + 10, sy + 5);
    std::this_thread::sleep_for(1500ms);
    for (int i = 1; i <= 12; ++i) {
        x.move_to(sx + 10 + 10 * i, sy + 5 + 5 * i);
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(500ms);
    x.press(false);
    test::XDisplay::Win moved;
    EXPECT_TRUE(test::eventually(
        [&] {
            for (const test::XDisplay::Win& w : x.windows_of(pid))
                if (w.id == mini.id)
                    moved = w;
            // By the pointer's 130 × 65 travel from the press, the part before the drag began too.
            const int dx = moved.x - mini.x, dy = moved.y - mini.y;
            return std::abs(dx - 130) <= 1 && std::abs(dy - 65) <= 1;
        },
        10s))
        << "the mini player went from " << mini.x << "," << mini.y << " to " << moved.x << "," << moved.y;
    // The pointer leaves; the new place is remembered with the next frames.
    x.move_to(int(main.x + 20), int(main.y + 20));
    std::this_thread::sleep_for(1000ms);

    // The mini player for a look.
    EXPECT_TRUE(x.grab(moved, "test-artifacts/shell_mini_player.png"));

    x.close_window(main.id);
    ASSERT_TRUE(test::eventually([&] { return program.ended(); }, 30s)) << "did not quit";
    const int status = *program.status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The mini player's place is remembered.
    auto saved = Saved::parse(test::read_file(data / "library.ron"));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_TRUE(saved->settings.mini_pos);
    EXPECT_NEAR(saved->settings.mini_pos->first, float(moved.x), 4);
}

} // namespace
} // namespace vorna
