/*
 * Checks the path of an update from GitHub's reply to a started installer. A reply is parsed into
 * a release, an "up to date" or an error, and check_release compares the release with the running
 * version. download_update then fetches the installer and checks its size, digest and Ed25519
 * signature before it reports a saved file through a channel. Keys are made afresh in the tests
 * and given in through DownloadChecks, and a fake server stands in for the network. The last part
 * hands a saved file to start_installer.
 */
#include "services/update.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "base/base64.h"
#include "fakes/fake_releases.h"
#include "fakes/fake_server.h"
#include "support/temp.h"

using namespace vorna;
using vorna::fakes::FakeServer;
using vorna::fakes::Reply;
using vorna::fakes::ScopedNetEnv;
using vorna::test::read_file;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;

namespace {

// An Ed25519 key pair made for the test.
struct KeyPair {
    // Owned by this object: made in the constructor, freed in the destructor and lent to the
    // methods in between.
    EVP_PKEY* key = nullptr;
    KeyPair() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~KeyPair() { EVP_PKEY_free(key); }
    std::array<uint8_t, 32> public_key() const {
        std::array<uint8_t, 32> out{};
        // Goes in as the room in the buffer and comes back as the length written, which is 32 for
        // an Ed25519 public key.
        size_t n = out.size();
        EVP_PKEY_get_raw_public_key(key, out.data(), &n);
        return out;
    }
    std::array<uint8_t, 64> sign(const std::string& data) const {
        std::array<uint8_t, 64> sig{};
        size_t n = sig.size();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // No digest is named, because Ed25519 does its own hashing and OpenSSL wants a null one
        // here.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        // Ed25519 signs in a single call over the whole message; OpenSSL has no piecewise update
        // for it.
        EVP_DigestSign(ctx, sig.data(), &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(ctx);
        return sig;
    }
};

std::string notes_with(const std::array<uint8_t, 64>& sig) {
    // The signature travels as base64 in an HTML comment, which the release page doesn't show to
    // readers.
    return "Fixes.\n<!-- vorna-signature ed25519: " + base64_encode(std::span<const uint8_t>(sig)) + " -->\n";
}

std::string reply_text(const std::string& tag, const std::string& assets, const std::string& body = "") {
    nlohmann::json j;
    j["tag_name"] = tag;
    j["html_url"] = "https://github.com/vorna-player/vorna/releases/tag/" + tag;
    j["body"] = body;
    // The assets must be valid JSON, as parse throws otherwise; broken replies are therefore
    // written by hand in the tests. Going through a tree also escapes the line breaks and quotes
    // in the notes.
    j["assets"] = nlohmann::json::parse(assets);
    return j.dump();
}

// Its name says 9.0.0 whatever tag it is used with, which shows that the version compared is the
// tag's.
const std::string one_asset =
    R"([{"name":"VornaSetup-9.0.0.run","browser_download_url":"https://github.com/x/y/releases/download/v9/VornaSetup-9.0.0.run","size":3}])";

} // namespace

TEST(ReleaseCheck, VersionsReadAsTheirTriples) {
    // Any leading lower-case v's and outer spaces are dropped, as is everything from a "-" or "+".
    // Missing parts count as 0, so "v1.6" is 1.6.0, and a fourth part is ignored. An empty part, a
    // letter, a capital V or a number of 2^64, one more than 64 bits hold, makes the whole text no
    // version.
    const std::vector<std::pair<std::string, std::optional<Version>>> rows = {
        {"1.5.0", Version{1, 5, 0}},
        {"v1.6", Version{1, 6, 0}},
        {"vv2", Version{2, 0, 0}},
        {" 1.6.0-rc.1 ", Version{1, 6, 0}},
        {"1.2.3.4", Version{1, 2, 3}},
        {"1.6.0+build", Version{1, 6, 0}},
        {"1..2", std::nullopt},
        {"1.", std::nullopt},
        {"1.x", std::nullopt},
        {"", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"V1.0", std::nullopt},
    };
    for (const auto& [text, want] : rows)
        EXPECT_EQ(parse_version(text), want) << text;
}

TEST(ReleaseCheck, ReplyChoosesTheInstallerAndReadsItsChecks) {
    KeyPair keys;
    const auto sig = keys.sign("x");
    // Each entry before the chosen one misses by one thing: the ending .exe, no hyphen after the
    // name, lower-case letters, a further ending .sig, and a 7 that is no object. The last entry
    // would qualify too, but comes second.
    const std::string assets =
        R"([{"name":"VornaSetup-9.0.0.exe"},{"name":"VornaSetup.run"},{"name":"vornasetup-9.run"},
            {"name":"VornaSetup-9.0.0.run.sig"},7,
            {"name":"VornaSetup-9.0.0.run","browser_download_url":"https://u/1","size":12,"digest":"sha256:AB"},
            {"name":"VornaSetup-9.0.0b.run","browser_download_url":"https://u/2"}])";
    auto reply = parse_release_reply(reply_text("vv9.0.0", assets, notes_with(sig)));
    ASSERT_TRUE(std::holds_alternative<ReleaseInfo>(reply));
    const auto& info = std::get<ReleaseInfo>(reply);
    // Both v's are gone from the version, while the digest below keeps its capitals as they came.
    EXPECT_EQ(info.version, "9.0.0");
    EXPECT_EQ(info.installer_url, "https://u/1") << "the first qualifying asset";
    EXPECT_EQ(info.size, 12u);
    EXPECT_EQ(info.digest, "sha256:AB");
    ASSERT_TRUE(info.signature);
    EXPECT_EQ(*info.signature, sig);

    // Sizes that are not whole non-negative numbers, and signatures of the wrong length.
    for (const char* size : {"12.5", "-1", "1e3", "\"3\""}) {
        auto r = parse_release_reply(
            reply_text("v9", std::string(R"([{"name":"VornaSetup-9.run","size":)") + size + "}]",
                       "<!-- vorna-signature ed25519: " + base64_encode(std::string(63, 'a'))));
        ASSERT_TRUE(std::holds_alternative<ReleaseInfo>(r)) << size;
        EXPECT_EQ(std::get<ReleaseInfo>(r).size, 0u) << size;
        // The notes hold 63 bytes where a signature has 64, so it is dropped and not padded.
        EXPECT_FALSE(std::get<ReleaseInfo>(r).signature);
    }
    // The marker without "-->" takes the rest of the notes.
    auto open = parse_release_reply(reply_text(
        "v9", one_asset, "<!-- vorna-signature ed25519:" + base64_encode(std::span<const uint8_t>(sig))));
    EXPECT_TRUE(std::get<ReleaseInfo>(open).signature);

    // A release without an installer for this platform is nothing to offer, so the user hears "up
    // to date" and not an error. A reply without assets and one that isn't an object are treated
    // alike.
    EXPECT_TRUE(std::holds_alternative<UpdateUpToDate>(
        parse_release_reply(reply_text("v9", R"([{"name":"VornaSetup-9.exe"}])"))));
    EXPECT_TRUE(std::holds_alternative<UpdateUpToDate>(parse_release_reply(R"({"tag_name":"v9"})")));
    EXPECT_TRUE(std::holds_alternative<UpdateUpToDate>(parse_release_reply("[1,2]")));
    auto bad = parse_release_reply("<html>");
    ASSERT_TRUE(std::holds_alternative<UpdateCheckFailed>(bad));
    EXPECT_EQ(std::get<UpdateCheckFailed>(bad).error, "GitHub's answer didn't make sense");
    // Without a page of its own, the release gets the general release page, so there is still
    // something to open.
    auto no_page = parse_release_reply(R"({"tag_name":"v9","assets":[{"name":"VornaSetup-9.run"}]})");
    EXPECT_EQ(std::get<ReleaseInfo>(no_page).page_url, release_page_url());
}

