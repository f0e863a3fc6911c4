// The sign-in key lives only in the secret store: after signing in and running every job and every
// kind of failure, its bytes are in no other file of the data folder, in no output, in no problem
// line or crash report, and a server text that repeats it is shown with it cut out.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/problems.h"
#include "online/accounts/account_fake.h"
#include "online/accounts/account_jobs.h"
#include "online/accounts/accounts.h"
#include "online/accounts/avatar.h"
#include "platform/secret_store.h"
#include "services/crash.h"

using namespace vorna;
using namespace vorna::fakes;

namespace {

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct AccountToken : test::AccountsFake {};

} // namespace

TEST_F(AccountToken, LeaksNowhere) {
    ScopedEnv file_store("VORNA_DEBUG_SECRET_STORE", "file");
    forget_account_session_copy();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();

    auto signed_in = account_calls::sign_in("anna", "secret123");
    ASSERT_TRUE(signed_in) << signed_in.error();
    const std::string token = std::get<account_event::SignedIn>(*signed_in).session.token;
    ASSERT_GE(token.size(), 8u);
    forget_account_session_copy();
    ASSERT_EQ(load_account_session()->token, token); // read back from the store

    // Every job, then every kind of failure, some of them repeating the key back.
    std::vector<std::string> shown;
    auto note = [&](const AccountResult& r) {
        if (!r)
            shown.push_back(r.error());
    };
    note(account_calls::refresh_account());
    note(account_calls::change_email("anna@example.com", "secret123"));
    note(account_calls::change_password("wrong", "whatever1"));
    note(account_calls::save_public_profile("bio", "user:anna"));
    note(account_calls::publish_playlist("Road", {}, 1, 0));
    note(account_calls::update_public_playlist("Ab3dE5gH9k", "Road", {}, 2));
    note(account_calls::unpublish_playlist("Ab3dE5gH9k"));
    note(account_calls::report_playlist("Ab3dE5gH9k"));
    note(account_calls::reset_start("anna"));
    (void)upload_avatar(data.path() / "missing.png");
    accounts.force("GET", "/me", Reply::json(R"({"error":"Your key )" + token + R"( is old."})", 400));
    accounts.force("PUT", "/me/email", Reply::text("<html>" + token + "</html>", 500));
    accounts.force("POST", "/me/password", Reply::json(std::string(8 * 1024 * 1024 + 1, 'x')));
    note(account_calls::refresh_account());
    note(account_calls::change_email("a@b.c", "p"));
    note(account_calls::change_password("a", "bbbbbbbb"));
    accounts.clear_forced();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Your key … is old."), shown.end());
    for (const auto& text : shown) {
        EXPECT_EQ(text.find(token), std::string::npos) << text;
        record_problem(text);
    }

    // A crash in a child process writes its report into the data folder.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)write_crash_report(Failure{"boom", "x.cpp:1", "main"}, data.path() / "crash-reports");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    for (const auto& line : recent_problems())
        EXPECT_EQ(line.find(token), std::string::npos) << line;

    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find(token), std::string::npos);

    const auto secret = secret_file(session_token_secret);
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.path())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string bytes = read_all(entry.path());
        if (entry.path() == secret)
            EXPECT_NE(bytes.find(token), std::string::npos);
        else
            EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, 3u); // account.json, the secret, the crash report at least
    EXPECT_EQ(read_all(data.path() / "account.json").find("token"), std::string::npos);
}
