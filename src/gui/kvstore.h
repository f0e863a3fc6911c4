#pragma once
// The toolkit's key-value store app.ron: texts under keys in the record notation, kept in memory and
// written whole (through a temporary file) on flush.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorna::gui {

class KvStore {
public:
    KvStore() = default; // in memory only
    explicit KvStore(std::filesystem::path path);

    // Reads the file; a missing file is an empty store, an unreadable one is an error and leaves it empty.
    Result<void> load();
    std::optional<std::string> get(std::string_view key) const;
    void set(std::string_view key, std::string value);
    void remove(std::string_view key);
    // Writes the file when something changed since the last flush.
    Result<void> flush();
    bool dirty() const { return dirty_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }

    // The file's text for a map of texts, and back.
    static std::string encode(const std::map<std::string, std::string, std::less<>>& values);
    static Result<std::map<std::string, std::string, std::less<>>> decode(std::string_view text);

private:
    std::optional<std::filesystem::path> path_;
    std::map<std::string, std::string, std::less<>> values_;
    bool dirty_ = false;
};

} // namespace vorna::gui
