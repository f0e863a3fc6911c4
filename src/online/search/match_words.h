#pragma once
// The words of a normalize_for_match text, for asking about many words at once: " w " stands in
// such a text exactly when w is one of its words, and a look-up costs no walk over the text.
#include <string_view>
#include <unordered_set>

#include "base/unicode.h"

namespace vorna {

class MatchWords {
public:
    // The text must outlive the set: the words are views into it.
    explicit MatchWords(std::string_view normal) {
        for (std::string_view w : split_white_space(normal))
            words_.insert(w);
    }
    bool contains(std::string_view word) const { return words_.contains(word); }

private:
    std::unordered_set<std::string_view> words_;
};

} // namespace vorna
