#pragma once
// A fake web server on 127.0.0.1 for tests: HTTPS with a certificate that a test CA signed (or plain
// HTTP), canned replies per host and path, a record of every request, and faults on demand.
//
// Requests keep their real addresses: ScopedNetEnv points the HTTP agents at the fake through
// VORNA_DEBUG_CONNECT_TO and VORNA_DEBUG_CA_FILE, so "https://api.deezer.com/chart" reaches it.
//
//   FakeServer fake({"api.example.com"});
//   ScopedNetEnv env(fake);
//   fake.on("api.example.com", "/x", Reply::json(R"({"a":1})"));
//   ... net calls ...
//   EXPECT_EQ(fake.requests().at(0).header("range"), "bytes=0-");
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorna::fakes {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string host;   // from the Host header, without a port
    std::string path;   // without the query
    std::string target; // path and query as sent
    Headers headers;    // names as sent (order of names, not of arrival)
    Headers params;     // the query, decoded
    std::string body;
    int connection = 0; // the client's port: one value per connection

    // The first header of that name (case-insensitive), or "" when absent.
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
    // A query value, decoded; "" when absent.
    std::string query(std::string_view key) const;
};

// How the end of the body is marked.
enum class Framing { Length, Chunked, Close };

inline constexpr std::chrono::milliseconds forever{24 * 3600 * 1000};

struct Reply {
    int status = 200;
    Headers headers;
    std::string body;
    std::string content_type = "application/octet-stream";
    Framing framing = Framing::Length;
    bool gzip = false;                      // send the body gzip-compressed
    std::optional<uint64_t> content_length; // announce this length instead of the real one
    std::optional<size_t> reset_after;      // drop the connection after this many body bytes
    std::optional<size_t> stall_after;      // after this many body bytes send nothing more
    std::chrono::milliseconds delay{0};     // wait before the status line (`forever` stalls)
    size_t drip = 0;                        // send the body in pieces of this many bytes
    std::chrono::milliseconds drip_gap{0};  // with this pause between pieces

    static Reply text(std::string body, int status = 200);
    static Reply json(std::string body, int status = 200);
    static Reply bytes(std::string body, int status = 200);
    Reply& header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

using Handler = std::function<Reply(const RecordedRequest&)>;

// What a file server that honours "Range" sends for this resource: 200, 206 or 416.
Reply ranged_reply(const RecordedRequest& request, const std::string& resource);

// The PEM file of the test CA, made once per process with a new key.
const std::string& test_ca_file();

class FakeServer {
public:
    enum class Scheme { Https, Http };
    // The certificate names these hosts, "localhost" and 127.0.0.1.
    explicit FakeServer(std::vector<std::string> hosts = {}, Scheme scheme = Scheme::Https);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }
    Scheme scheme() const { return scheme_; }
    // "https://127.0.0.1:{port}" (or http).
    std::string base_url() const;
    // "host:443:127.0.0.1:{port}" for each host (80 for HTTP), comma-separated.
    std::string connect_to() const;
    const std::vector<std::string>& hosts() const { return hosts_; }

    // Replies for requests to path on host; an empty host matches every host. A later call for the
    // same host and path replaces the earlier one. Unknown paths get 404.
    void on(const std::string& host, const std::string& path, Reply reply);
    // Served in order, one per request; the last one repeats.
    void on(const std::string& host, const std::string& path, std::vector<Reply> replies);
    void on(const std::string& host, const std::string& path, Handler handler);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(const std::string& path) const;
    // Distinct connections that carried at least one request.
    size_t connection_count() const;
    void clear_requests();

    // Ends every stall and delay now.
    void release_stalls();

private:
    struct Route {
        std::vector<Reply> replies;
        size_t next = 0;
        Handler handler;
    };
    struct Impl;

    void handle(const RecordedRequest& req, void* res);
    bool wait_or_stop(std::chrono::milliseconds d);
    void shut_connections();

    std::vector<std::string> hosts_;
    Scheme scheme_;
    int port_ = 0;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;

    mutable std::mutex m_; // guards routes_, requests_, stopping_
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<Route>> routes_;
    std::vector<RecordedRequest> requests_;
};

// Sets (or unsets) environment variables for the life of the object, restoring them afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(std::vector<std::pair<std::string, std::optional<std::string>>> values);
    ScopedEnv(const std::string& name, std::optional<std::string> value)
        : ScopedEnv(
              std::vector<std::pair<std::string, std::optional<std::string>>>{{name, std::move(value)}}) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Points both HTTP agents at the given fakes, trusts the test CA and bypasses proxies for loopback.
class ScopedNetEnv {
public:
    explicit ScopedNetEnv(const FakeServer& server) : ScopedNetEnv(std::vector<const FakeServer*>{&server}) {}
    explicit ScopedNetEnv(const std::vector<const FakeServer*>& servers);

private:
    std::unique_ptr<ScopedEnv> env_;
};

} // namespace vorna::fakes
