#pragma once
// An accounts server for the account tests: the fake accounts server on one local HTTPS fake, a
// fresh data folder and the in-memory secret store.
#include <gtest/gtest.h>

#include "fakes/fake_accounts.h"
#include "fakes/fake_server.h"
#include "net/account.h"
#include "support/temp.h"

namespace vorna::test {

inline const std::string fake_accounts_host = "accounts.example.test";

struct AccountsFake : ::testing::Test {
    TempDir data;
    fakes::FakeServer web{{fake_accounts_host}};
    fakes::ScopedNetEnv net{web};
    fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://" + fake_accounts_host},
                          {"VORNA_DATA_DIR", data.path().string()},
                          {"VORNA_DEBUG_SECRET_STORE", "memory"}}};
    fakes::FakeAccounts accounts{web, fake_accounts_host};

    AccountsFake() {
        forget_account_session_copy();
        store_account_session(std::nullopt);
        accounts.add_user({"anna", "secret123", "anna@example.com", "hi there", std::nullopt, 1700000000});
    }
    ~AccountsFake() override {
        store_account_session(std::nullopt);
        forget_account_session_copy();
    }
    // Signed in as anna with a token the server knows.
    Session sign_in_anna() {
        Session s{accounts.issue_token("anna"), "anna", "anna@example.com"};
        store_account_session(s);
        return s;
    }
};

} // namespace vorna::test
