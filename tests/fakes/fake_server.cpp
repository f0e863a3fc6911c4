/*
 * Runs an in-process web server on loopback whose replies, delays and broken connections a test
 * scripts. A catch-all handler turns an incoming request into a RecordedRequest and passes it to
 * handle(), which records it, picks a route and streams the reply piece by piece through
 * send_piece. HTTPS servers get a fresh certificate signed by one CA per process, whose PEM file
 * ScopedNetEnv passes on through the environment. The mutex m_ guards routes, requests and the
 * stop flag; waits sleep on stop_cv_, so that the destructor or release_stalls() can end them
 * early.
 */
#include "fakes/fake_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zlib.h>

namespace vorna::fakes {

namespace {

// Changes ASCII letters only, whatever the locale, which is enough for header names and host
// names.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::string gzip(const std::string& in) {
    z_stream zs{};
    // Window bits 15 plus 16 select a gzip wrapper instead of the zlib one, as "Content-Encoding:
    // gzip" requires.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound() gives the worst-case size, so a single deflate() with Z_FINISH can complete;
    // the string is then cut to the bytes really written.
    std::string out(deflateBound(&zs, in.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// ---- test certificates -------------------------------------------------------------------

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key make_key() {
    Key k(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!k)
        throw std::runtime_error("key generation failed");
    return k;
}

// The issuer goes into the context because the authority key identifier is taken from the issuer's
// certificate. X509_add_ext() stores a copy, so the extension is freed here.
void add_ext(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        throw std::runtime_error("certificate extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Without an issuer this makes a self-signed CA, and issuer_key must then be the private half of
// `key` itself. With one it makes a server certificate for the hosts, localhost and 127.0.0.1.
Cert make_cert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* issuer_key,
               const std::vector<std::string>& hosts) {
    static std::atomic<long> serial{1};
    Cert x(X509_new());
    // The field counts from zero: 2 means X.509 version 3, the version that has extensions.
    X509_set_version(x.get(), 2);
    // The process id in the upper bits keeps serials of parallel test processes apart. With pid
    // 1000 the first one is 1000 * 65536 + 1 = 65536001.
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial++ + (static_cast<long>(getpid()) << 16));
    // Starting an hour in the past tolerates small clock differences; the certificate ends seven
    // days from now.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 7L * 24 * 3600);
    X509_set_pubkey(x.get(), key);
    X509_NAME* name = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : x.get();
    // For a CA the signer is this same certificate, so its subject name must be filled in before
    // it is copied as the issuer name.
    X509_set_issuer_name(x.get(), X509_get_subject_name(signer));
    add_ext(x.get(), signer, NID_subject_key_identifier, "hash");
    if (!issuer) {
        add_ext(x.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_ext(x.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // "keyid:always" fails if the issuer has no subject key identifier, which is why a CA gets
        // that extension too.
        add_ext(x.get(), signer, NID_authority_key_identifier, "keyid:always");
        add_ext(x.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_ext(x.get(), signer, NID_key_usage, "critical,digitalSignature");
        add_ext(x.get(), signer, NID_ext_key_usage, "serverAuth");
        std::string san = "DNS:localhost,IP:127.0.0.1";
        for (const auto& h : hosts)
            san += ",DNS:" + h;
        add_ext(x.get(), signer, NID_subject_alt_name, san);
    }
    // Signing comes last, since the signature covers the names, dates, key and extensions set
    // above.
    if (!X509_sign(x.get(), issuer_key, EVP_sha256()))
        throw std::runtime_error("signing failed");
    return x;
}

struct TestCa {
    Key key;
    Cert cert;
    std::string file;
};

// Made on first use; the static initialisation lets one thread build it while others wait. The
// object is deliberately not deleted, so its path is still valid when the exit handler removes the
// file. The process id in the file name keeps parallel test processes from overwriting each
// other's CA.
TestCa& test_ca() {
    static TestCa* ca = [] {
        auto* c = new TestCa;
        c->key = make_key();
        c->cert = make_cert(c->key.get(), "Vorna test CA", nullptr, c->key.get(), {});
        c->file =
            (std::filesystem::temp_directory_path() / ("vorna-test-ca-" + std::to_string(getpid()) + ".pem"))
                .string();
        FILE* f = std::fopen(c->file.c_str(), "w");
        if (!f)
            throw std::runtime_error("can't write the test CA");
        PEM_write_X509(f, c->cert.get());
        std::fclose(f);
        std::atexit([] { std::remove(test_ca().file.c_str()); });
        return c;
    }();
    return *ca;
}

// The server side of a connection from the client port `peer_port` to our port, or -1.
int connection_fd(int our_port, int peer_port) {
    // Looks through the process's own descriptors, as the server library does not hand out its
    // sockets. Matching the local port picks the server's end even when the client lives in the
    // same process. Descriptors that are not sockets fail getsockname(), and the listening socket
    // fails getpeername(), so both are passed over. A negative peer_port accepts the first
    // connection found.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) != our_port)
            continue;
        // getsockname() has overwritten len with the length it stored, so it is set again.
        len = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
            continue;
        if (peer_port < 0 || ntohs(peer.sin_port) == peer_port)
            return fd;
    }
    return -1;
}

// Uses the same matching as connection_fd() but collects every connection; the listening socket
// has no peer and stays out.
std::vector<int> all_connection_fds(int our_port) {
    std::vector<int> fds;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != our_port)
            continue;
        len = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0)
            fds.push_back(fd);
    }
    return fds;
}

// Drops a connection at once (no TLS close, no more bytes) without closing the descriptor under the
// server's feet. The client still gets what was sent before: a TCP reset would throw that away.
void drop_connection(int our_port, int peer_port) {
    int fd = connection_fd(our_port, peer_port);
    if (fd < 0)
        return;
    // dup2() swaps /dev/null in under the same number, which releases the socket but keeps the
    // number taken. The server's own later close then hits /dev/null, not some descriptor that
    // another thread has opened meanwhile.
    int nul = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nul >= 0) {
        ::dup2(nul, fd);
        ::close(nul);
    }
}

} // namespace

const std::string& test_ca_file() {
    return test_ca().file;
}

// ---- requests and replies ------------------------------------------------------------------

std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name))
            return v;
    return {};
}

