#pragma once
// The App's state of one song's lyrics, kept per song id on the UI thread.
#include <memory>
#include <string>
#include <variant>

namespace vorna {

struct Lyrics;

struct LyricsState {
    struct Loading {};
    struct Ready {
        std::shared_ptr<const Lyrics> lyrics;
    };
    struct NotFound {};
    struct Failed {
        std::string text;
    };
    std::variant<Loading, Ready, NotFound, Failed> state;

    bool loading() const { return std::holds_alternative<Loading>(state); }
};

} // namespace vorna
