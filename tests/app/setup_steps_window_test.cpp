// The real program under the test display with a fresh data folder walks the first-run setup by X
// input from the test: "Get started", a log-in against the fake accounts server, three artists
// picked from the fake catalogue, the settings, a theme, "Finish". Each step's window is grabbed
// from the X server into test-artifacts/setup_step_<n>.png. After the end library.ron holds
// setup_done, and a second start shows no setup.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_accounts.h"
#include "fakes/fake_server.h"
#include "library/saved.h"
#include "support/real_program.h"
#include "support/temp.h"
#include "support/x_display.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Control = test::LoggedControl;

// The program on a data folder, driven by X input at the controls its accessibility log names.
class Program {
public:
    Program(test::XDisplay& x, const fs::path& data, fs::path log, std::vector<std::string> extra)
        : x_(x), log_(std::move(log)), run_(start(data, log_, std::move(extra))) {}
    bool started() const { return run_.started() && x_.ok(); }

    // Waits until a control of that label (and role, when given) is in the log; its centre in the window.
    std::optional<Control> wait_for(const std::string& label, std::chrono::milliseconds limit = 30s,
                                    const std::string& role = "") {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (auto c = test::find_control(log_, label, role))
                return c;
            if (run_.ended())
                return std::nullopt;
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }
    // Clicks a card until the log shows it picked (a click that lands while the window is between
    // frames may be missed once).
    bool pick(const std::string& label) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click(label))
                return false;
            const auto end = std::chrono::steady_clock::now() + 2s;
            while (std::chrono::steady_clock::now() < end) {
                for (const Control& c : test::read_access_log(log_))
                    if (c.label == label && c.state.find(",selected") != std::string::npos)
                        return true;
                std::this_thread::sleep_for(50ms);
            }
        }
        return false;
    }
    bool absent_for(const std::string& label, std::chrono::milliseconds during) {
        const auto end = std::chrono::steady_clock::now() + during;
        while (std::chrono::steady_clock::now() < end) {
            if (test::find_control(log_, label))
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    bool click(const std::string& label, const std::string& role = "") {
        // The second look finds it where it rests after a step's entrance (0.35 s).
        if (!wait_for(label, 30s, role))
            return false;
        std::this_thread::sleep_for(450ms);
        auto c = wait_for(label, 5s, role);
        return c && click_at(c->x + c->w / 2, c->y + c->h / 2);
    }
    // A click at a point of the window.
    bool click_at(int x, int y) {
        const auto w = x_.window_of(run_.pid());
        if (!w)
            return false;
        x_.click(w->x + x, w->y + y);
        return true;
    }
    void type(const std::string& text) { x_.type(text); }
    using Pixels = test::XDisplay::Pixels;
    // The window's pixels as the X server holds them.
    std::optional<Pixels> pixels() {
        const auto w = x_.window_of(run_.pid());
        return w ? x_.pixels(*w) : std::nullopt;
    }
    static bool write(const Pixels& px, const fs::path& png) { return test::write_png(px, png); }
    bool grab(const fs::path& png) {
        auto px = pixels();
        return px && write(*px, png);
    }
    // Asks the window to close as a window manager does; the exit status, or none in time.
    std::optional<int> close_and_wait() {
        if (const auto w = x_.window_of(run_.pid()))
            x_.close_window(w->id);
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end && !run_.ended())
            std::this_thread::sleep_for(20ms);
        return run_.status();
    }

private:
    static test::ProgramStart start(const fs::path& data, const fs::path& log,
                                    std::vector<std::string> extra) {
        test::ProgramStart s;
        s.keep = {"VORNA_DEBUG_CONNECT_TO=", "VORNA_DEBUG_CA_FILE="};
        s.env = {"VORNA_DATA_DIR=" + data.string(), "VORNA_DEBUG_ACCESS_LOG=" + log.string(),
                 "VORNA_DEBUG_SECRET_STORE=memory"};
        s.env.insert(s.env.end(), extra.begin(), extra.end());
        return s;
    }

    test::XDisplay& x_;
    fs::path log_;
    test::Program run_;
};

std::string chart_artists() {
    std::string out = R"({"data":[)";
    const char* names[] = {"Luma Reyes", "Tomas Vell", "Ines Okafor", "Dario Mint", "Sola", "Kaito", "Mare Nox", "Odd Atlas"};
    for (int i = 0; i < 8; ++i)
        out += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(700 + i) + R"(,"name":")" + names[i] +
               R"(","type":"artist"})";
    return out + "]}";
}

