#pragma once
// The two process-wide HTTP agents (API calls and downloads), their friendly failure texts and the
// one-call fetch helpers. Every request of the program goes out through one of the agents.
//
// Each request is one curl easy handle driven by its own multi handle on the calling thread, so a
// reply body is a pull stream: nothing is read from the socket until the owner of the `Response`
// asks for bytes, from whichever thread holds it. Connections, DNS answers and TLS sessions live in
// the agent's curl share handle, so they are reused across requests and threads.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "base/result.h"

namespace vorna {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A failed request or body read, as the HTTP client saw it.
struct NetError {
    enum class Kind { Status, Io, Timeout, Resolve, Connect, Other };
    Kind kind = Kind::Other;
    int status = 0;     // the reply's status, for Kind::Status
    std::string detail; // the client's own description
};

template <typename T> using NetResult = tl::expected<T, NetError>;

// A sentence for the user (English in every language).
std::string net_error_text(const NetError& error);

// Escapes every byte but ASCII letters, digits and "-._~" as %XX (upper-case hex).
std::string url_encode(std::string_view text);

// Zero means no limit of that kind.
struct AgentLimits {
    std::chrono::milliseconds whole{0};   // connect, send, headers and the whole body
    std::chrono::milliseconds connect{0}; // opening the connection (TCP and TLS)
    std::chrono::milliseconds headers{0}; // from sending the request to the end of the reply headers
};

struct AgentConfig {
    std::string user_agent;
    AgentLimits limits;
    bool gzip = false; // ask for and decode compressed replies
    long max_redirects = 10;
};

// The program's User-Agent: "Vorna/1.5.0 (project link)".
extern const char* const program_user_agent;
extern const char* const browser_user_agent;
AgentConfig set_user_agent(AgentConfig config);

struct Request {
    std::string method = "GET"; // GET, POST, PUT, DELETE, ...
    std::string url;
    HeaderList headers;                    // replace the agent's own header of the same name
    std::optional<std::string> body;       // sent as is; the caller sets Content-Type
    std::vector<std::string> drop_headers; // the client's own headers of these names are not sent
    bool fail_on_status = true;            // a reply status 400..599 is a failure of the request
    // Redirects are followed only to https addresses; with false a redirect comes back as the reply,
    // for requests whose body or headers must reach no other address (passwords, tokens).
    bool follow_redirects = true;
};

// False when a header name is not an HTTP token or a name or value holds CR, LF or NUL.
bool header_is_safe(std::string_view name, std::string_view value);

struct Transfer;

// An open reply: status and headers have arrived; the body is read on demand.
class Response {
public:
    Response();
    explicit Response(std::unique_ptr<Transfer> transfer);
    Response(Response&&) noexcept;
    Response& operator=(Response&&) noexcept;
    ~Response();

    int status() const;
    const HeaderList& headers() const; // names lower-cased, values trimmed, in reply order
    std::optional<std::string> header(std::string_view name) const; // first of that name

    // Reads up to into.size() bytes; 0 means the body ended. Blocks until at least one byte has
    // arrived or, with max_wait, until that much time has passed without one (a Timeout failure).
    NetResult<size_t> read(std::span<char> into,
                           std::optional<std::chrono::milliseconds> max_wait = std::nullopt);
    // The whole rest of the body; more than limit bytes is a failure, never a cut-off text.
    NetResult<std::string> read_all(size_t limit);

    explicit operator bool() const { return transfer_ != nullptr; }

private:
    std::unique_ptr<Transfer> transfer_;
};

struct AgentCore;

class Agent {
public:
    explicit Agent(AgentConfig config);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Blocks until the reply's headers have arrived or the request failed.
    NetResult<Response> send(const Request& request);

    // Tests shorten the limits so that time-outs take milliseconds.
    void set_limits(AgentLimits limits);
    AgentLimits limits() const;

private:
    std::shared_ptr<AgentCore> core_;
};

// Developer switch VORNA_DEBUG_NET_LIMIT_MS: a whole number of milliseconds that caps every limit
// the agents have, so that tests of whole programs see time-outs quickly. Applied when an agent is
// built; anything but a positive number leaves the limits as they are.
AgentLimits capped_limits(AgentLimits limits, const std::optional<std::string>& cap_ms);

// API calls and pages: 20 s for the whole call, gzip.
Agent& api_agent();
// Downloads of any length: 15 s to connect, 30 s from the request to the end of the headers.
Agent& download_agent();

// The proxy the agents use for a URL, from ALL_PROXY, HTTPS_PROXY and HTTP_PROXY in upper or lower
// case (lower case first); empty for none. no_proxy gets NO_PROXY/no_proxy, handed to the client.
struct ProxyChoice {
    std::string proxy;
    std::string no_proxy;
};
ProxyChoice proxy_from_env(std::string_view url,
                           const std::function<std::optional<std::string>(const char*)>& getenv);

// The body as text, at most 20 MiB of valid UTF-8, through api_agent as a desktop browser.
Result<std::string> net_get_page(const std::string& url);
// The body as text (at most 10 MiB) through download_agent; text/* bodies have invalid UTF-8
// replaced, others fail on it.
Result<std::string> net_get_bytes(const std::string& url);
using DownloadProgress = std::function<void(uint64_t received, std::optional<uint64_t> announced)>;
// The whole body of any size through download_agent; progress after every piece.
Result<std::vector<uint8_t>> net_download(const std::string& url, const DownloadProgress& progress);

// "Download interrupted ({})"
std::string download_interrupted_text(const NetError& error);

// A header value that is visible ASCII and tabs only, as an unsigned decimal number ("+" allowed
// when allow_plus); white space at both ends is trimmed.
std::optional<uint64_t> parse_header_number(std::string_view value, bool allow_plus);
bool is_visible_ascii(std::string_view value);

} // namespace vorna
