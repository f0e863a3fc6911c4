#include "gui/kvstore.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "base/fileops.h"
#include "library/notation.h"

namespace vorna::gui {

KvStore::KvStore(std::filesystem::path path) : path_(std::move(path)) {}

std::string KvStore::encode(const std::map<std::string, std::string, std::less<>>& values) {
    NotationWriter w;
    w.ch('{');
    bool first = true;
    for (const auto& [k, v] : values) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(k);
        w.ch(':');
        w.text(v);
    }
    w.ch('}');
    return w.out;
}

Result<std::map<std::string, std::string, std::less<>>> KvStore::decode(std::string_view text) {
    NotationReader r(text);
    std::map<std::string, std::string, std::less<>> out;
    NotationReader::Seq seq;
    if (r.begin_map()) {
        while (r.map_next(seq)) {
            std::string key, value;
            if (!r.read_text(key) || !r.colon() || !r.read_text(value))
                break;
            out[std::move(key)] = std::move(value);
        }
    }
    if (r.ok())
        r.finish();
    if (!r.ok())
        return fail(r.error());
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
