/*
 * Sends HTTP requests through libcurl and offers whole-reply fetches built on top. Agent::send
 * sets up a Transfer with its own easy and multi handle and drives it until the reply's headers
 * are in; the Response then owns the Transfer, and each read drives it further for body bytes.
 * Callbacks run inside perform, on the thread that sends or reads. Transfers of one agent share
 * connections, DNS entries and TLS sessions through its AgentCore, which they keep alive. Failures
 * travel as NetError until the fetches at the end turn them into text for the user.
 */
#include "net/net.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/unicode.h"

namespace vorna {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char* const program_user_agent = "Vorna/" VORNA_VERSION " (https://github.com/vorna-player/vorna)";
const char* const browser_user_agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                                       "like Gecko) Chrome/131.0 Safari/537.36 Vorna";

namespace {

constexpr size_t page_limit = size_t{20} * 1024 * 1024;
constexpr size_t text_limit = size_t{10} * 1024 * 1024;
constexpr size_t download_piece = size_t{256} * 1024;
constexpr uint64_t reserve_cap = 256ull * 1024 * 1024;
// How long one wait inside the client may last before the loop looks at its own deadlines again.
constexpr int poll_slice_ms = 1000;

// libcurl's global set-up has to come before its other calls. call_once also makes a second thread
// wait until the first has finished it.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// Only A to Z change, whatever the locale; header names and URL schemes are compared this way.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Copied at once, because a later change to the environment may invalidate the pointer getenv
// returns.
std::optional<std::string> real_getenv(const char* name) {
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

// Sorts libcurl's many codes into the few kinds net_error_text tells apart. The detail is the
// transfer's own message if libcurl wrote one, else the general text for the code.
NetError error_from_code(CURLcode code, const char* errbuf) {
    NetError e;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        e.kind = NetError::Kind::Resolve;
        break;
    case CURLE_COULDNT_CONNECT:
        e.kind = NetError::Kind::Connect;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        e.kind = NetError::Kind::Timeout;
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR: // the handshake broke off; certificate problems have codes of their own
        e.kind = NetError::Kind::Io;
        break;
    default:
        e.kind = NetError::Kind::Other;
        break;
    }
    e.detail = (errbuf && errbuf[0]) ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    return e;
}

bool is_tchar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating null of its list, so a null character has to be excluded
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

} // namespace

// A CR or LF in a value would end the header line and let the rest pass as further headers, and a
// null would cut the line short when it goes to libcurl as a C string. An empty value is allowed.
bool header_is_safe(std::string_view name, std::string_view value) {
    if (name.empty())
        return false;
    for (char c : name)
        if (!is_tchar(c))
            return false;
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

bool is_visible_ascii(std::string_view value) {
    for (char c : value) {
        // char may be signed; without the cast, bytes from 0x80 up could be negative.
        auto u = static_cast<unsigned char>(c);
        if (!(u == '\t' || (u >= 0x20 && u < 0x7F)))
            return false;
    }
    return true;
}

// Strict decimal reading of a header value. " 42 " gives 42; "+42" gives 42 only with allow_plus;
// "", "-1", "4 2" and anything too large for 64 bits give none.
std::optional<uint64_t> parse_header_number(std::string_view value, bool allow_plus) {
    if (!is_visible_ascii(value))
        return std::nullopt;
    auto s = trim(value);
    if (allow_plus && !s.empty() && s.front() == '+')
        s.remove_prefix(1);
    // The largest 64-bit value, 18446744073709551615, has 20 digits. Leading zeros count towards
    // the length too.
    if (s.empty() || s.size() > 20)
        return std::nullopt;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        uint64_t d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. With n at
        // 1844674407370955161 a final digit 5 still fits, while 6 lowers the bound to
        // 1844674407370955160 and is refused.
        if (n > (UINT64_MAX - d) / 10)
            return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// Resolve, connect and broken-off transfers share one message, as the user's remedy is the same.
// Only the Other kind shows the technical detail.
std::string net_error_text(const NetError& error) {
    switch (error.kind) {
    case NetError::Kind::Status:
        if (error.status == 429)
            return "The server is rate-limiting us. Wait a few seconds and try again.";
        return fmt::format("The server returned an error (HTTP {}).", error.status);
    case NetError::Kind::Io:
    case NetError::Kind::Resolve:
    case NetError::Kind::Connect:
        return "Couldn't connect. Check your internet connection.";
    case NetError::Kind::Timeout:
        return "The request timed out. Check your internet connection.";
    case NetError::Kind::Other:
        break;
    }
    return fmt::format("Network error: {}", error.detail);
}

std::string download_interrupted_text(const NetError& error) {
    return fmt::format("Download interrupted ({})", error.detail);
}

// Works byte by byte, so a UTF-8 character becomes one escape per byte: "a é" gives "a%20%C3%A9".
// "/" and "&" are escaped too, so this suits a single path segment or query value, not a whole
// address.
std::string url_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            // High four bits first, then the low four: 0x2F becomes "2F".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

AgentConfig set_user_agent(AgentConfig config) {
    config.user_agent = program_user_agent;
    return config;
}

// The environment look-up is a parameter, so the choice can be made from any set of variables. The
// variable for the URL's scheme wins over all_proxy: for an https address with both https_proxy
// and all_proxy set, https_proxy is taken.
ProxyChoice proxy_from_env(std::string_view url,
                           const std::function<std::optional<std::string>(const char*)>& getenv) {
    // Gives the first name whose value isn't blank, trimmed; a variable holding only spaces counts
    // as unset and the next name is tried.
    auto first = [&](std::initializer_list<const char*> names) -> std::string {
        for (const char* n : names) {
            auto v = getenv(n);
            if (v && !trim(*v).empty())
                return std::string(trim(*v));
        }
        return {};
    };
    ProxyChoice choice;
    std::string scheme;
    auto colon = url.find("://");
    if (colon != std::string_view::npos)
        for (char c : url.substr(0, colon))
            scheme += ascii_lower(c);
    if (scheme == "https")
        choice.proxy = first({"https_proxy", "HTTPS_PROXY"});
    else if (scheme == "http")
        choice.proxy = first({"http_proxy", "HTTP_PROXY"});
    if (choice.proxy.empty())
        choice.proxy = first({"all_proxy", "ALL_PROXY"});
    choice.no_proxy = first({"no_proxy", "NO_PROXY"});
    return choice;
}

// ---------------------------------------------------------------------------------------------
// Agents and transfers

struct AgentCore {
    AgentConfig config;          // fixed after construction, but for the limits
    mutable std::mutex limits_m; // guards config.limits
    CURLSH* share = nullptr;
    // One mutex for each kind of shared data, so a thread using the DNS cache doesn't hold up one
    // using the connections.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    // libcurl keeps this object's address for the lock callbacks, so it must not move; Agent
    // creates it in place through make_shared. The callbacks are set before the kinds of data to
    // share.
    explicit AgentCore(AgentConfig c) : config(std::move(c)) {
        global_init();
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &AgentCore::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &AgentCore::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    // A share handle can't be freed while an easy handle still uses it. Each Transfer holds a
    // shared_ptr to this core, so this runs after the last of them is gone, even if the Agent went
    // earlier.
    ~AgentCore() { curl_share_cleanup(share); }

    AgentLimits limits() const {
        std::lock_guard lock(limits_m);
        return config.limits;
    }

    // The access kind is ignored: shared and exclusive requests both take the mutex exclusively.
    // The remainder keeps the index inside the array.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<AgentCore*>(user)->locks[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<AgentCore*>(user)->locks[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].unlock();
    }
};

// The state of one request from send to the last read. libcurl holds its address as callback data
// and the address of errbuf, so it can't be copied or moved; it lives on the heap and only the
// owning pointer changes hands.
struct Transfer {
    std::shared_ptr<AgentCore> agent; // keeps the share handle alive while this transfer uses it
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* header_list = nullptr;
    curl_slist* connect_to = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};

    std::string pending; // body bytes received but not yet read
    size_t pending_pos = 0;

    int status = 0;
    HeaderList reply_headers;
    bool headers_done = false;
    bool follows = true;        // the client follows redirects for this request
    bool ended_at_head = false; // a reply without a body, ended here after its headers
    bool finished = false;
    CURLcode result = CURLE_OK;
    std::optional<NetError> own_error; // a failure decided here rather than by the client

    Clock::time_point started;
    milliseconds header_limit{0};
    std::optional<Clock::time_point> header_deadline;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // The easy handle leaves the multi handle before either is freed. The lists go last because
    // libcurl doesn't copy them and may use them as long as the easy handle exists. The agent
    // member is released after this body, so the share outlives the easy handle.
    ~Transfer() {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(header_list);
        curl_slist_free_all(connect_to);
    }

    // pending_pos never passes the end of pending, so the difference can't wrap.
    size_t available() const { return pending.size() - pending_pos; }

    // libcurl calls this once for each header line, including the status line and the empty line
    // that ends a block. Returning the full length means carry on; any other count aborts the
    // transfer.
    static size_t on_header(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t len = size * n;
        std::string_view line(data, len);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        // A status line begins a new reply, as after an interim 1xx or a followed redirect, so the
        // headers of the reply before it are dropped.
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
            t->reply_headers.clear();
            t->headers_done = false;
            auto sp = line.find(' ');
            // Reads at most three digits after the first space: "HTTP/1.1 204 No Content" goes 2,
            // 20, 204. Without a space the status stays 0.
            t->status = 0;
            if (sp != std::string_view::npos)
                for (size_t i = sp + 1; i < line.size() && i < sp + 4 && line[i] >= '0' && line[i] <= '9';
                     ++i)
                    t->status = t->status * 10 + (line[i] - '0');
            return len;
        }
        if (line.empty()) {
            if (t->headers_done)
                return len; // end of trailers
            // An interim reply such as 100 isn't the answer; the real status line is still to
            // come.
            if (t->status >= 100 && t->status < 200)
                return len;
            // Mirrors what libcurl is about to do: a redirect status without a Location header
            // isn't followed, so it counts as the final reply and its headers end here.
            bool redirect = t->follows &&
                            (t->status == 301 || t->status == 302 || t->status == 303 || t->status == 307 ||
                             t->status == 308) &&
                            t->find_header("location").has_value();
            if (redirect) {
                // The client follows it at once: the next request gets its own header limit.
                if (t->header_limit.count() > 0)
                    t->header_deadline = Clock::now() + t->header_limit;
                return len;
            }
            t->headers_done = true;
            // A 204 or 304 has no body, but a server may send bytes after it all the same; the
            // connection would hand them to the next request as its reply. Ending the transfer
            // here makes the client close that connection instead of keeping it.
            if (t->status == 204 || t->status == 304) {
                // Returning 0 makes libcurl finish with CURLE_WRITE_ERROR; this flag lets perform
                // tell that deliberate stop from a real failure.
                t->ended_at_head = true;
                return 0;
            }
            return len;
        }
        if (t->headers_done)
            return len; // trailers are not reply headers
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return len;
        std::string name;
        for (char c : line.substr(0, colon))
            name += ascii_lower(c);
        // Repeated headers are all kept, in order of arrival; find_header gives the first.
        t->reply_headers.emplace_back(std::move(name), std::string(trim(line.substr(colon + 1))));
        return len;
    }

    // Appends to pending, which Response::read empties from the front. The whole piece is accepted
    // each time, so the transfer is never paused from here.
    static size_t on_body(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        if (t->pending_pos == t->pending.size()) {
            t->pending.clear();
            t->pending_pos = 0;
        } else if (t->pending_pos > (1 << 20)) {
            // Drops the part already read once it exceeds 1 MiB. Doing so at every call would move
            // the unread tail each time; never doing it would let the buffer grow with the whole
            // body.
            t->pending.erase(0, t->pending_pos);
            t->pending_pos = 0;
        }
        t->pending.append(data, size * n);
        // Body bytes mean the headers are over, so send stops waiting for them.
        t->headers_done = true;
        return size * n;
    }

    std::optional<std::string> find_header(std::string_view name) const {
        for (const auto& [k, v] : reply_headers)
            if (iequals(k, name))
                return v;
        return std::nullopt;
    }

    // Ends the transfer from this side. result only has to differ from CURLE_OK here, since
    // failure prefers own_error. Taking the easy handle out of the multi handle stops its work.
    void fail_own(NetError e) {
        own_error = std::move(e);
        finished = true;
        result = CURLE_OPERATION_TIMEDOUT;
        curl_multi_remove_handle(multi, easy);
    }

    // One round of the client's work, without waiting.
    void perform() {
        if (finished)
            return;
        int running = 0;
        // The header and body callbacks run inside this call, on the calling thread, which is why
        // the fields they change need no lock.
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                finished = true;
                // Only the write error caused by on_header's own stop is turned into success;
                // another error on a 204 or 304 is kept.
                result = ended_at_head && msg->data.result == CURLE_WRITE_ERROR ? CURLE_OK : msg->data.result;
            }
        }
        if (finished || headers_done || header_limit.count() == 0)
            return;
        // The header limit starts when the request is about to be sent, not at the connection
        // attempt. The time is in microseconds from the start and stays 0 until that point: with
        // 200000 and a limit of 30000 ms, the deadline falls 30.2 s after started.
        if (!header_deadline) {
            curl_off_t pre = 0;
            if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pre) == CURLE_OK && pre > 0)
                header_deadline = started + std::chrono::microseconds(pre) + header_limit;
        }
        if (header_deadline && Clock::now() >= *header_deadline)
            fail_own(NetError{NetError::Kind::Timeout, 0,
                              fmt::format("no reply headers within {} ms", header_limit.count())});
    }

    // Waits for socket activity, at most until `until` and the header deadline.
    void wait(std::optional<Clock::time_point> until) {
        if (finished)
            return;
        auto now = Clock::now();
        long ms = poll_slice_ms;
        auto clamp = [&](Clock::time_point t) {
            // The cast cuts off fractions, so 0.4 ms left would become 0 and the loop would spin;
            // one more millisecond makes the wait end just after the deadline.
            auto left = std::chrono::duration_cast<milliseconds>(t - now).count() + 1;
            // A deadline already past gives 0, a poll that returns at once, rather than a negative
            // time. Clamping to several deadlines leaves the nearest.
            ms = std::min(ms, std::max(0L, static_cast<long>(left)));
        };
        if (until)
            clamp(*until);
        if (!headers_done && header_deadline)
            clamp(*header_deadline);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(ms), nullptr);
    }

    NetError failure() const {
        if (own_error)
            return *own_error;
        return error_from_code(result, errbuf);
    }
};

