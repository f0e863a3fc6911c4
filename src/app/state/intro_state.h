#pragma once
// The start-up intro's state (App::intro): the logo with its chime, or the "Welcome back" pill. Its
// own clock moves at most 0.05 s per frame, so a stalled window resumes where it was.
#include <optional>
#include <string>
#include <variant>

namespace vorna {

struct IntroClock {
    bool clock_started = false;
    double last_frame = 0; // UI clock
    double elapsed = 0;    // seconds of animation
    // Moves the clock to now: nothing on the first frame, then at most 0.05 s.
    void advance(double now);
};

struct IntroLogo {
    IntroClock clock;
    std::optional<std::string> name; // greeted afterwards
    bool chime_played = false;
};

struct IntroWelcome {
    IntroClock clock;
    std::string name;
};

using IntroState = std::variant<IntroLogo, IntroWelcome>;

struct Saved;
// The intro of a start: the logo, greeting afterwards once the intro was seen before ("@" and the
// account's name when signed in, else the profile's name).
std::optional<IntroState> start_intro(const Saved& saved, const std::optional<std::string>& account_name);

} // namespace vorna
