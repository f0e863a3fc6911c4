#pragma once
// The fake yt-dlp and Deno (tests/fakes/fake_ytdlp.py) set up in a tools folder, with their
// scenario file and the log of every run they made.
//
//   test::TempDir tmp;
//   fakes::FakeTools tools(tmp.path() / "tools");
//   tools.scenario(R"({"default": {"json": {"url": "https://a/b", "ext": "m4a"}}})");
//   ... run yt-dlp through tool_paths() ...
//   EXPECT_EQ(tools.starts().size(), 1u);
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp.h"

namespace vorna::fakes {

inline std::filesystem::path fake_ytdlp_script() {
    return std::filesystem::path(VORNA_TEST_DIR) / "fakes" / "fake_ytdlp.py";
}

class FakeTools {
public:
    // Puts the fake yt-dlp (and, unless told not to, a fake deno) into `dir` and points
    // VORNA_TOOLS_DIR and VORNA_FAKE_YTDLP there.
    explicit FakeTools(std::filesystem::path dir, bool with_ytdlp = true, bool with_deno = true)
        : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        if (with_ytdlp)
            install_ytdlp(dir_ / "ytdlp");
        if (with_deno)
            install_program(dir_ / "deno");
        env_.set("VORNA_TOOLS_DIR", dir_.string());
        env_.set("VORNA_FAKE_YTDLP", scenario_path().string());
        scenario("{}");
    }

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path log_path() const { return dir_.parent_path() / (dir_.filename().string() + "-log.jsonl"); }
    std::filesystem::path scenario_path() const {
        return dir_.parent_path() / (dir_.filename().string() + "-scenario.json");
    }

    // Writes the scenario; "log" is filled in unless given.
    void scenario(const std::string& json_text) {
        nlohmann::json s = nlohmann::json::parse(json_text);
        if (!s.contains("log"))
            s["log"] = log_path().string();
        test::write_file(scenario_path(), s.dump());
    }

    static void install_program(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(fake_ytdlp_script(), path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
    }
    static void install_ytdlp(const std::filesystem::path& folder) {
#if defined(__aarch64__)
        install_program(folder / "yt-dlp_linux_aarch64");
#else
        install_program(folder / "yt-dlp_linux");
#endif
    }

    // Every record of the log, in order.
    std::vector<nlohmann::json> log() const {
        std::vector<nlohmann::json> out;
        std::string text = test::read_file(log_path());
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            if (end > at)
                out.push_back(nlohmann::json::parse(text.substr(at, end - at), nullptr, false));
            at = end + 1;
        }
        return out;
    }
    // The starts, each with "stdin" once the run has read its input (batch runs).
    std::vector<nlohmann::json> starts() const {
        std::vector<nlohmann::json> out = events("start");
        for (auto& in : events("stdin"))
            for (auto& s : out)
                if (s["pid"] == in["pid"])
                    s["stdin"] = in["lines"];
        return out;
    }
    std::vector<nlohmann::json> events(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (auto& r : log())
            if (r.is_object() && r.value("event", "") == kind)
                out.push_back(r);
        return out;
    }
    // The argument lists of the yt-dlp starts (deno's left out).
    std::vector<std::vector<std::string>> argvs() const {
        std::vector<std::vector<std::string>> out;
        for (auto& r : starts())
            if (!r.contains("tool"))
                out.push_back(r["argv"].get<std::vector<std::string>>());
        return out;
    }
    void clear_log() { std::filesystem::remove(log_path()); }

    // A clock for ProcessSeams::now that stands still until the log holds an `event` record (say
    // "hang": the run has done what it was asked and waits to be cut), then goes at the steady
    // clock's pace. Limits shortened to milliseconds then count from that event, not from the spawn:
    // a busy machine may take longer than such a limit to start Python. After `give_up` it goes
    // anyway, so a run that never gets there fails its test instead of hanging it. Not to outlive
    // these tools.
    std::function<std::chrono::steady_clock::time_point()>
    clock_held_until(std::string event, std::chrono::seconds give_up = std::chrono::seconds(120)) const {
        using Clock = std::chrono::steady_clock;
        struct Held {
            std::mutex m; // guards since
            std::optional<Clock::time_point> since;
        };
        auto held = std::make_shared<Held>();
        const Clock::time_point base = Clock::now();
        return [this, held, base, event = std::move(event), give_up] {
            std::lock_guard lock(held->m);
            const auto now = Clock::now();
            if (!held->since && (now - base >= give_up || !events(event).empty()))
                held->since = now;
            return held->since ? base + (now - *held->since) : base;
        };
    }

private:
    std::filesystem::path dir_;
    test::ScopedEnv env_;
};

// Whether a process of that id still exists (a zombie counts as gone).
inline bool process_alive(int pid) {
    std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return false;
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

} // namespace vorna::fakes
