// The translation catalogues (assets/translations/*.po, built into the text table) hold exactly the
// texts the program shows: every text the code hands to tr is there, and every text there is one the
// code or the program's own files use. The build already stops when the catalogues disagree with each
// other, so the table stands for all four of them.
#include "base/tr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vorna;
namespace fs = std::filesystem;

namespace {

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

struct Token {
    enum Kind { Word, Text, Mark } kind;
    std::string value;
};

// Just enough of C++'s tokens to find string literals: comments, character and raw literals and
// digit separators are stepped over; adjacent literals are joined as the compiler joins them.
std::vector<Token> tokens(const std::string& t) {
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = t.size();
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < n) {
        const char c = t[i];
        if (t.compare(i, 2, "//") == 0) {
            i = std::min(t.find('\n', i), n);
        } else if (t.compare(i, 2, "/*") == 0) {
            i = std::min(t.find("*/", i + 2), n - 2) + 2;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < n && (word_char(t[i]) || t[i] == '.' || t[i] == '\''))
                ++i;
        } else if (c == '\'') {
            for (++i; i < n && t[i] != '\''; i += t[i] == '\\' ? 2 : 1) {
            }
            ++i;
        } else if (c == 'R' && i + 1 < n && t[i + 1] == '"' && (i == 0 || !word_char(t[i - 1]))) {
            const size_t open = t.find('(', i);
            const std::string close = ")" + t.substr(i + 2, open - i - 2) + "\"";
            const size_t end = t.find(close, open);
            out.push_back({Token::Text, t.substr(open + 1, end - open - 1)});
            i = end + close.size();
        } else if (c == '"') {
            std::string s;
            for (++i; i < n && t[i] != '"'; ++i) {
                if (t[i] != '\\') {
                    s += t[i];
                    continue;
                }
                const char e = t[++i];
                if (e == 'u') {
                    append_utf8(s, std::stoul(t.substr(i + 1, 4), nullptr, 16));
                    i += 4;
                } else {
                    s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
            }
            ++i;
            if (!out.empty() && out.back().kind == Token::Text)
                out.back().value += s;
            else if (!out.empty() && out.back().kind == Token::Word && out.back().value == "u8")
                out.back() = {Token::Text, s};
            else
                out.push_back({Token::Text, s});
        } else if (word_char(c)) {
            const size_t start = i;
            while (i < n && word_char(t[i]))
                ++i;
            out.push_back({Token::Word, t.substr(start, i - start)});
        } else {
            if (!std::isspace(static_cast<unsigned char>(c)))
                out.push_back({Token::Mark, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

// Helpers that put their text arguments through tr themselves: every literal handed to them is a
// shown text too.
const std::set<std::string> translating_helpers = {"page_title",  "section_heading", "empty_state",
                                                   "setup_title", "setup_subtitle",  "setup_nav_row",
                                                   "setup_button"};

bool has_letters(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

struct CodeTexts {
    std::set<std::string> translated; // literals inside tr(...), and the template of tr_fill(...)
    std::set<std::string> literals;   // every string literal
};

CodeTexts scan_sources() {
    CodeTexts found;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VORNA_SOURCE_DIR) / "src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const std::vector<Token> ts = tokens(read_whole(entry.path()));
        for (size_t k = 0; k < ts.size(); ++k) {
            if (ts[k].kind == Token::Text)
                found.literals.insert(ts[k].value);
            const bool helper = ts[k].kind == Token::Word && translating_helpers.contains(ts[k].value);
            const bool call =
                ts[k].kind == Token::Word && (ts[k].value == "tr" || ts[k].value == "tr_fill" || helper) &&
                k + 1 < ts.size() && ts[k + 1].value == "(" &&
                (k == 0 || (ts[k - 1].value != "." && ts[k - 1].value != ">" && ts[k - 1].value != ":"));
            if (!call)
                continue;
            int depth = 0;
            for (size_t j = k + 1; j < ts.size(); ++j) {
                const Token& u = ts[j];
                if (u.kind == Token::Mark && (u.value == "(" || u.value == "[" || u.value == "{")) {
                    ++depth;
                } else if (u.kind == Token::Mark && (u.value == ")" || u.value == "]" || u.value == "}")) {
                    if (--depth == 0)
                        break;
                } else if (u.kind == Token::Mark && u.value == "," && depth == 1 &&
                           ts[k].value == "tr_fill") {
                    break;
                } else if (u.kind == Token::Text && (helper ? has_letters(u.value) : depth == 1)) {
                    found.translated.insert(u.value);
                }
            }
        }
    }
    return found;
}

// The program's own files beside the code that carry shown texts (the built-in themes' descriptions).
std::string asset_texts() {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VORNA_SOURCE_DIR) / "assets"))
        if (entry.is_regular_file() && entry.path().parent_path().filename() != "translations")
            all += read_whole(entry.path());
    return all;
}

// Texts the accounts server sends, which the program shows through tr as they arrive.
const std::set<std::string> server_texts = {
    "Password reset isn't set up on the server yet.",
    "That code has expired. Ask for a new one.",
    "That code is wrong.",
    "That email address is already used by another account.",
    "That password is wrong.",
    "That username is taken.",
    "The email couldn't be sent. Please try again in a few minutes.",
    "Too many codes asked for from here. Please try again later.",
    "Too many wrong codes. Ask for a new one.",
    "Update Vorna to make an account.",
    "Wrong username or password.",
};

// Texts that go through tr but read the same in every language, so no catalogue needs them.
const std::set<std::string> same_everywhere = {"Vorna", "{} (Ctrl+G)"};

// Whether `text` is what a template literal ("The {} download ...") gives once it is filled in.
bool fills_a_template(const std::string& text, const std::vector<std::regex>& templates) {
    return std::any_of(templates.begin(), templates.end(),
                       [&](const std::regex& r) { return std::regex_match(text, r); });
}

} // namespace