// Tells an absent header from one sent with an empty value, which header() returns alike.
bool RecordedRequest::has_header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name))
            return true;
    return false;
}

// Unlike header names, keys are compared with case, and the first match wins.
std::string RecordedRequest::query(std::string_view key) const {
    for (const auto& [k, v] : params)
        if (k == key)
            return v;
    return {};
}

Reply Reply::text(std::string body, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = "text/plain; charset=utf-8";
    return r;
}

Reply Reply::json(std::string body, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = "application/json";
    return r;
}

Reply Reply::bytes(std::string body, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// For a 10-byte resource, "bytes=2-5" gives 206 with 4 bytes and "bytes 2-5/10"; "bytes=8-" gives
// the last two bytes, and "bytes=0-99" is cut to 0-9. Without a "bytes=" range the whole resource
// goes out with 200.
Reply ranged_reply(const RecordedRequest& request, const std::string& resource) {
    const uint64_t size = resource.size();
    std::string range = request.header("range");
    if (range.rfind("bytes=", 0) != 0)
        return Reply::bytes(resource);
    std::string spec = range.substr(6);
    auto dash = spec.find('-');
    if (dash == std::string::npos)
        return Reply::bytes(resource);
    uint64_t first = std::stoull(spec.substr(0, dash));
    uint64_t last = dash + 1 < spec.size() ? std::stoull(spec.substr(dash + 1)) : size - 1;
    // This also catches an empty resource, where size - 1 has wrapped around: any first position
    // is then past the end, so the wrapped value is not used.
    if (first >= size) {
        Reply r = Reply::bytes("", 416);
        r.header("Content-Range", "bytes */" + std::to_string(size));
        return r;
    }
    last = std::min(last, size - 1);
    Reply r = Reply::bytes(resource.substr(first, last - first + 1), 206);
    r.header("Content-Range",
             "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    r.header("Accept-Ranges", "bytes");
    return r;
}

// ---- the server ----------------------------------------------------------------------------

struct FakeServer::Impl {
    // Holds a plain or a TLS server through the common base class, and keeps the library's types
    // out of the header.
    std::unique_ptr<httplib::Server> server;
};

FakeServer::FakeServer(std::vector<std::string> hosts, Scheme scheme)
    : hosts_(std::move(hosts)), scheme_(scheme), impl_(std::make_unique<Impl>()) {
    if (scheme_ == Scheme::Https) {
        TestCa& ca = test_ca();
        // The key and certificate may go at the end of this block, because the TLS context takes
        // its own references to them.
        Key key = make_key();
        Cert cert = make_cert(key.get(), hosts_.empty() ? "localhost" : hosts_.front(), ca.cert.get(),
                              ca.key.get(), hosts_);
        impl_->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    auto& srv = *impl_->server;
    if (!srv.is_valid())
        throw std::runtime_error("the fake server could not start");
    // A low limit would make the server close connections by itself and so change what
    // connection_count() reports.
    srv.set_keep_alive_max_count(10000);
    // Headers and body go out in separate writes: without this, each reply's body waits for the
    // client's delayed acknowledgement (about 40 ms a request).
    srv.set_tcp_nodelay(true);
    srv.set_keep_alive_timeout(30);
    srv.set_payload_max_length(64 * 1024 * 1024);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        // Ranges are the routes' business: keep the server library from answering them itself.
        const_cast<httplib::Request&>(req).ranges.clear();
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        // A proxy is sent the whole address.
        for (const char* scheme : {"http://", "https://"})
            if (r.path.rfind(scheme, 0) == 0) {
                auto slash = r.path.find('/', std::strlen(scheme));
                r.path = slash == std::string::npos ? "/" : r.path.substr(slash);
            }
        r.target = req.target;
        r.body = req.body;
        r.connection = req.remote_port;
        for (const auto& [k, v] : req.headers) {
            // The library adds these entries itself; the client did not send them.
            if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
                continue;
            r.headers.emplace_back(k, v);
        }
        for (const auto& [k, v] : req.params)
            r.params.emplace_back(k, v);
        std::string host = req.get_header_value("Host");
        // "[::1]:8080" becomes "::1" and "API.example.com:443" becomes "api.example.com". Routes
        // are looked up by this form, so on() needs host names in lower case and without a port.
        if (!host.empty() && host.front() == '[') {
            host = host.substr(1, host.find(']') - 1);
        } else if (auto colon = host.find(':'); colon != std::string::npos) {
            host.resize(colon);
        }
        for (auto& c : host)
            c = lower(c);
        r.host = host;
        handle(r, &res);
    };
    // The method plays no part in choosing a route; a handler that cares can look at the recorded
    // method.
    srv.Get(".*", handler);
    srv.Post(".*", handler);
    srv.Put(".*", handler);
    srv.Patch(".*", handler);
    srv.Delete(".*", handler);
    srv.Options(".*", handler);
    // The port is bound before the thread starts, so port_ is set before a handler can read it.
    port_ = srv.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("the fake server could not bind");
    thread_ = std::thread([this] { impl_->server->listen_after_bind(); });
    // stop() has no effect on a server that is not running yet, so a quick destruction would
    // otherwise leave join() waiting.
    while (!impl_->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters. The flag wakes handlers held in a delay or stall, stop() ends accepting, and
// shutting the connections wakes workers that wait on idle keep-alive connections. Only then can
// join() return promptly, and it must come before the members that handlers use are destroyed.
FakeServer::~FakeServer() {
    {
        std::lock_guard lock(m_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    impl_->server->stop();
    shut_connections();
    thread_.join();
}

void FakeServer::shut_connections() {
    // shutdown() wakes blocked reads but leaves the descriptors open, as the server's threads
    // still own and close them.
    for (int fd : all_connection_fds(port_))
        ::shutdown(fd, SHUT_RDWR);
}

std::string FakeServer::base_url() const {
    return std::string(scheme_ == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string FakeServer::connect_to() const {
    std::string out;
    const char* default_port = scheme_ == Scheme::Https ? "443" : "80";
    for (const auto& h : hosts_) {
        if (!out.empty())
            out += ",";
        out += h + ":" + default_port + ":127.0.0.1:" + std::to_string(port_);
    }
    return out;
}

void FakeServer::on(const std::string& host, const std::string& path, Reply reply) {
    on(host, path, std::vector<Reply>{std::move(reply)});
}

// A fresh Route starts again at its first reply. A request already being served keeps the replaced
// one alive through its shared_ptr.
void FakeServer::on(const std::string& host, const std::string& path, std::vector<Reply> replies) {
    auto route = std::make_shared<Route>();
    route->replies = std::move(replies);
    std::lock_guard lock(m_);
    routes_[{host, path}] = route;
}

void FakeServer::on(const std::string& host, const std::string& path, Handler handler) {
    auto route = std::make_shared<Route>();
    route->handler = std::move(handler);
    std::lock_guard lock(m_);
    routes_[{host, path}] = route;
}

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(m_);
    return requests_;
}

std::vector<RecordedRequest> FakeServer::requests_to(const std::string& path) const {
    std::lock_guard lock(m_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path)
            out.push_back(r);
    return out;
}

// Counts distinct client ports among the recorded requests, so clear_requests() starts this count
// afresh as well.
size_t FakeServer::connection_count() const {
    std::lock_guard lock(m_);
    std::vector<int> seen;
    for (const auto& r : requests_)
        if (std::find(seen.begin(), seen.end(), r.connection) == seen.end())
            seen.push_back(r.connection);
    return seen.size();
}

void FakeServer::clear_requests() {
    std::lock_guard lock(m_);
    requests_.clear();
}

// The flag stays set: later delays and stalls on this server end at once too.
void FakeServer::release_stalls() {
    {
        std::lock_guard lock(m_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
}

// True when the full time passed, false when the wait was cut short. The caller must not hold m_;
// it is released during the wait, so other requests go on.
bool FakeServer::wait_or_stop(std::chrono::milliseconds d) {
    std::unique_lock lock(m_);
    return !stop_cv_.wait_for(lock, d, [&] { return stopping_; });
}

void FakeServer::handle(const RecordedRequest& req, void* res_ptr) {
    auto& res = *static_cast<httplib::Response*>(res_ptr);
    std::shared_ptr<Route> route;
    {
        std::lock_guard lock(m_);
        // Recorded before the lookup, so requests that end in 404 are listed too, and a client
        // that has its reply can count on finding its request.
        requests_.push_back(req);
        auto it = routes_.find({req.host, req.path});
        // A route for the exact host wins over one registered for every host.
        if (it == routes_.end())
            it = routes_.find({"", req.path});
        if (it != routes_.end())
            route = it->second;
    }
    Reply reply;
    if (!route) {
        reply = Reply::text("no route for " + req.host + req.path, 404);
    } else if (route->handler) {
        // Runs on a server thread without m_ held, so the handler may call on() or requests(), but
        // must guard state it shares with the test.
        reply = route->handler(req);
    } else {
        std::lock_guard lock(m_);
        // With two replies, requests one, two and three get indexes 0, 1 and 1. The check for an
        // empty list comes first because size() - 1 would wrap around.
        reply = route->replies.empty() ? Reply::text("", 404)
                                       : route->replies[std::min(route->next, route->replies.size() - 1)];
        ++route->next;
    }

    // A delay that is cut short answers 503 in place of the scripted reply.
    if (reply.delay.count() > 0 && !wait_or_stop(reply.delay)) {
        res.status = 503;
        return;
    }
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers)
        res.set_header(k, v);
    // The body is sent after this function has returned, so the callbacks below share ownership of
    // it.
    auto body = std::make_shared<std::string>(reply.gzip ? gzip(reply.body) : reply.body);
    if (reply.gzip)
        res.set_header("Content-Encoding", "gzip");

    const bool faults = reply.reset_after || reply.stall_after || reply.drip > 0 || reply.content_length;
    // An empty body without faults needs no callback. With a fault it does: a false length or a
    // stall has to play out while sending.
    if (reply.framing == Framing::Length && body->empty() && !faults) {
        res.set_header("Content-Length", "0");
        return;
    }
    const int our_port = port_;
    const int peer = req.connection;
    // Sends the next piece from `offset`; false ends the connection.
    auto send_piece = [this, body, reply, our_port, peer](size_t offset, size_t room,
                                                          httplib::DataSink& sink) -> int {
        // The result is 1 after a piece, 0 when the body is used up and -1 to end the connection.
        // The fault checks come before the end-of-body check, so a chunked reply whose reset_after
        // equals the body size is dropped instead of being finished properly.
        if (reply.reset_after && offset >= *reply.reset_after) {
            drop_connection(our_port, peer);
            return -1;
        }
        if (reply.stall_after && offset >= *reply.stall_after) {
            wait_or_stop(forever);
            return -1;
        }
        if (offset >= body->size())
            return 0; // all sent
        size_t n = std::min(room, body->size() - offset);
        // Pieces stop exactly at the fault's offset. With reset_after 100, drip 64 and a longer
        // body, the pieces are 64 and 36 bytes, and the call at offset 100 drops the connection.
        if (reply.reset_after)
            n = std::min(n, *reply.reset_after - offset);
        if (reply.stall_after)
            n = std::min(n, *reply.stall_after - offset);
        if (reply.drip > 0) {
            n = std::min(n, reply.drip);
            // There is no pause before the first piece, and a pause that is cut short ends the
            // connection.
            if (offset > 0 && reply.drip_gap.count() > 0 && !wait_or_stop(reply.drip_gap))
                return -1;
        }
        n = std::min<size_t>(n, 64 * 1024);
        if (!sink.write(body->data() + offset, n))
            return -1;
        return 1;
    };
    if (reply.framing == Framing::Length) {
        // If 100 bytes are announced for a body of 40, the callback returns false at offset 40 and
        // the client sees a truncated transfer. A smaller announced length limits `room`, so the
        // rest of the body is not sent.
        size_t length = reply.content_length ? static_cast<size_t>(*reply.content_length) : body->size();
        res.set_content_provider(length, reply.content_type,
                                 [send_piece](size_t offset, size_t room, httplib::DataSink& sink) {
                                     // 0 here means the announced length is more than there is.
                                     return send_piece(offset, room, sink) > 0;
                                 });
    } else {
        auto provider = [send_piece](size_t offset, httplib::DataSink& sink) {
            // No length is known to the library here, so there is no limit on room; done() marks
            // the end, after which the callback still reports success.
            int r = send_piece(offset, SIZE_MAX, sink);
            if (r == 0)
                sink.done();
            return r >= 0;
        };
        if (reply.framing == Framing::Chunked)
            res.set_chunked_content_provider(reply.content_type, provider);
        else
            res.set_content_provider(reply.content_type, provider);
    }
}

// ---- environment ---------------------------------------------------------------------------

ScopedEnv::ScopedEnv(std::vector<std::pair<std::string, std::optional<std::string>>> values) {
    for (auto& [name, value] : values) {
        // The old value is copied before the change, since setenv() may invalidate the pointer
        // from getenv().
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    // Undone in reverse so that a name listed twice gets its first value back: for an unset A
    // given 1 and then 2, this restores 1 and then unsets A.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

// Joins the host mappings of the servers into one list; a server without hosts adds nothing. The
// environment belongs to the whole process, so overlapping objects must be destroyed in reverse
// order of creation.
ScopedNetEnv::ScopedNetEnv(const std::vector<const FakeServer*>& servers) {
    std::string connect;
    for (const auto* s : servers) {
        auto c = s->connect_to();
        if (c.empty())
            continue;
        if (!connect.empty())
            connect += ",";
        connect += c;
    }
    // Proxy variables are handled in both spellings, because HTTP clients differ in which one they
    // read.
    env_ = std::make_unique<ScopedEnv>(std::vector<std::pair<std::string, std::optional<std::string>>>{
        {"VORNA_DEBUG_CONNECT_TO", connect},
        {"VORNA_DEBUG_CA_FILE", test_ca_file()},
        {"NO_PROXY", "127.0.0.1,localhost"},
        {"no_proxy", "127.0.0.1,localhost"},
        {"http_proxy", std::nullopt},
        {"HTTP_PROXY", std::nullopt},
        {"https_proxy", std::nullopt},
        {"HTTPS_PROXY", std::nullopt},
        {"all_proxy", std::nullopt},
        {"ALL_PROXY", std::nullopt},
    });
}

} // namespace vorna::fakes
