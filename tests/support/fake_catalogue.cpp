/*
 * Reads canned replies, builds list and song replies as JSON text, and sets up the process-wide
 * catalogue state for one test. The constructor points the accounts setting at the fake host,
 * empties the cache and the fixes, then sets the seams and the start-up answers. The destructor
 * resets seams, cache and fixes, and leaves the two environment variables to the ScopedEnv.
 */
#include "support/fake_catalogue.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"

namespace vorna::test {

// A file that can't be opened gives an empty string, not an error.
std::string deezer_fixture(const std::string& name) {
    std::ifstream in(std::string(VORNA_TEST_DIR) + "/fixtures/deezer/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Items go in as they are, so each must be JSON text already; no items give {"data":[],"total":0}.
std::string list_json(const std::vector<std::string>& items) {
    std::string out = R"({"data":[)";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + fmt::format(R"(],"total":{}}})", items.size());
}

// Title and name aren't escaped, so a quote in either breaks the JSON. The rank falls as the id
// rises: id 3 gets 997.
std::string track_json(int id, const std::string& title, int artist, const std::string& artist_name) {
    return fmt::format(R"({{"id":{},"title":"{}","duration":200,"rank":{},"artist":{{"id":{},"name":"{}"}},)"
                       R"("album":{{"id":302127,"title":"Discovery"}},"type":"track"}})",
                       id, title, 1000 - id, artist, artist_name);
}

void serve_no_fixes(fakes::FakeServer& fake, const std::string& accounts_host) {
    fake.on(accounts_host, "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
    fake.on(accounts_host, "/artist-extra",
            fakes::Reply::json(R"({"hide":[],"add":[],"tracks":[],"albums":[]})"));
}

FakeCatalogue::FakeCatalogue(ScopedEnv& env, fakes::FakeServer& fake, const std::string& accounts_host,
                             std::optional<int64_t> utc_day) {
    env.set("VORNA_DEBUG_ACCOUNTS", "https://" + accounts_host);
    env.set("VORNA_DEBUG_SECRET_STORE", "memory");
    reset_deezer_cache();
    forget_fixes();
    DeezerSeams seams;
    seams.sleep = [](std::chrono::milliseconds) {};
    if (utc_day)
        seams.utc_day = [day = *utc_day] { return day; };
    set_deezer_seams(seams);
    serve_no_fixes(fake, accounts_host);
}

FakeCatalogue::~FakeCatalogue() {
    set_deezer_seams({});
    reset_deezer_cache();
    forget_fixes();
}

} // namespace vorna::test