TEST(SetupStepsWindow, FreshDataFolderWalksTheSetupOnceWithASignIn) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    test::XDisplay x;
    if (!x.loaded())
        GTEST_SKIP() << "libX11 or libXtst is missing";
    test::TempDir dir;
    fakes::FakeServer web{{"accounts.example.test", "api.deezer.com", "api.github.com"}};
    fakes::ScopedNetEnv net(web);
    fakes::FakeAccounts accounts(web, "accounts.example.test");
    accounts.add_user({"mira", "secret123", "mira@example.com", "hi", std::nullopt, 1700000000});
    web.on("api.deezer.com", "/chart/0/artists", fakes::Reply::json(chart_artists()));
    const fs::path data = dir / "data";
    const std::vector<std::string> online = {"VORNA_DEBUG_ACCOUNTS=https://accounts.example.test"};
    const fs::path shots = "test-artifacts";

    {
        Program p(x, data, dir / "access.log", online);
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_for("Get started", 60s)) << "the setup's welcome step did not show";
        std::this_thread::sleep_for(700ms); // past the card's entrance
        EXPECT_TRUE(p.grab(shots / "setup_step_0.png"));
        ASSERT_TRUE(p.click("Get started"));

        // The account step: over to the log-in form, then the fake's user.
        ASSERT_TRUE(p.wait_for("Create account"));
        ASSERT_TRUE(p.click("Already have an account? Log in"));
        // The fields are not in the log: they lie above the link to the other form, the password's
        // box 16 points above it and the user name's box a label and a box higher.
        ASSERT_TRUE(p.wait_for("New here? Make an account"));
        std::this_thread::sleep_for(450ms);
        const auto link = p.wait_for("New here? Make an account");
        ASSERT_TRUE(link);
        const int cx = link->x + link->w / 2;
        ASSERT_TRUE(p.click_at(cx, link->y - 103));
        p.type("mira");
        ASSERT_TRUE(p.click_at(cx, link->y - 34));
        p.type("secret123");
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(p.grab(shots / "setup_step_1.png"));
        ASSERT_TRUE(p.click("Log in", "button"));

        // A sign-in moves on to the artists, from the fake catalogue's chart.
        if (!p.wait_for("Luma Reyes", 30s)) {
            p.grab(shots / "setup_step_2_missing.png");
            std::string labels;
            for (const Control& c : test::read_access_log(dir / "access.log"))
                labels += c.label + " | ";
            std::string calls;
            for (const auto& r : web.requests())
                calls += r.method + " " + r.path + " | ";
            FAIL() << "no artists after the sign-in; controls: " << labels << " requests: " << calls;
        }
        EXPECT_FALSE(accounts.calls_to("POST", "/login").empty());
        for (const char* name : {"Luma Reyes", "Sola", "Kaito"})
            ASSERT_TRUE(p.pick(name)) << name;
        if (!p.wait_for("Continue", 10s)) {
            p.grab(shots / "setup_step_2_missing.png");
            std::string labels;
            for (const Control& c : test::read_access_log(dir / "access.log"))
                labels += c.label + " " + c.state + " " + std::to_string(c.x) + "," + std::to_string(c.y) + " | ";
            FAIL() << "no Continue after three picks; controls: " << labels;
        }
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(p.grab(shots / "setup_step_2.png"));
        ASSERT_TRUE(p.click("Continue"));

        ASSERT_TRUE(p.wait_for("Gaming Mode"));
        std::this_thread::sleep_for(700ms);
        EXPECT_TRUE(p.grab(shots / "setup_step_3.png"));
        ASSERT_TRUE(p.click("Continue"));

        ASSERT_TRUE(p.wait_for("Finish"));
        std::this_thread::sleep_for(700ms);
        EXPECT_TRUE(p.grab(shots / "setup_step_4.png"));
        ASSERT_TRUE(p.click("Finish"));
        // The greeting fades in, holds and fades out within 1.6 s: the window is read until its
        // line of light text shows across the middle (the intro's logo after it is narrower).
        std::optional<Program::Pixels> greeting;
        for (int i = 0; i < 60 && !greeting; ++i) {
            auto px = p.pixels();
            ASSERT_TRUE(px);
            size_t wide = 0;
            for (int x = px->width / 2 - 160; x < px->width / 2 + 160; x += 4)
                for (int y = px->height / 2 - 12; y < px->height / 2 + 12; ++y) {
                    const uint8_t* o = px->rgba.data() + (size_t(y) * px->width + x) * 4;
                    if (o[0] > 180 && o[1] > 180 && o[2] > 180 && (x < px->width / 2 - 110 || x > px->width / 2 + 110)) {
                        ++wide;
                        break;
                    }
                }
            if (wide > 8)
                greeting = std::move(px);
            else
                std::this_thread::sleep_for(30ms);
        }
        ASSERT_TRUE(greeting) << "the greeting was not seen";
        EXPECT_TRUE(Program::write(*greeting, shots / "setup_step_5.png"));
        std::this_thread::sleep_for(3s); // the greeting ends the setup; the intro follows
        const auto status = p.close_and_wait();
        ASSERT_TRUE(status) << "the program did not end after the close";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
    auto saved = Saved::parse(test::read_file(data / "library.ron"));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(saved->setup_done);
    ASSERT_EQ(saved->followed_artists.size(), 3u);
    EXPECT_EQ(saved->followed_artists[0].name, "Luma Reyes");
    EXPECT_EQ(saved->followed_artists[2].name, "Kaito");

    // A second start opens without the setup.
    Program again(x, data, dir / "access2.log", online);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.wait_for("Home", 60s)) << "the second start did not draw its shell";
    EXPECT_TRUE(again.absent_for("Get started", 2s));
    const auto status = again.close_and_wait();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

} // namespace
} // namespace vorna
