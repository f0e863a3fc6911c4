#pragma once
// The notes one theme file adds to its theme's problems. A hostile file could add one for every few
// bytes, so past a limit they are only counted and one line at the end says how many more there
// were; what a note quotes from the file is cut short as well.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace vorna {

// The notes kept from one file before the rest are only counted.
inline constexpr size_t file_note_limit = 100;
// The bytes of the file a note quotes at most.
inline constexpr size_t excerpt_limit = 120;

class FileNotes {
public:
    // `file` names the file on the closing line ("user.css").
    FileNotes(std::vector<std::string>& problems, std::string_view file, size_t limit = file_note_limit)
        : problems_(problems), file_(file), limit_(limit) {}
    FileNotes(const FileNotes&) = delete;
    FileNotes& operator=(const FileNotes&) = delete;

    // Keeps the note while there is room, else counts it; its text is only made when kept.
    template <typename... Args> void add(fmt::format_string<Args...> format, Args&&... args) {
        if (kept_ < limit_) {
            problems_.push_back(fmt::format(format, std::forward<Args>(args)...));
            ++kept_;
        } else {
            ++more_;
        }
    }
    // The closing line "<file>: …and N more" when notes were left out; called once, at the file's end.
    void finish();

private:
    std::vector<std::string>& problems_;
    std::string_view file_;
    size_t limit_;
    size_t kept_ = 0, more_ = 0;
};

// A piece of the file for a note: whole up to `limit` bytes, else cut at a character's start and
// ended with "…".
std::string excerpt(std::string_view piece, size_t limit = excerpt_limit);

} // namespace vorna
