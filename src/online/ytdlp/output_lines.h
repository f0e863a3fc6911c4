#pragma once
// A child's output cut into lines as it arrives: "\n" ends a line and a "\r" before it is dropped.
// Reading stops at the first line that is not UTF-8; what follows the last "\n" is the last line.
#include <string>
#include <string_view>

#include "base/unicode.h"

namespace vorna {

class OutputLines {
public:
    // Takes the next bytes and gives `each` every whole line in them; false once a line is not
    // UTF-8, after which the caller reads no more.
    template <class F> bool feed(std::string_view bytes, F&& each) {
        pending_.append(bytes);
        // Only the new bytes are looked at for a line's end, and the lines taken stay in place
        // until they are half the buffer: a long line or many short ones cost their length once.
        for (size_t nl; (nl = pending_.find('\n', scanned_)) != std::string::npos;) {
            std::string line = pending_.substr(start_, nl - start_);
            start_ = scanned_ = nl + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!is_valid_utf8(line))
                return false;
            each(std::move(line));
        }
        scanned_ = pending_.size();
        if (start_ > 0 && start_ >= pending_.size() / 2) {
            pending_.erase(0, start_);
            scanned_ -= start_;
            start_ = 0;
        }
        return true;
    }

    // The bytes after the last whole line, as one more line when there are any and they are UTF-8.
    template <class F> void finish(F&& each) {
        std::string rest = std::move(pending_);
        rest.erase(0, start_);
        pending_.clear();
        start_ = scanned_ = 0;
        if (rest.empty() || !is_valid_utf8(rest))
            return;
        if (rest.back() == '\r')
            rest.pop_back();
        each(std::move(rest));
    }

private:
    std::string pending_;
    size_t start_ = 0;   // where the next line begins
    size_t scanned_ = 0; // no line ends between start_ and here
};

} // namespace vorna