// Defined here, where Transfer is a complete type, as the unique_ptr needs in order to destroy it.
Response::Response() = default;
Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

int Response::status() const {
    return transfer_ ? transfer_->status : 0;
}

const HeaderList& Response::headers() const {
    static const HeaderList none;
    return transfer_ ? transfer_->reply_headers : none;
}

std::optional<std::string> Response::header(std::string_view name) const {
    if (!transfer_)
        return std::nullopt;
    return transfer_->find_header(name);
}

// Returns as soon as some bytes are there, not when the span is full. 0 means the end of the body,
// so the span must not be empty, or a live transfer would look ended. An empty Response reads as
// ended.
NetResult<size_t> Response::read(std::span<char> into, std::optional<milliseconds> max_wait) {
    if (!transfer_)
        return 0;
    Transfer& t = *transfer_;
    std::optional<Clock::time_point> until;
    if (max_wait)
        until = Clock::now() + *max_wait;
    while (t.available() == 0 && !t.finished) {
        t.perform();
        if (t.available() > 0 || t.finished)
            break;
        // Running out of max_wait doesn't end the transfer: nothing is marked finished, so a later
        // read can go on from the same place.
        if (until && Clock::now() >= *until)
            return tl::unexpected(
                NetError{NetError::Kind::Timeout, 0, fmt::format("no data for {} ms", max_wait->count())});
        t.wait(until);
    }
    // Reached with nothing buffered only when the transfer is over. Bytes that arrived before a
    // failure are handed out first, and the error comes with the read after them.
    if (t.available() == 0) {
        if (t.result != CURLE_OK || t.own_error)
            return tl::unexpected(t.failure());
        return 0;
    }
    size_t n = std::min(into.size(), t.available());
    std::memcpy(into.data(), t.pending.data() + t.pending_pos, n);
    t.pending_pos += n;
    return n;
}

