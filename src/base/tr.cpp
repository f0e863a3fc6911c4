/*
 * Translates interface text, using the English wording as both key and fallback. tr() reads the
 * current language, and the first lookup outside language 0 indexes text_table once for all
 * threads. fill_template() then puts a value into a text's "{}" marks.
 */
#include "base/tr.h"

namespace vorna {

void TextMap::build() {
    rows_.reserve(text_table.size());
    // Should two rows ever share a key, the later one wins.
    for (const TextRow& row : text_table)
        rows_.insert_or_assign(row[0], &row);
    built_.store(true, std::memory_order_release);
}

std::string_view TextMap::lookup(uint8_t language, std::string_view english) {
    // Tested before the build, so language 0 or an out-of-range one never costs the index.
    if (language == 0 || language >= ui_language_count)
        return english;
    std::call_once(once_, [this] { build(); });
    auto it = rows_.find(english);
    if (it == rows_.end())
        return english;
    return (*it->second)[language];
}

namespace {
// Never destroyed: job threads may still translate while the process exits.
TextMap& process_text_map() {
    static TextMap* map = new TextMap();
    return *map;
}
} // namespace

std::string_view tr(std::string_view english) {
    uint8_t language = ui_language.load(std::memory_order_relaxed);
    if (language == 0)
        return english;
    return process_text_map().lookup(language, english);
}

bool tr_map_built() {
    // Asking may create the empty map but doesn't fill it.
    return process_text_map().built();
}

std::string fill_template(std::string_view templ, std::string_view value) {
    std::string out;
    out.reserve(templ.size() + value.size());
    size_t pos = 0;
    while (true) {
        size_t at = templ.find("{}", pos);
        if (at == std::string_view::npos)
            break;
        out.append(templ.substr(pos, at - pos));
        out.append(value);
        // Resumes behind the mark in the template, so a "{}" inside value stays as text. "{} of
        // {}" with "5" gives "5 of 5".
        pos = at + 2;
    }
    out.append(templ.substr(pos));
    return out;
}

} // namespace vorna
