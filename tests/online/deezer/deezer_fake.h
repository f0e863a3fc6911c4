#pragma once
// A fake Deezer API and accounts server for the client's tests: api.deezer.com and the accounts host
// point at one local HTTPS fake, the retry waits are recorded instead of slept, the cache's clock is
// a hand-moved one, and the reply and fixes caches start empty.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"
#include "support/temp.h"

namespace vorna::test {

inline const std::string deezer_host = "api.deezer.com";
inline const std::string accounts_host = "accounts.example.test";

struct DeezerFake : ::testing::Test {
    TempDir data;
    fakes::FakeServer fake{{deezer_host, accounts_host}};
    fakes::ScopedNetEnv net{fake};
    fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://" + accounts_host},
                          {"VORNA_DATA_DIR", data.path().string()},
                          {"VORNA_DEBUG_SECRET_STORE", "memory"}}};
    std::mutex m; // guards waits and now
    std::vector<std::chrono::milliseconds> waits;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    int64_t day = 20600; // 2026-05-27

    void SetUp() override {
        reset_deezer_cache();
        forget_fixes();
        DeezerSeams s;
        s.now = [this] {
            std::lock_guard lock(m);
            return now;
        };
        s.sleep = [this](std::chrono::milliseconds w) {
            std::lock_guard lock(m);
            waits.push_back(w);
        };
        s.utc_day = [this] { return day; };
        set_deezer_seams(s);
        fake.on(accounts_host, "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
        fake.on(accounts_host, "/artist-extra",
                fakes::Reply::json(R"({"hide":[],"add":[],"tracks":[],"albums":[]})"));
    }
    void TearDown() override {
        set_deezer_seams({});
        reset_deezer_cache();
        forget_fixes();
    }
    void advance(std::chrono::seconds s) {
        std::lock_guard lock(m);
        now += s;
    }
    void on(const std::string& path, std::string body) {
        fake.on(deezer_host, path, fakes::Reply::json(std::move(body)));
    }
    std::vector<fakes::RecordedRequest> deezer_requests() const {
        std::vector<fakes::RecordedRequest> out;
        for (auto& r : fake.requests())
            if (r.host == deezer_host)
                out.push_back(r);
        return out;
    }
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (auto& r : deezer_requests())
            out.push_back(r.target);
        return out;
    }
};

} // namespace vorna::test
