// The first-run setup walked by the keyboard in the real program on a fresh data folder, at the
// smallest window and the default one, with an account service and without one: on every step one
// round of Tab rings each control it reaches (every button, the link between the account forms and
// the theme cards among them), as the window's pixels show, and Space or Return presses the button
// it reached, on to the next step and at last out of the setup. The window as a step's button shows
// its ring is kept as test-artifacts/setup_focus_<case>_<step>.png, and one with another control of
// the step ringed beside it.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <X11/keysym.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fakes/fake_accounts.h"
#include "fakes/fake_server.h"
#include "library/saved.h"
#include "support/program_keys.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::KeyedProgram;
using test::LoggedControl;

const char* const artist_names[] = {"Luma Reyes", "Tomas Vell", "Ines Okafor", "Dario Mint",
                                    "Sola",       "Kaito",      "Mare Nox",    "Odd Atlas"};

std::string chart_artists() {
    std::string out = R"({"data":[)";
    for (int i = 0; i < 8; ++i)
        out += fmt::format(R"({}{{"id":{},"name":"{}","type":"artist"}})", i ? "," : "", 700 + i,
                           artist_names[i]);
    return out + "]}";
}

bool is_artist(const std::string& label) {
    return std::find(std::begin(artist_names), std::end(artist_names), label) != std::end(artist_names);
}

// A label or a step's name as part of a file name.
std::string file_part(std::string_view text) {
    std::string out;
    for (char ch : text)
        out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
    return out;
}

bool ringed_kind(const LoggedControl& c) {
    return !is_artist(c.label) && c.role != "text";
}

class Walker {
public:
    Walker(KeyedProgram& p, std::string name) : p_(p), name_(std::move(name)) {}

    // The step's enabled controls once its entrance is over, and the window as it is.
    bool begin_step() {
        if (!p_.settled())
            return false;
        p_.move_away();
        if (!p_.frames(4))
            return false;
        floor_ = p_.pixels();
        controls_.clear();
        for (const LoggedControl& c : p_.controls())
            if (c.state.find("enabled") == 0)
                controls_.push_back(c);
        return floor_.has_value() && !controls_.empty();
    }

    // One Tab and the window once the program has taken it: a busy X server brings the press
    // frames late. The focus moves on every Tab of a step with more than one control, or to the
    // only one from nowhere.
    std::optional<KeyedProgram::Pixels> tab() {
        const std::string before = p_.keys_holder();
        p_.key(XK_Tab, false, 0);
        if (controls_.size() > 1 || before.empty())
            test::eventually([&] { return p_.keys_holder() != before; }, 20s, 5ms);
        p_.frames(4);
        auto px = p_.pixels();
        if (px && floor_ && px->rgba.size() == floor_->rgba.size())
            for (size_t i = 0; i < px->rgba.size(); ++i)
                floor_->rgba[i] = std::min(floor_->rgba[i], px->rgba[i]);
        return px;
    }

    // The controls ringed in a capture: lighter than the darkest the step has shown at each place,
    // which is without a ring once the focus has been elsewhere (it may start on a control: a link
    // that switched the form keeps it). An artist card's ring is round about its picture only, and
    // a field shows its caret instead of a ring: neither is looked at.
    std::vector<std::string> ringed(const KeyedProgram::Pixels& px) const {
        std::vector<std::string> out;
        if (!floor_)
            return out;
        const test::RingPixel ring = test::lighter_than(px, *floor_);
        for (const LoggedControl& c : controls_)
            if (ringed_kind(c) && test::ring_gaps(c, 3, ring).empty())
                out.push_back(c.label);
        return out;
    }

    // A round of Tab: every control of the step that shows a ring is ringed by some press, and no
    // press rings two. The capture that rings `kept` is kept.
    void round(const std::string& step, const std::string& kept) {
        SCOPED_TRACE(step);
        std::vector<KeyedProgram::Pixels> shots;
        for (size_t i = 0; i <= controls_.size(); ++i)
            if (auto px = tab())
                shots.push_back(std::move(*px));
        std::set<std::string> seen;
        std::string walked;
        for (size_t i = 0; i < shots.size(); ++i) {
            const std::vector<std::string> r = ringed(shots[i]);
            EXPECT_LE(r.size(), 1u) << "press " << i + 1 << " rings several controls";
            std::string line;
            for (const std::string& l : r) {
                if (l == kept && !seen.count(l))
                    test::write_png(shots[i], fs::path("test-artifacts") /
                                                  fmt::format("setup_focus_{}_{}_{}.png", name_,
                                                              file_part(step), file_part(l)));
                seen.insert(l);
                line += l + " ";
            }
            walked += fmt::format("press {}: {}\n", i + 1, line.empty() ? "(no ring)" : line);
        }
        for (const LoggedControl& c : controls_)
            if (ringed_kind(c))
                EXPECT_TRUE(seen.count(c.label))
                    << "Tab never shows a ring on \"" << c.label << "\" (" << c.role << ")\n"
                    << walked;
    }

