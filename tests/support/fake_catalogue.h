#pragma once
// The catalogue and the accounts server faked for the App's own page loaders: canned replies from
// tests/fixtures/deezer/, list replies made of items, and the process-wide catalogue state set for
// a test and put back afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp.h"

namespace vorna::fakes {
class FakeServer;
}

namespace vorna::test {

// A file of tests/fixtures/deezer/.
std::string deezer_fixture(const std::string& name);

// {"data":[items...],"total":n}
std::string list_json(const std::vector<std::string>& items);

// A catalogue song as the API lists it, on the album 302127 "Discovery".
std::string track_json(int id, const std::string& title, int artist, const std::string& artist_name);

// The accounts server's answers every start asks for: no fixes, nothing added to artists' pages.
void serve_no_fixes(fakes::FakeServer& fake, const std::string& accounts_host);

// For the test's life: the accounts server at `accounts_host` of the fake (with its start-up
// answers) and a secret store in memory; an empty reply cache, no fixes, no waits between busy
// retries and, when given, a fixed UTC day. The cache, fixes and waits are put back when it ends.
class FakeCatalogue {
public:
    FakeCatalogue(ScopedEnv& env, fakes::FakeServer& fake, const std::string& accounts_host,
                  std::optional<int64_t> utc_day = int64_t{20600});
    ~FakeCatalogue();
    FakeCatalogue(const FakeCatalogue&) = delete;
    FakeCatalogue& operator=(const FakeCatalogue&) = delete;
};

} // namespace vorna::test
