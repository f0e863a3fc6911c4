#pragma once
// Translation of user-visible texts. Every text is written in English where it is used and passed
// through tr, which returns it in the UI language from one static table; a text that is not in the
// table comes back unchanged.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/text_table_size.h" // generated from the translation catalogues: text_table_rows

namespace vorna {

// The UI languages, in the column order of the text table.
inline constexpr size_t ui_language_count = 5; // English, Spanish, Portuguese, French, German

// Index of the current UI language (0 English, 1 Spanish, 2 Portuguese, 3 French, 4 German).
// Written on the UI thread only; read anywhere with a relaxed load.
inline std::atomic<uint8_t> ui_language{0};

// One row: the English key, then Spanish, Portuguese, French and German.
using TextRow = std::array<std::string_view, ui_language_count>;

extern const std::array<TextRow, text_table_rows> text_table;

// English text → its row. Keys and rows borrow the static table. Built once, on the first lookup in
// a language other than English; lookups after that only read it and never allocate.
class TextMap {
public:
    // The text of `language` for `english`, or `english` itself when the language is English or the
    // text is not in the table.
    std::string_view lookup(uint8_t language, std::string_view english);
    bool built() const { return built_.load(std::memory_order_acquire); }

private:
    void build();

    std::once_flag once_;
    std::atomic<bool> built_{false};
    std::unordered_map<std::string_view, const TextRow*> rows_; // written once, under once_
};

// The text in the current UI language. Lives at least as long as `english`.
std::string_view tr(std::string_view english);

// Whether the process-wide map has been built (for checks that English lookups stay free).
bool tr_map_built();

// A template with its "{}" placeholders replaced by `value`: plain replacement, not formatting, so
// braces inside `value` stay as they are.
std::string fill_template(std::string_view templ, std::string_view value);

// tr of a template row, then fill_template.
inline std::string tr_fill(std::string_view templ, std::string_view value) {
    return fill_template(tr(templ), value);
}

} // namespace vorna
