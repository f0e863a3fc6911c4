/*
 * Gives a test a folder of its own and environment changes that undo themselves, with binary
 * whole-file reads and writes beside them. Both classes clean up in their destructors, so of two
 * objects in one scope the one declared last is undone first.
 */
#pragma once
// Test helpers: a temporary folder removed afterwards, and scoped environment variables.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace vorna::test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorna-test-XXXXXX").string();
        // mkdtemp writes the unique ending over the X's, so it needs tmpl's own writable buffer.
        char* made = ::mkdtemp(tmpl.data());
        path_ = made ? made : tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // With an error_code a failed removal does not throw out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets (or, with nullopt, unsets) environment variables and restores them afterwards.
class ScopedEnv {
public:
    ScopedEnv& set(const std::string& name, std::optional<std::string> value) {
        const char* old = std::getenv(name.c_str());
        // Copied before the change, since setenv may invalidate the pointer from getenv.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        apply(name, value);
        return *this;
    }
    ~ScopedEnv() {
        // Newest first: a name set from A to B to C goes back to B, then to A.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            apply(it->first, it->second);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace vorna::test
