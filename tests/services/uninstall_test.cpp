/*
 * Checks the sizes shown before an uninstall and the window that asks what to delete. The size
 * tests measure real files in a temporary folder. The window tests run without a display: input
 * events are pushed into a runner, each followed by a step, and the answer is read back from the
 * UninstallChoice shared with the window. That answer becomes an exit code in which 16 is the base
 * and the chosen groups are added.
 */
#include "services/uninstall.h"

#include <SDL.h>

#include <thread>

#include <gtest/gtest.h>

#include "gui/headless.h"
#include "support/temp.h"
#include "ui/uninstall_window.h"

using namespace vorna;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;

TEST(UninstallSizes, PathsAndTexts) {
    TempDir dir;
    write_file(dir / "cache" / "a", std::string(1536, 'a'));
    write_file(dir / "offline" / "big", std::string(1 << 20, 'b'));
    write_file(dir / "elsewhere" / "huge", std::string(100000, 'h'));
    fs::create_directory_symlink("../elsewhere", dir / "cache" / "link"); // 12 bytes, never followed
    fs::create_directory_symlink("..", dir / "cache" / "loop");           // 2 bytes
    write_file(dir / "library.ron", "()");
    // A link counts with the length of its target text, 12 for "../elsewhere" and 2 for "..", so
    // the total is 1536 + 14 = 1550. Following "loop" would lead back to the parent folder without
    // end.
    EXPECT_EQ(uninstall_path_size(dir / "cache"), 1536u + 12 + 2);
    EXPECT_EQ(uninstall_path_size(dir / "missing"), 0u);
    const GroupSizes sizes = measure_uninstall_groups(dir.path());
    // The groups are cache, offline and library.ron, whose "()" is 2 bytes; the folder "elsewhere"
    // belongs to none of them.
    EXPECT_EQ(sizes, (GroupSizes{1550, 1 << 20, 2}));

    // The unit is picked from the byte count before rounding, so 1048575 stays in KB and rounds to
    // "1024 KB" instead of becoming "1 MB". A single byte rounds up to "1 KB", which keeps "empty"
    // for zero.
    const std::vector<std::pair<uint64_t, std::string>> rows = {
        {0, "empty"},           {1, "1 KB"},
        {1536, "2 KB"},         {1048575, "1024 KB"},
        {1048576, "1 MB"},      {1073741823, "1024 MB"},
        {1073741824, "1.0 GB"}, {5ull << 30, "5.0 GB"},
    };
    for (const auto& [bytes, want] : rows)
        EXPECT_EQ(uninstall_size_text(bytes), want) << bytes;
}

namespace {

struct Window {
    // Declared before the runner, as is the window pointer, because members are initialised in
    // this order and the runner's callback uses both.
    std::shared_ptr<UninstallChoice> choice = std::make_shared<UninstallChoice>();
    UninstallWindow* window = nullptr;
    gui::HeadlessRunner runner;
    Window()
        : runner({gui::WindowOptions{"Uninstall Vorna", 460, 440}}, [this](gui::Ctx& ctx, gui::KvStore*) {
              auto w = std::make_unique<UninstallWindow>(ctx, choice, false, [] {
                  return GroupSizes{0, 1536, 1 << 20};
              });
              // Only a view for the tests: ownership goes to the runner with the return, so the
              // pointer is good no longer than the runner keeps its window.
              window = w.get();
              return w;
          }) {}
    // Press and release go in separate steps, so the window sees a frame with the key down and one
    // with it up.
    void key(int scancode) {
        runner.push(gui::Event::key(scancode, true));
        runner.step();
        runner.push(gui::Event::key(scancode, false));
        runner.step();
    }
    void click(float x, float y) {
        runner.push(gui::Event::moved(x, y));
        runner.step();
        runner.push(gui::Event::press(0, true));
        runner.step();
        runner.push(gui::Event::press(0, false));
        runner.step();
    }
    int code() {
        // The answer is shared state guarded by this mutex, so it is held while the bits are read.
        std::lock_guard lock(choice->mutex);
        return uninstall_exit_code(choice->bits);
    }
};

// Points inside the three rows (below the two headings) and on the buttons of the 460 × 440 window.
constexpr float row_y[3] = {120, 198, 276};
// Comes to the point (376, 398), measured from the window's right and bottom edges; it must move
// if the window size or layout changes.
const ImVec2 continue_button(460 - 28 - 56, 440 - 24 - 18);
const ImVec2 keep_button(250, 440 - 24 - 18);

} // namespace

TEST(UninstallWindow, AnswersInTheExitCode) {
    {
        Window r;
        r.runner.step();
        r.key(SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(r.code(), 16);
    }
    {
        Window r;
        r.runner.step();
        r.key(SDL_SCANCODE_RETURN);
        EXPECT_EQ(r.code(), 17) << "temporary files only, the switch that is on at start";
    }
    {
        Window r;
        r.runner.step();
        EXPECT_EQ(r.code(), 16) << "no answer yet";
        // The code 16 also stands for "no answer", so the empty bits are checked to tell this case
        // from a real one.
        EXPECT_FALSE(r.window->choice->bits);
    }
}

TEST(UninstallWindow, RowsFlipByClickAndKeyboard) {
    Window r;
    // The sizes come in some time after the window opens and are picked up by stepping, so this
    // waits up to 10 × 20 ms.
    for (int i = 0; i < 10 && !r.window->sizes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r.runner.step();
    }
    ASSERT_TRUE(r.window->sizes) << "the measured sizes arrive";
    EXPECT_EQ(*r.window->sizes, (GroupSizes{0, 1536, 1 << 20}));
    for (const float y : row_y)
        r.click(230, y);
    EXPECT_FALSE(r.window->delete_temporary);
    EXPECT_TRUE(r.window->delete_downloads);
    EXPECT_TRUE(r.window->delete_library);
    // Tab to the first row and turn it back on with Space.
    r.key(SDL_SCANCODE_TAB);
    r.key(SDL_SCANCODE_SPACE);
    EXPECT_TRUE(r.window->delete_temporary);
    r.click(continue_button.x, continue_button.y);
    // 16 for the base, 1 for temporary files and 6 for the other two together.
    EXPECT_EQ(r.code(), 23);
    r.runner.step();
    EXPECT_TRUE(r.runner.quit()) << "the window closes with the answer";
}

TEST(UninstallWindow, CloseButtonAndKeepEverything) {
    {
        Window r;
        r.runner.step();
        r.click(460 - 26, 24);
        EXPECT_EQ(r.code(), 16);
    }
    {
        Window r;
        r.runner.step();
        // Turns on the library row first, to show that keeping everything overrides the switches.
        r.click(230, row_y[2]);
        r.click(keep_button.x, keep_button.y);
        EXPECT_EQ(r.code(), 16);
    }
    {
        Window r;
        r.runner.step();
        r.click(230, row_y[0]); // the first switch off
        r.click(continue_button.x, continue_button.y);
        EXPECT_EQ(r.code(), 16) << "all three off and Continue";
    }
}
