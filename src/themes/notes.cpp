#include "themes/notes.h"

#include "base/tr.h"

namespace vorna {

void FileNotes::finish() {
    if (more_ == 0)
        return;
    problems_.push_back(fmt::format("{}: {}", file_, tr_fill("…and {} more", std::to_string(more_))));
    more_ = 0;
}

std::string excerpt(std::string_view piece, size_t limit) {
    if (piece.size() <= limit)
        return std::string(piece);
    size_t cut = limit;
    // Back to the start of a character (at most three continuation bytes).
    for (int n = 0; n < 3 && cut > 0 && (static_cast<unsigned char>(piece[cut]) & 0xC0) == 0x80; ++n)
        --cut;
    return std::string(piece.substr(0, cut)) + "…";
}

} // namespace vorna
