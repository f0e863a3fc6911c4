#pragma once
// The services an import talks to, faked on one local HTTPS server: the catalogue, the accounts
// server, iTunes, SoundCloud (site and API), Spotify and YouTube's image host. The import's pauses
// are recorded, never slept; canned pages come from tests/fixtures/.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"
#include "online/imports/import.h"
#include "support/temp.h"

namespace vorna::test {

inline std::string import_fixture(const std::string& relative) {
    std::ifstream in(std::string(VORNA_TEST_DIR) + "/fixtures/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline const std::string import_accounts_host = "accounts.example.test";

struct ImportFake : ::testing::Test {
    TempDir data;
    fakes::FakeServer fake{{"api.deezer.com", import_accounts_host, "itunes.apple.com", "soundcloud.com",
                            "api.soundcloud.com", "open.spotify.com", "i.ytimg.com"}};
    fakes::ScopedNetEnv net{fake};
    fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://" + import_accounts_host},
                          {"VORNA_DATA_DIR", data.path().string()},
                          {"VORNA_DEBUG_SECRET_STORE", "memory"}}};
    std::mutex m; // guards pauses
    std::vector<std::chrono::milliseconds> pauses; // the 100 ms progress refreshes left out
    std::atomic<uint64_t> refreshes{0};
    ImportProgress progress;
    std::atomic<bool> cancel{false};

    ImportEnv import_env() {
        ImportEnv e;
        e.sleep = [this](std::chrono::milliseconds d) {
            if (d == std::chrono::milliseconds(100)) {
                ++refreshes;
                std::this_thread::yield();
                return;
            }
            std::lock_guard lock(m);
            pauses.push_back(d);
        };
        e.ticker_sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        return e;
    }
    std::vector<std::chrono::milliseconds> recorded() {
        std::lock_guard lock(m);
        return pauses;
    }

    void SetUp() override {
        reset_deezer_cache();
        forget_fixes();
        DeezerSeams s;
        s.sleep = [](std::chrono::milliseconds) {};
        set_deezer_seams(s);
        fake.on(import_accounts_host, "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
        fake.on("api.deezer.com", "/search/track", fakes::Reply::json(R"({"data":[],"total":0})"));
    }
    void TearDown() override {
        set_deezer_seams({});
        reset_deezer_cache();
        forget_fixes();
    }
    void page(const std::string& host, const std::string& path, const std::string& fixture, int status = 200) {
        fake.on(host, path, fakes::Reply::text(import_fixture(fixture), status));
    }
    std::vector<fakes::RecordedRequest> to_host(const std::string& host) const {
        std::vector<fakes::RecordedRequest> out;
        for (auto& r : fake.requests())
            if (r.host == host)
                out.push_back(r);
        return out;
    }
};

} // namespace vorna::test