TEST(Translations, CatalogueHoldsEveryTextTheCodeTranslates) {
    const CodeTexts code = scan_sources();
    ASSERT_GT(code.translated.size(), 100u)
        << "the source scan found no tr calls: is VORNA_SOURCE_DIR right?";
    std::set<std::string_view> keys;
    for (const TextRow& row : text_table)
        keys.insert(row[0]);
    for (const std::string& text : code.translated)
        if (!keys.contains(text) && !same_everywhere.contains(text))
            ADD_FAILURE() << "no translation for \"" << text
                          << "\": add it to every assets/translations/*.po";
}

TEST(Translations, CatalogueHoldsNoTextTheProgramDoesNotUse) {
    const CodeTexts code = scan_sources();
    const std::string assets = asset_texts();
    std::vector<std::regex> templates;
    for (const std::string& literal : code.literals) {
        std::string fixed = literal;
        for (size_t at; (at = fixed.find("{}")) != std::string::npos;)
            fixed.erase(at, 2);
        if (literal.find("{}") == std::string::npos || fixed.size() < 12)
            continue; // short templates such as "{} {}" would match anything
        std::string pattern;
        for (const char c : literal)
            pattern += std::string(std::strchr(".^$|()[]{}*+?\\", c) && c ? "\\" : "") + c;
        for (size_t at; (at = pattern.find("\\{\\}")) != std::string::npos;)
            pattern.replace(at, 4, ".+");
        templates.emplace_back(pattern);
    }
    for (const TextRow& row : text_table) {
        const std::string text(row[0]);
        if (code.literals.contains(text) || server_texts.contains(text) ||
            assets.find(text) != std::string::npos || fills_a_template(text, templates))
            continue;
        ADD_FAILURE() << "\"" << text << "\" is in the catalogues but nothing shows it: remove it from every "
                      << "assets/translations/*.po";
    }
}
