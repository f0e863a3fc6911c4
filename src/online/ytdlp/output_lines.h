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
        size_t nl;
        while ((nl = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!is_valid_utf8(line))
                return false;
            each(std::move(line));
        }
        return true;
    }

    // The bytes after the last whole line, as one more line when there are any and they are UTF-8.
    template <class F> void finish(F&& each) {
        if (pending_.empty() || !is_valid_utf8(pending_))
            return;
        if (pending_.back() == '\r')
            pending_.pop_back();
        each(std::move(pending_));
        pending_.clear();
    }

private:
    std::string pending_;
};

} // namespace vorna