NetResult<std::string> Response::read_all(size_t limit) {
    std::string out;
    std::array<char, size_t{64} * 1024> buf;
    for (;;) {
        auto n = read(buf);
        if (!n)
            return tl::unexpected(n.error());
        if (*n == 0)
            return out;
        // Checked before appending, so the text never exceeds the limit. A body of exactly the
        // limit is accepted; one byte more fails the whole read, and the part read so far is
        // discarded.
        if (out.size() + *n > limit)
            return tl::unexpected(
                NetError{NetError::Kind::Other, 0, fmt::format("the reply is longer than {} bytes", limit)});
        out.append(buf.data(), *n);
    }
}

Agent::Agent(AgentConfig config) : core_(std::make_shared<AgentCore>(std::move(config))) {}
Agent::~Agent() = default;

// Affects requests sent from now on; send copies the limits at its start, so running transfers
// keep theirs.
void Agent::set_limits(AgentLimits limits) {
    std::lock_guard lock(core_->limits_m);
    core_->config.limits = limits;
}

AgentLimits Agent::limits() const {
    return core_->limits();
}

// Blocks until the final reply's headers are in or the transfer fails, then leaves the body to the
// returned Response. The early returns free everything set up so far through the Transfer's
// destructor.
NetResult<Response> Agent::send(const Request& request) {
    for (const auto& [name, value] : request.headers)
        if (!header_is_safe(name, value))
            return tl::unexpected(NetError{NetError::Kind::Other, 0,
                                           "refused to send a request header with forbidden characters"});

    auto t = std::make_unique<Transfer>();
    t->agent = core_;
    t->easy = curl_easy_init();
    t->multi = curl_multi_init();
    if (!t->easy || !t->multi)
        return tl::unexpected(NetError{NetError::Kind::Other, 0, "couldn't start the HTTP client"});
    CURL* e = t->easy;
    // The limits are copied under their lock because set_limits may change them meanwhile. The
    // rest of the config doesn't change after construction, so it's read through a plain
    // reference.
    const AgentLimits limits = core_->limits();
    const AgentConfig& cfg = core_->config;

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leads from https to plain http, nor from http onwards in the clear.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // HTTP/1.1 only: each transfer runs on its own multi handle, and HTTP/2 streams of one
    // connection cannot be spread over several of them.
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // on_header needs the same answer as libcurl here: if they differed, it would take a followed
    // redirect for the final reply, or wait past one that isn't followed.
    t->follows = request.follow_redirects;
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, cfg.max_redirects);
    curl_easy_setopt(e, CURLOPT_USERAGENT, cfg.user_agent.c_str());
    curl_easy_setopt(e, CURLOPT_SHARE, core_->share);
    // Keeps libcurl from using signals for its timeouts, which doesn't work in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // Keeps the headers of a proxy's answer to CONNECT away from on_header, which would take its
    // 200 for the server's reply.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // libcurl decodes the body before on_body sees it, so a limit given to read_all counts
    // unpacked bytes.
    if (cfg.gzip)
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // A limit of zero sets no option and leaves libcurl's default. This one runs on while the body
    // is read, so a slow reader can use it up after send has returned.
    if (limits.whole.count() > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole.count()));
    if (limits.connect.count() > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    t->header_limit = limits.headers;

    auto proxy = proxy_from_env(request.url, real_getenv);
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.proxy.c_str()); // "" also stops the client's own look-up
    if (!proxy.no_proxy.empty())
        curl_easy_setopt(e, CURLOPT_NOPROXY, proxy.no_proxy.c_str());

    // Developer switches: point real host names at local servers and trust a test CA.
    if (auto to = real_getenv("VORNA_DEBUG_CONNECT_TO"); to && !to->empty()) {
        std::string_view rest = *to;
        while (!rest.empty()) {
            auto comma = rest.find(',');
            auto item = trim(rest.substr(0, comma));
            if (!item.empty())
                t->connect_to = curl_slist_append(t->connect_to, std::string(item).c_str());
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
        curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connect_to);
    }
    if (auto ca = real_getenv("VORNA_DEBUG_CA_FILE"); ca && !ca->empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, ca->c_str());

    // A name with nothing after the colon removes that header. Without Expect, libcurl doesn't
    // hold a larger body back to wait for a 100 reply.
    t->header_list = curl_slist_append(t->header_list, "Expect:");
    for (const auto& [name, value] : request.headers) {
        // "Name;" sends an empty value; "Name:" would only remove the client's own header.
        std::string line = name;
        line += value.empty() ? ";" : ": ";
        line += value;
        // The list keeps its own copy of the text, so line may end with each round.
        t->header_list = curl_slist_append(t->header_list, line.c_str());
    }
    // These use the same removing form. A name that isn't a valid header name is passed over,
    // without failing the request.
    for (const auto& name : request.drop_headers)
        if (header_is_safe(name, {}))
            t->header_list = curl_slist_append(t->header_list, (name + ":").c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list);

    const std::string& m = request.method;
    if (m == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (m == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        // Nothing of a body sent after the headers may stay on a connection for the next request.
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    } else {
        // This changes only the method word. The body options below make a request a POST, so POST
        // needs no word of its own, while PUT or DELETE replaces it.
        if (m != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
        // POST and PUT without a body still send one of length zero; other methods, such as
        // DELETE, carry a body only if given one.
        if (request.body || m == "POST" || m == "PUT") {
            const std::string& b = request.body ? *request.body : std::string();
            // The size has to be set before the copying option, which otherwise measures the text
            // up to its first null byte. libcurl's copy lets the request end before the transfer
            // does.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(b.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, b.c_str());
        }
    }

    curl_multi_setopt(t->multi, CURLMOPT_MAXCONNECTS, 64L);
    // The base to which perform adds libcurl's pre-transfer time for the header deadline.
    t->started = Clock::now();
    curl_multi_add_handle(t->multi, e);

    while (!t->headers_done && !t->finished) {
        t->perform();
        if (t->headers_done || t->finished)
            break;
        t->wait(std::nullopt);
    }
    // A failure after the headers belongs to the body: the reader meets it after the bytes before it.
    if (t->finished && !t->headers_done && (t->result != CURLE_OK || t->own_error))
        return tl::unexpected(t->failure());
    // The transfer succeeded without on_header or on_body marking the headers as done, so the
    // status comes from libcurl instead.
    if (t->finished && !t->headers_done) {
        long code = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
        t->status = static_cast<int>(code);
        t->headers_done = true;
    }
    // Only 400 to 599 count as failures; a redirect that wasn't followed is returned as a normal
    // reply. The body of a failed reply is dropped with the transfer, so a caller who wants its
    // text turns fail_on_status off.
    if (request.fail_on_status && t->status >= 400 && t->status <= 599)
        return tl::unexpected(NetError{NetError::Kind::Status, t->status, fmt::format("HTTP {}", t->status)});
    return Response(std::move(t));
}

// The cap can only shorten limits. With "5000", a whole limit of 20000 ms becomes 5000, one of
// 3000 stays, and a zero limit stays zero, meaning none. Text that isn't a number, 0, or more than
// a day (86400000 ms) leaves the limits as they were.
AgentLimits capped_limits(AgentLimits limits, const std::optional<std::string>& cap_ms) {
    if (!cap_ms)
        return limits;
    auto cap = parse_header_number(*cap_ms, false);
    if (!cap || *cap == 0 || *cap > 24ull * 3600 * 1000)
        return limits;
    for (milliseconds* l : {&limits.whole, &limits.connect, &limits.headers})
        if (l->count() > 0)
            *l = std::min(*l, milliseconds(static_cast<long>(*cap)));
    return limits;
}

Agent& api_agent() {
    // Built at the first call, once even if several threads arrive together, and never deleted, so
    // threads still running at program exit can go on using it.
    static Agent* agent = [] {
        AgentConfig c;
        c.limits.whole = milliseconds(20000);
        c.limits = capped_limits(c.limits, real_getenv("VORNA_DEBUG_NET_LIMIT_MS"));
        c.gzip = true;
        return new Agent(set_user_agent(c));
    }();
    return *agent;
}

Agent& download_agent() {
    static Agent* agent = [] {
        AgentConfig c;
        // There is no limit on the whole transfer, so a large file on a slow line isn't cut off;
        // only connecting and waiting for the headers are limited.
        c.limits.connect = milliseconds(15000);
        c.limits.headers = milliseconds(30000);
        c.limits = capped_limits(c.limits, real_getenv("VORNA_DEBUG_NET_LIMIT_MS"));
        return new Agent(set_user_agent(c));
    }();
    return *agent;
}

// ---------------------------------------------------------------------------------------------
// One-call fetches

Result<std::string> net_get_page(const std::string& url) {
    Request r;
    r.url = url;
    // A User-Agent given as a header replaces the agent's own for this request.
    r.headers = {{"User-Agent", browser_user_agent}, {"Accept-Language", "en-US,en;q=0.9"}};
    auto reply = api_agent().send(r);
    if (!reply)
        return fail(net_error_text(reply.error()));
    auto body = reply->read_all(page_limit);
    if (!body)
        return fail(download_interrupted_text(body.error()));
    if (!is_valid_utf8(*body))
        return fail(
            download_interrupted_text(NetError{NetError::Kind::Other, 0, "the reply isn't valid UTF-8"}));
    return std::move(*body);
}

Result<std::string> net_get_bytes(const std::string& url) {
    Request r;
    r.url = url;
    auto reply = download_agent().send(r);
    if (!reply)
        return fail(net_error_text(reply.error()));
    auto body = reply->read_all(text_limit);
    if (!body)
        return fail(download_interrupted_text(body.error()));
    // Replies declared as text/ are converted to valid UTF-8, whatever charset they name; any
    // other type, or none, must already be valid and is refused if not. The size check comes
    // before the cut to five characters, so a shorter type is simply not text.
    auto type = reply->header("content-type").value_or("");
    bool is_text = type.size() >= 5 && iequals(std::string_view(type).substr(0, 5), "text/");
    if (is_text)
        return to_valid_utf8(*body);
    if (!is_valid_utf8(*body))
        return fail(
            download_interrupted_text(NetError{NetError::Kind::Other, 0, "the reply isn't valid UTF-8"}));
    return std::move(*body);
}

Result<std::vector<uint8_t>> net_download(const std::string& url, const DownloadProgress& progress) {
    Request r;
    r.url = url;
    auto reply = download_agent().send(r);
    if (!reply)
        return fail(net_error_text(reply.error()));
    // Stays empty when the header is absent or isn't a plain number; the download then goes on and
    // progress is told of no total.
    std::optional<uint64_t> announced;
    if (auto cl = reply->header("content-length"))
        announced = parse_header_number(*cl, false);
    std::vector<uint8_t> out;
    // A server may announce any length: reserve it only up to a sane size, then grow as bytes come.
    if (announced)
        out.reserve(static_cast<size_t>(std::min<uint64_t>(*announced, reserve_cap)));
    std::vector<char> piece(download_piece, 0);
    for (;;) {
        auto n = reply->read(piece);
        if (!n)
            return fail(download_interrupted_text(n.error()));
        if (*n == 0)
            break;
        // Only the first *n bytes are new; the rest of piece is left from earlier rounds. progress
        // then gets the running total on this thread, so a slow callback delays the next read.
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(*n));
        if (progress)
            progress(out.size(), announced);
    }
    return out;
}

} // namespace vorna
