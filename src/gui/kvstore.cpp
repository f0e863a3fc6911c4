#include "gui/kvstore.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "base/fileops.h"

namespace vorna::gui {

namespace {

void quote(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
                out += fmt::format("\\u{{{:x}}}", c);
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
}

struct Reader {
    std::string_view text;
    size_t pos = 0;

    void skip() {
        while (pos < text.size()) {
            char c = text[pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos;
            } else if (text.substr(pos, 2) == "//") {
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
            } else {
                break;
            }
        }
    }
    bool eat(char c) {
        skip();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    static void put_utf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    Result<std::string> string() {
        if (!eat('"'))
            return fail(fmt::format("expected a text at byte {}", pos));
        std::string out;
        while (pos < text.size()) {
            char c = text[pos++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= text.size())
                break;
            char e = text[pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case '"':
            case '\\':
            case '/': out += e; break;
            case 'u': {
                bool braces = pos < text.size() && text[pos] == '{';
                if (braces)
                    ++pos;
                size_t start = pos;
                while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])) &&
                       (braces || pos - start < 4))
                    ++pos;
                if (pos == start)
                    return fail(fmt::format("bad escape at byte {}", pos));
                uint32_t cp = std::stoul(std::string(text.substr(start, pos - start)), nullptr, 16);
                if (braces && !(pos < text.size() && text[pos++] == '}'))
                    return fail(fmt::format("bad escape at byte {}", pos));
                put_utf8(out, cp);
                break;
            }
            default: return fail(fmt::format("bad escape at byte {}", pos));
            }
        }
        return fail("unterminated text");
    }
};

} // namespace

KvStore::KvStore(std::filesystem::path path) : path_(std::move(path)) {}

std::string KvStore::encode(const std::map<std::string, std::string, std::less<>>& values) {
    std::string out = "{\n";
    for (const auto& [k, v] : values) {
        out += "    ";
        quote(out, k);
        out += ": ";
        quote(out, v);
        out += ",\n";
    }
    out += "}\n";
    return out;
}

Result<std::map<std::string, std::string, std::less<>>> KvStore::decode(std::string_view text) {
    Reader r{text};
    std::map<std::string, std::string, std::less<>> out;
    if (!r.eat('{'))
        return fail("app.ron is not a map");
    while (!r.eat('}')) {
        auto key = r.string();
        if (!key)
            return fail(key.error());
        if (!r.eat(':'))
            return fail(fmt::format("expected ':' at byte {}", r.pos));
        auto value = r.string();
        if (!value)
            return fail(value.error());
        out[*key] = *value;
        if (!r.eat(',')) {
            if (!r.eat('}'))
                return fail(fmt::format("expected ',' or '}}' at byte {}", r.pos));
            break;
        }
    }
    r.skip();
    if (r.pos != text.size())
        return fail(fmt::format("unexpected text at byte {}", r.pos));
    return out;
}

Result<void> KvStore::load() {
    values_.clear();
    dirty_ = false;
    if (!path_)
        return {};
    std::ifstream in(*path_, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!std::filesystem::exists(*path_, ec))
            return {};
        return fail("Couldn't read " + path_->string());
    }
    std::stringstream text;
    text << in.rdbuf();
    auto values = decode(text.str());
    if (!values)
        return fail(fmt::format("Couldn't read {}: {}", path_->string(), values.error()));
    values_ = std::move(*values);
    return {};
}

std::optional<std::string> KvStore::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void KvStore::set(std::string_view key, std::string value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value)
        return;
    values_.insert_or_assign(std::string(key), std::move(value));
    dirty_ = true;
}

void KvStore::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end())
        return;
    values_.erase(it);
    dirty_ = true;
}

Result<void> KvStore::flush() {
    if (!dirty_ || !path_)
        return {};
    std::error_code ec;
    std::filesystem::create_directories(path_->parent_path(), ec);
    auto written = write_file_atomic(*path_, encode(values_));
    if (!written)
        return written;
    dirty_ = false;
    return {};
}

} // namespace vorna::gui