    // Tab until the control of that label shows its ring; the capture is kept.
    bool tab_to(const std::string& label, const std::string& step) {
        std::optional<KeyedProgram::Pixels> px;
        for (size_t i = 0; i <= controls_.size(); ++i) {
            px = tab();
            if (!px)
                break;
            const std::vector<std::string> r = ringed(*px);
            if (std::find(r.begin(), r.end(), label) != r.end()) {
                test::write_png(*px, fs::path("test-artifacts") /
                                         fmt::format("setup_focus_{}_{}.png", name_, step));
                return true;
            }
        }
        if (px)
            test::write_png(*px, fs::path("test-artifacts") /
                                     fmt::format("setup_focus_{}_{}_missing.png", name_, step));
        return false;
    }

    // Tab to the button and press it with the key; where Tab shows no ring on it, the failure is
    // told and the pointer presses it, so that the later steps are walked too.
    void press(const std::string& label, const std::string& step, test::XDisplay::KeySymbol key) {
        if (tab_to(label, step)) {
            p_.key(key, false, 0);
            return;
        }
        ADD_FAILURE() << "Tab never rings \"" << label << "\" (" << step << ")";
        if (const auto c = p_.wait_for(label))
            p_.click(*c);
    }

private:
    KeyedProgram& p_;
    std::string name_;
    std::optional<KeyedProgram::Pixels> floor_; // the darkest of the step's captures
    std::vector<LoggedControl> controls_;
};

struct Case {
    std::string name;
    int width, height;
    bool accounts;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SetupFocusWindow : public ::testing::TestWithParam<Case> {};

TEST_P(SetupFocusWindow, TabRingsEveryControlOfEveryStepAndTheKeysPressTheButtons) {
    const Case& c = GetParam();
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    test::XDisplay x;
    if (!x.loaded() || !x.ok())
        GTEST_SKIP() << "libX11 or libXtst is missing";
    test::TempDir dir;
    fakes::FakeServer web{{"accounts.example.test", "api.deezer.com", "api.github.com"}};
    fakes::ScopedNetEnv net(web);
    fakes::FakeAccounts accounts(web, "accounts.example.test");
    web.on("api.deezer.com", "/chart/0/artists", fakes::Reply::json(chart_artists()));
    const fs::path data = dir / "data";
    test::window_size_file(data, c.width, c.height);
    const fs::path log = dir / "access.log";
    const std::string service = c.accounts ? "https://accounts.example.test" : "";
    KeyedProgram p(x, test::keyed_program_start(dir.path(), data, log, {"VORNA_DEBUG_ACCOUNTS=" + service}),
                   log);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for("Get started", 60s)) << "the setup's welcome step did not show";
    ASSERT_TRUE(p.take_keys());
    Walker w(p, c.name);

    // The welcome step: its one button.
    ASSERT_TRUE(w.begin_step());
    w.round("welcome", "Get started");
    w.press("Get started", "0", XK_space);

    if (c.accounts) {
        // The account form, the log-in form after its link, and Return on "Skip".
        ASSERT_TRUE(p.wait_for("Create account")) << "Space on \"Get started\" did not go on";
        ASSERT_TRUE(w.begin_step());
        w.round("sign-up form", "Create account");
        w.press("Already have an account? Log in", "1_link", XK_space);
        ASSERT_TRUE(p.wait_for("New here? Make an account"))
            << "Space on the link did not open the log-in form";
        ASSERT_TRUE(w.begin_step());
        w.round("log-in form", "New here? Make an account");
        w.press("Skip", "1_skip", XK_Return);
    }

    // The artists: three picked by the pointer, then the keys.
    ASSERT_TRUE(p.wait_for("Luma Reyes")) << "no artists after the previous step";
    ASSERT_TRUE(w.begin_step());
    for (const char* name : {"Luma Reyes", "Tomas Vell", "Ines Okafor"}) {
        const auto card = p.wait_for(name);
        ASSERT_TRUE(card);
        ASSERT_TRUE(p.click(*card));
        ASSERT_TRUE(p.wait_for_state(name, ",selected")) << name;
    }
    ASSERT_TRUE(p.wait_for("Continue"));
    ASSERT_TRUE(w.begin_step());
    w.round("artists", "Pop");
    w.press("Continue", "2", c.accounts ? XK_space : XK_Return);

    ASSERT_TRUE(p.wait_for("Gaming Mode")) << "the key on \"Continue\" did not go on";
    ASSERT_TRUE(w.begin_step());
    w.round("settings", "Gaming Mode");
    w.press("Continue", "3", c.accounts ? XK_Return : XK_space);

    ASSERT_TRUE(p.wait_for("Finish")) << "the key on the settings' \"Continue\" did not go on";
    ASSERT_TRUE(w.begin_step());
    w.round("theme", "Blossom");
    w.press("Finish", "4", XK_space);

    // The greeting ends the setup; the shell is uncovered after the intro.
    ASSERT_TRUE(p.wait_for("Home", 60s)) << "Space on \"Finish\" did not end the setup";
    const auto status = p.close_and_wait();
    ASSERT_TRUE(status) << "the program did not end after the close";
    auto saved = Saved::parse(test::read_file(data / "library.ron"));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(saved->setup_done);
    EXPECT_EQ(saved->followed_artists.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SetupFocusWindow,
                         ::testing::Values(Case{"smallest", 980, 620, false},
                                           Case{"smallest_account", 980, 620, true},
                                           Case{"default", 1280, 800, false},
                                           Case{"default_account", 1280, 800, true}),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

} // namespace
} // namespace vorna