// Replies of odd shapes read as their JSON tree says: a member named twice counts as its last one,
// values in the wrong place or of the wrong kind count for nothing, and megabytes of nesting or of
// other assets around the installer change nothing.
TEST(ReleaseCheck, OddRepliesReadAsTheirTree) {
    // The one asset that qualifies, reused in the rows so that only its surroundings differ.
    const std::string setup = R"({"name":"VornaSetup-9.run","browser_download_url":"https://u/1","size":5})";
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    std::string many_assets = "[";
    for (int i = 0; i < 20000; ++i)
        many_assets += R"({"name":"other.zip","browser_download_url":"https://u/x"},)";
    many_assets += setup + "]";
    // The defaults describe the usual outcome, so a row names only what differs: the row with the
    // size given twice expects 0 in place of 5.
    struct Row {
        const char* what;
        std::string text;
        std::optional<std::string> url; // none: up to date
        std::string version = "9";
        uint64_t size = 5;
        std::string page = "https://p";
    } rows[] = {
        {"plain", R"({"tag_name":"v9","html_url":"https://p","assets":[)" + setup + "]}", "https://u/1"},
        {"the last list of assets",
         R"({"tag_name":"v9","assets":[)" + setup + R"(],"assets":[{"name":"x.run"}]})", std::nullopt},
        {"a list after a value that is none",
         R"({"tag_name":"v9","html_url":"https://p","assets":7,"assets":[)" + setup + "]}", "https://u/1"},
        {"assets that are no list", R"({"tag_name":"v9","assets":{"a":)" + setup + "}}", std::nullopt},
        {"assets inside another member", R"({"tag_name":"v9","x":{"assets":[)" + setup + "]}}", std::nullopt},
        {"a reply that is a list", "[{\"tag_name\":\"v9\",\"assets\":[" + setup + "]}]", std::nullopt},
        {"a name that is an object", R"({"assets":[{"name":{"name":"VornaSetup-9.run"}}]})", std::nullopt},
        {"a name given twice",
         R"({"tag_name":"v9","html_url":"https://p","assets":[{"name":"a.zip","size":5,)"
         R"("browser_download_url":"https://u/2","name":"VornaSetup-9.run"}]})",
         "https://u/2"},
        {"a link inside a member of the asset",
         R"({"tag_name":"v9","html_url":"https://p","assets":[{"meta":{"browser_download_url":"https://evil"},)"
         R"("name":"VornaSetup-9.run","size":5,"browser_download_url":"https://u/3"}]})",
         "https://u/3"},
        {"a size given twice",
         R"({"tag_name":"v9","html_url":"https://p","assets":[{"size":5,"size":"x",)"
         R"("name":"VornaSetup-9.run","browser_download_url":"https://u/1"}]})",
         "https://u/1", "9", 0},
        {"a tag that ends as no text",
         R"({"tag_name":"v9","tag_name":5,"html_url":"https://p","assets":[)" + setup + "]}", "https://u/1",
         ""},
        {"a page that is no text", R"({"tag_name":"v9","html_url":["https://p"],"assets":[)" + setup + "]}",
         "https://u/1", "9", 5, release_page_url()},
        {"deep nesting around it",
         R"({"junk":)" + deep + R"(,"tag_name":"v9","html_url":"https://p","assets":[)" + deep + "," + setup +
             "]}",
         "https://u/1"},
        {"twenty thousand other assets first",
         R"({"tag_name":"v9","html_url":"https://p","assets":)" + many_assets + "}", "https://u/1"},
    };
    for (const Row& row : rows) {
        // Adds the row's name to any failure inside the loop, so the checks below needn't repeat
        // it.
        SCOPED_TRACE(row.what);
        const ReleaseReply reply = parse_release_reply(row.text);
        if (!row.url) {
            EXPECT_TRUE(std::holds_alternative<UpdateUpToDate>(reply));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ReleaseInfo>(reply));
        const auto& info = std::get<ReleaseInfo>(reply);
        EXPECT_EQ(info.installer_url, *row.url);
        EXPECT_EQ(info.installer_name, "VornaSetup-9.run");
        EXPECT_EQ(info.version, row.version);
        EXPECT_EQ(info.size, row.size);
        EXPECT_EQ(info.page_url, row.page);
    }
    // The signature comes from the last notes.
    KeyPair keys;
    // The signed notes come first and plain "none" second; reading a signature from the first
    // would pair it with notes that the reply has replaced.
    const std::string signed_notes = notes_with(keys.sign("x"));
    auto twice = parse_release_reply(R"({"body":)" + nlohmann::json(signed_notes).dump() +
                                     R"(,"body":"none","assets":[)" + setup + "]}");
    ASSERT_TRUE(std::holds_alternative<ReleaseInfo>(twice));
    EXPECT_FALSE(std::get<ReleaseInfo>(twice).signature);
    // Whatever isn't whole JSON didn't make sense, however far it goes before the fault.
    for (const std::string& bad : {R"({"assets":[)" + setup + "]", R"({"assets":[)" + setup + "]} x",
                                   "{\"junk\":" + deep.substr(0, deep.size() - 1) + "}"}) {
        auto r = parse_release_reply(bad);
        ASSERT_TRUE(std::holds_alternative<UpdateCheckFailed>(r)) << bad.substr(0, 40);
        EXPECT_EQ(std::get<UpdateCheckFailed>(r).error, "GitHub's answer didn't make sense");
    }
}

TEST(ReleaseCheck, ComparesWithTheRunningVersion) {
    TempDir dir;
    test::ScopedEnv env;
    // The running version is 1.5.0, so that tag is not newer and 1.5.1 is. The suffix of
    // 1.6.0-rc.1 is dropped before comparing, which makes it count as 1.6.0. A tag that is no
    // version, such as banana, means up to date and not an error.
    const std::vector<std::pair<std::string, bool>> rows = {
        {"v1.5.0", false}, {"1.5.1", true},      {"v1.6", true},    {"2", true},
        {"1.4.9", false},  {"1.6.0-rc.1", true}, {"banana", false},
    };
    for (const auto& [tag, found] : rows) {
        // The reply comes from a file named by the environment variable, so this test needs no
        // server.
        write_file(dir / "release.json", reply_text(tag, one_asset));
        env.set("VORNA_DEBUG_RELEASE", (dir / "release.json").string());
        const UpdateMessage m = check_release();
        EXPECT_EQ(std::holds_alternative<UpdateFound>(m), found) << tag;
        if (!found)
            EXPECT_TRUE(std::holds_alternative<UpdateUpToDate>(m)) << tag;
    }
}

TEST(ReleaseCheck, AsksGitHubOrTheDebugFile) {
    FakeServer fake({"api.github.com"});
    ScopedNetEnv net(fake);
    test::ScopedEnv env;
    // Unset for this part, since a debug file named in the tester's environment would keep the
    // check off the network.
    env.set("VORNA_DEBUG_RELEASE", std::nullopt);
    const std::string path = "/repos/" + release_repository() + "/releases/latest";

    fake.on("api.github.com", path, Reply::json(reply_text("v2.0.0", one_asset)));
    EXPECT_TRUE(std::holds_alternative<UpdateFound>(check_release()));
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests()[0].header("accept"), "application/vnd.github+json");

    fake.on("api.github.com", path, Reply::json("{}", 500));
    auto failed = check_release();
    ASSERT_TRUE(std::holds_alternative<UpdateCheckFailed>(failed));
    // Any text will do here; what matters is that a status of 500 is a failure, though its body is
    // valid JSON.
    EXPECT_FALSE(std::get<UpdateCheckFailed>(failed).error.empty());

    // One byte over the limit. It is all spaces, so without the limit it would fail as bad JSON
    // with another text; the check below tells the two apart.
    fake.on("api.github.com", path, Reply::json(std::string(release_reply_limit + 1, ' ')));
    auto big = check_release();
    ASSERT_TRUE(std::holds_alternative<UpdateCheckFailed>(big));
    EXPECT_TRUE(std::get<UpdateCheckFailed>(big).error.starts_with("Couldn't read GitHub's answer ("));

    // A missing debug file is the system's own text, and nothing is asked.
    fake.clear_requests();
    env.set("VORNA_DEBUG_RELEASE", "/nonexistent/release.json");
    auto missing = check_release();
    ASSERT_TRUE(std::holds_alternative<UpdateCheckFailed>(missing));
    EXPECT_EQ(std::get<UpdateCheckFailed>(missing).error, "No such file or directory");
    // The debug file replaces the network wholly: a missing one must not fall back to asking
    // GitHub.
    EXPECT_TRUE(fake.requests().empty());
}

TEST(ReleaseCheck, ASecondCheckWhileOneRunsChangesNothing) {
    UpdateSlot slot;
    int started = 0;
    // Claims to have started the job but never runs it, so the slot stays in the middle of a
    // check.
    const UpdateJobLauncher keep = [&](std::string, std::function<void()>) {
        ++started;
        return true;
    };
    start_update_check(slot, {}, keep);
    // The slot is already Checking, so this call must return before it reaches the launcher, and
    // the count stays at 1.
    start_update_check(slot, {}, keep);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(std::holds_alternative<update::Checking>(slot.state));

    UpdateSlot refused;
    // If no job could be started, no message will ever come, so the channel must go and the state
    // must not stay at Checking.
    start_update_check(refused, {}, [](std::string, std::function<void()>) { return false; });
    EXPECT_FALSE(refused.rx);
    EXPECT_TRUE(std::holds_alternative<update::Failed>(refused.state));
}

TEST(InstallerDownload, SavedFileNames) {
    // Characters outside a small ASCII set are dropped, not replaced: " (1)" leaves "1" and so
    // "1.6.01", and "ünï" leaves "n". Without its slashes, the "../../" name would begin with
    // dots, so it becomes the fixed name, as do names with another ending or with nothing before
    // it.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"VornaSetup-1.6.0 (1).run", "VornaSetup-1.6.01.run"},
        {"VornaSetup-1.6.0.run", "VornaSetup-1.6.0.run"},
        {"../../VornaSetup-1.run", "VornaSetup.run"}, // never a hidden file
        {"VornaSetup-1.exe", "VornaSetup.run"},
        {"ünï.run", "n.run"},
        {"", "VornaSetup.run"},
        {".run", "VornaSetup.run"},
    };
    for (const auto& [asset, want] : rows)
        EXPECT_EQ(installer_file_name(asset), want) << asset;
}

namespace {

struct DownloadCase {
    const char* name;
    // Edits the announced release, the bytes served or the checks, after all three have been set
    // up to match.
    std::function<void(ReleaseInfo&, std::string& served, DownloadChecks&)> change;
    std::optional<std::string> error; // the text's start; none for a saved installer
    // How often GitHub's address is asked; 0 means that the download must be refused before any
    // request.
    size_t requests = 1;
};

} // namespace

TEST(InstallerDownload, ChecksEveryByteBeforeSaving) {
    // Two hosts, because a GitHub download answers with a redirect to a second one that holds the
    // bytes.
    FakeServer fake({"github.com", "objects.githubusercontent.com"});
    ScopedNetEnv net(fake);
    KeyPair keys;
    KeyPair other;
    // Over 600 KiB, so byte 100 that some rows change lies in the padding, and the length stays
    // the same when it does.
    const std::string installer = "#!/bin/sh\necho installed\n" + std::string(600 * 1024, 'x');

    // Each check needs a row that passes the ones before it. A changed byte keeps the size right
    // and is caught by the digest; with the digest removed, the signature must catch it. A byte
    // too few or four too many already fail on the announced size. The hex digits match in either
    // case, but the prefix must be exactly "sha256:".
    const std::vector<DownloadCase> rows = {
        {"signed and matching", [](auto&, auto&, auto&) {}, std::nullopt},
        {"no signature", [](ReleaseInfo& r, auto&, auto&) { r.signature.reset(); },
         "This release isn't signed", 0},
        {"outside the prefix",
         [](ReleaseInfo& r, auto&, auto&) {
             r.installer_url = "https://github.com/evil/x/releases/download/a.run";
         },
         "The installer isn't on Vorna's release page", 0},
        {"tampered byte", [](auto&, std::string& s, auto&) { s[100] ^= 1; }, "The download doesn't match"},
        {"tampered, no digest",
         [](ReleaseInfo& r, std::string& s, auto&) {
             r.digest.reset();
             s[100] ^= 1;
         },
         "The installer's signature isn't valid"},
        {"another key", [&](auto&, auto&, DownloadChecks& c) { c.public_key = other.public_key(); },
         "The installer's signature isn't valid"},
        {"truncated", [](auto&, std::string& s, auto&) { s.resize(s.size() - 1); },
         "The download was incomplete"},
        {"longer than announced", [](auto&, std::string& s, auto&) { s += "more"; },
         "The download was incomplete"},
        {"digest in capitals matches",
         [](ReleaseInfo& r, auto&, auto&) {
             r.digest = "sha256:" + [&] {
                 std::string d = r.digest->substr(7);
                 for (char& c : d)
                     c = static_cast<char>(std::toupper(c));
                 return d;
             }();
         },
         std::nullopt},
        {"prefix in capitals never matches",
         [](ReleaseInfo& r, auto&, auto&) { r.digest = "SHA256:" + r.digest->substr(7); },
         "The download doesn't match"},
        {"announced over the ceiling", [](ReleaseInfo& r, auto&, auto&) { r.size = installer_limit + 1; },
         "Download interrupted (the installer is larger than 512 MiB)", 0},
    };
    for (const auto& row : rows) {
        // A fresh folder for each row, so that no file saved by one row can satisfy the next.
        TempDir dir;
        ReleaseInfo release;
        release.version = "9.0.0";
        release.installer_name = "VornaSetup-9.0.0.run";
        release.installer_url =
            "https://github.com/vorna-player/vorna/releases/download/v9/VornaSetup-9.0.0.run";
        // Size, digest and signature all describe the good installer; a row then breaks one side
        // of the match.
        release.size = installer.size();
        release.digest = "sha256:" + fakes::sha256_hex(installer);
        release.signature = keys.sign(installer);
        DownloadChecks checks{"https://github.com/vorna-player/vorna/releases/download/", keys.public_key(),
                              dir / "update"};
        std::string served = installer;
        // Must come after the signing and before the bytes are given to the server, or the release
        // would describe the changed bytes.
        row.change(release, served, checks);
        fake.clear_requests();
        fake.on("github.com", "/vorna-player/vorna/releases/download/v9/VornaSetup-9.0.0.run",
                Reply::text("", 302).header("Location", "https://objects.githubusercontent.com/asset/9"));
        // Takes the bytes as the row left them, while the final comparison uses the untouched
        // installer.
        fake.on("objects.githubusercontent.com", "/asset/9", Reply::bytes(served));
        // An older installer is replaced by the new one, never kept beside it.
        write_file(checks.folder / "VornaSetup-8.0.0.run", "old");
        ::chmod(checks.folder.c_str(), 0700);

        auto [tx, rx] = make_channel<UpdateMessage>();
        auto progress = std::make_shared<std::atomic<float>>(0.0f);
        download_update(release, progress, std::move(tx), {}, checks);
        // Read without waiting: download_update does its work in the calling thread and has sent
        // its message by the time it returns. It is then one of UpdateDownloaded, for failures as
        // well.
        auto message = rx.try_recv();
        ASSERT_TRUE(message) << row.name;
        const auto& done = std::get<UpdateDownloaded>(*message);
        const size_t github_requests =
            fake.requests_to("/vorna-player/vorna/releases/download/v9/VornaSetup-9.0.0.run").size();
        EXPECT_EQ(github_requests, row.requests) << row.name;
        if (row.error) {
            ASSERT_FALSE(done.installer) << row.name;
            EXPECT_TRUE(done.installer.error().starts_with(*row.error))
                << row.name << ": " << done.installer.error();
            // Bytes that failed a check must not be left under the installer's name, where they
            // could be taken for a good one.
            EXPECT_FALSE(fs::exists(checks.folder / "VornaSetup-9.0.0.run")) << row.name;
        } else {
            ASSERT_TRUE(done.installer) << row.name << ": " << done.installer.error();
            EXPECT_EQ(*done.installer, checks.folder / "VornaSetup-9.0.0.run");
            EXPECT_EQ(read_file(*done.installer), installer);
            EXPECT_FLOAT_EQ(progress->load(), 1.0f);
            // Exactly one entry means both that version 8 was removed and that no partial download
            // was left behind.
            size_t entries = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(checks.folder))
                ++entries;
            EXPECT_EQ(entries, 1u) << "only the newest installer stays";
            struct stat st {};
            ASSERT_EQ(::stat(done.installer->c_str(), &st), 0);
            // Only the owner may read, write and run it. start_installer refuses files that others
            // may write or that can't be run, so this mode is part of the agreement between the
            // two.
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
}

TEST(InstallerDownload, ASavedInstallerPassesTheHandOff) {
    FakeServer fake({"github.com"});
    ScopedNetEnv net(fake);
    KeyPair keys;
    TempDir dir;
    const fs::path log = dir / "argv.txt";
    // A script that records its arguments, so the test can see that it really ran and how it was
    // called.
    const std::string installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log.string() + "'\n";
    ReleaseInfo release;
    release.installer_name = "VornaSetup-9.run";
    // Begins with the prefix given in the checks below; any other address would be refused before
    // a request.
    release.installer_url = "https://github.com/o/n/releases/download/v9/VornaSetup-9.run";
    release.digest = "sha256:" + fakes::sha256_hex(installer);
    release.signature = keys.sign(installer);
    fake.on("github.com", "/o/n/releases/download/v9/VornaSetup-9.run", Reply::bytes(installer));
    const DownloadChecks checks{"https://github.com/o/n/releases/download/", keys.public_key(),
                                dir / "update"};
    auto [tx, rx] = make_channel<UpdateMessage>();
    download_update(release, std::make_shared<std::atomic<float>>(0.0f), std::move(tx), {}, checks);
    auto message = rx.try_recv();
    ASSERT_TRUE(message);
    const auto& saved = std::get<UpdateDownloaded>(*message).installer;
    ASSERT_TRUE(saved) << saved.error();
    // Uses the same release and folder as the download, so the digest, the file's mode and the
    // folder's mode must all satisfy the second set of checks without help from the test.
    ASSERT_TRUE(start_installer(*saved, release, checks.folder))
        << "the download's file is started unchanged";
    // The script runs in its own process, so this waits up to 200 × 10 ms for its file to appear.
    for (int i = 0; i < 200 && !fs::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_file(log), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CLOSEAPPLICATIONS\n");
}

TEST(InstallerDownload, ReleasePagesOpenOnlyOverHttps) {
    ReleaseInfo r;
    r.page_url = "https://github.com/o/n/releases/tag/v2";
    EXPECT_EQ(safe_release_page(r), r.page_url);
    // The page address comes from the reply and would be handed on to be opened, so anything but
    // https, even plain http to GitHub, gives way to the general release page.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "http://github.com/x", ""}) {
        r.page_url = bad;
        EXPECT_EQ(safe_release_page(r), release_page_url()) << bad;
    }
    TempDir dir;
    EXPECT_FALSE(installed_copy(std::nullopt));
    // The program's own file doesn't exist here and needn't: what is looked for is an entry
    // "unins000" beside it.
    EXPECT_FALSE(installed_copy(dir / "vorna"));
    fs::create_directory(dir / "unins000");
    EXPECT_FALSE(installed_copy(dir / "vorna")) << "a folder of that name";
    // Frees the name for the link made below, since a link can't be created over an existing
    // folder.
    fs::remove(dir / "unins000");
    write_file(dir / "real-unins", "x");
    fs::create_symlink(dir / "real-unins", dir / "unins000");
    EXPECT_TRUE(installed_copy(dir / "vorna")) << "links followed";
}
