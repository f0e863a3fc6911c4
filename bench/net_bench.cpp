// Throughput of a ranged read through the download agent against the curl program fetching the same
// address from the same local server, plain and over TLS. The counter "ratio" is ours / curl's.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "net/ranged.h"

// Measures two clients in turn on one in-process loopback server. Each benchmark starts its own
// BenchServer on a port the kernel picks, publishes the address and, for TLS, the certificate file
// through environment variables, then in each iteration times one whole transfer by the agent and
// one by a spawned curl. The variables must be set before the first transfer, and curl inherits
// them because environ is handed to posix_spawnp. A negative time marks a failed transfer and ends
// the run. The server's destructor unblocks and joins its threads before the next benchmark
// starts.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t resource_size = 128u * 1024 * 1024;
const char* const bench_host = "media.bench.test";

// A small keep-alive HTTP/1.1 file server with Range support, optionally over TLS.
class BenchServer {
public:
    explicit BenchServer(bool tls) : resource_(resource_size, 'x') {
        std::signal(SIGPIPE, SIG_IGN); // TLS writes to a peer that has gone
        // Writes one byte in each 4096, 32768 writes in total, so the blocks differ from their
        // neighbours. The value wraps as a char, which makes the pattern repeat after 256 blocks,
        // or 1 MiB.
        for (size_t i = 0; i < resource_.size(); i += 4096)
            resource_[i] = static_cast<char>(i / 4096);
        // Must come before the accept thread starts: the workers read ctx_ without a lock to
        // choose between TLS and plain.
        if (tls)
            make_tls();
        listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_fd_, 64);
        socklen_t len = sizeof a;
        // The port was left at zero for bind, so the kernel chose a free one; this reads it back
        // for the clients.
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { accept_loop(); });
    }
    ~BenchServer() {
        // The order matters. The flag stops the loops, shutting the listener down wakes a blocked
        // accept, and once the accept thread is joined nothing adds to workers_ or fds_ any more.
        stop_ = true;
        shutdown(listen_fd_, SHUT_RDWR);
        close(listen_fd_);
        thread_.join();
        {
            std::lock_guard lock(fds_m_);
            for (int fd : fds_)
                shutdown(fd, SHUT_RDWR); // pooled client connections would keep the workers waiting
        }
        for (auto& t : workers_)
            t.join();
        // Freed after the joins, because the workers create their SSL objects from it.
        if (ctx_)
            SSL_CTX_free(ctx_);
        if (!ca_file_.empty())
            std::filesystem::remove(ca_file_);
    }
    int port() const { return port_; }
    const std::string& ca_file() const { return ca_file_; }
    bool tls() const { return ctx_ != nullptr; }

private:
    void make_tls() {
        EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        X509* x = X509_new();
        // The version field counts from zero, so 2 means X.509 v3, which the extensions below
        // require.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
        X509_set_pubkey(x, key);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(bench_host), -1, -1, 0);
        // Issuer and subject are the same name and the key signs itself, so this one certificate
        // is both the server's own and the CA file that clients verify against.
        X509_set_issuer_name(x, name);
        auto ext = [&](int nid, const char* v) {
            X509V3_CTX c;
            X509V3_set_ctx_nodb(&c);
            X509V3_set_ctx(&c, x, x, nullptr, nullptr, 0);
            X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &c, nid, v);
            X509_add_ext(x, e, -1);
            X509_EXTENSION_free(e);
        };
        ext(NID_basic_constraints, "critical,CA:TRUE");
        // "hash" is computed from the certificate's public key, so X509_set_pubkey has to have run
        // already.
        ext(NID_subject_key_identifier, "hash");
        ext(NID_subject_alt_name, "DNS:media.bench.test");
        // Signed last, as the signature covers the names, dates, key and extensions set above.
        X509_sign(x, key, EVP_sha256());
        ca_file_ =
            (std::filesystem::temp_directory_path() / ("vorna-bench-ca-" + std::to_string(getpid()) + ".pem"))
                .string();
        FILE* f = std::fopen(ca_file_.c_str(), "w");
        PEM_write_X509(f, x);
        std::fclose(f);
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, x);
        SSL_CTX_use_PrivateKey(ctx_, key);
        // The context holds its own references to the certificate and key, so the local ones can
        // be released here.
        X509_free(x);
        EVP_PKEY_free(key);
    }

    void accept_loop() {
        while (!stop_) {
            int fd = accept(listen_fd_, nullptr, nullptr);
            if (fd < 0)
                return;
            {
                std::lock_guard lock(fds_m_);
                fds_.push_back(fd);
            }
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        int one = 1;
        // Header and body go out in separate writes; without this, Nagle's algorithm could hold
        // back a small segment and distort the timing.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SSL* ssl = nullptr;
        if (ctx_) {
            ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) <= 0) {
                SSL_free(ssl);
                close(fd);
                return;
            }
        }
        auto rd = [&](char* b, size_t n) -> ssize_t {
            return ssl ? SSL_read(ssl, b, static_cast<int>(n)) : ::read(fd, b, n);
        };
        auto wr = [&](const char* b, size_t n) -> bool {
            while (n > 0) {
                // Capping a TLS write at 1 MiB keeps the cast to int in range; the loop sends the
                // rest.
                ssize_t w = ssl ? SSL_write(ssl, b, static_cast<int>(std::min<size_t>(n, 1 << 20)))
                                : ::send(fd, b, n, MSG_NOSIGNAL);
                if (w <= 0)
                    return false;
                b += w;
                n -= static_cast<size_t>(w);
            }
            return true;
        };
        std::string in;
        char buf[8192];
        while (!stop_) {
            size_t end;
            while ((end = in.find("\r\n\r\n")) == std::string::npos) {
                ssize_t n = rd(buf, sizeof buf);
                if (n <= 0)
                    goto done;
                in.append(buf, static_cast<size_t>(n));
            }
            {
                std::string head = in.substr(0, end);
                // Bytes after the blank line stay in the buffer and begin the next request on the
                // same connection. No request body is read, which suits GET.
                in.erase(0, end + 4);
                // Both bounds are inclusive, as in the Range header, hence size - 1.
                size_t first = 0, last = resource_.size() - 1;
                bool ranged = false;
                auto r = head.find("\r\nRange: bytes=");
                if (r == std::string::npos)
                    r = head.find("\r\nrange: bytes=");
                if (r != std::string::npos) {
                    ranged = true;
                    // 15 is the length of "\r\nRange: bytes=". For "bytes=100-199" this gives
                    // first 100 and last 199, so 100 bytes are sent; for "bytes=0-" no digit
                    // follows the dash and last stays at the end of the resource.
                    first = std::strtoull(head.c_str() + r + 15, nullptr, 10);
                    auto dash = head.find('-', r + 15);
                    if (dash != std::string::npos && std::isdigit(static_cast<unsigned char>(head[dash + 1])))
                        last = std::strtoull(head.c_str() + dash + 1, nullptr, 10);
                }
                std::string reply = ranged ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                                 std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                 std::to_string(resource_.size()) + "\r\n"
                                           : "HTTP/1.1 200 OK\r\n";
                reply += "Content-Type: audio/mp4\r\nContent-Length: " + std::to_string(last - first + 1) +
                         "\r\n\r\n";
                if (!wr(reply.data(), reply.size()) || !wr(resource_.data() + first, last - first + 1))
                    goto done;
            }
        }
    done:
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        close(fd);
    }

    std::string resource_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Needs no lock: the accept thread alone appends, and the destructor walks it after joining
    // that thread.
    std::vector<std::thread> workers_;
    std::mutex fds_m_; // guards fds_
    std::vector<int> fds_;
    SSL_CTX* ctx_ = nullptr;
    std::string ca_file_;
};

std::string url_of(const BenchServer& s) {
    return std::string(s.tls() ? "https" : "http") + "://" + bench_host + "/song.m4a";
}

std::string connect_to(const BenchServer& s) {
    return std::string(bench_host) + (s.tls() ? ":443" : ":80") + ":127.0.0.1:" + std::to_string(s.port());
}

double ours_seconds(const BenchServer& s) {
    auto t0 = Clock::now();
    auto body = vorna::opened_or_fail(vorna::net_get_from(url_of(s), {}, 0, std::nullopt));
    if (!body)
        return -1;
    std::vector<char> buf(256 * 1024);
    size_t total = 0;
    for (;;) {
        auto n = body->body.read(buf);
        if (!n || *n == 0)
            break;
        total += *n;
    }
    // A read error and a normal end both leave the loop above, so the byte count is what tells a
    // complete transfer from a broken one.
    if (total != resource_size)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double curl_seconds(const BenchServer& s) {
    std::vector<std::string> args = {"curl",         "-s",          "-o", "/dev/null",
                                     "--connect-to", connect_to(s), "-r", "0-"};
    if (s.tls()) {
        args.push_back("--cacert");
        args.push_back(s.ca_file());
    }
    args.push_back(url_of(s));
    // These pointers refer to the strings inside args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The time covers starting the curl process as well as the transfer.
    auto t0 = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void ranged_read_vs_curl(benchmark::State& state, bool tls) {
    BenchServer server(tls);
    setenv("VORNA_DEBUG_CONNECT_TO", connect_to(server).c_str(), 1);
    if (tls)
        setenv("VORNA_DEBUG_CA_FILE", server.ca_file().c_str(), 1);
    // Keeps a proxy configured in the environment out of the measurement.
    setenv("NO_PROXY", "*", 1);
    double ours = 0, theirs = 0;
    int rounds = 0;
    for (auto _ : state) {
        double a = ours_seconds(server);
        double b = curl_seconds(server);
        if (a < 0 || b < 0) {
            state.SkipWithError("a transfer failed");
            break;
        }
        ours += a;
        theirs += b;
        ++rounds;
    }
    if (rounds > 0) {
        // MiB over the completed rounds: ten rounds make 1280, so 2 s in total would give 640
        // MiB/s.
        const double mb = static_cast<double>(resource_size) / (1024.0 * 1024.0) * rounds;
        state.counters["vorna_MiBps"] = mb / ours;
        state.counters["curl_MiBps"] = mb / theirs;
        // The sizes cancel out, so 3 s for curl against 2 s for ours gives 1.5; above 1 means ours
        // was faster.
        state.counters["ratio"] = theirs / ours;
    }
}

void BM_RangedReadVsCurlPlain(benchmark::State& state) {
    ranged_read_vs_curl(state, false);
}
void BM_RangedReadVsCurlTls(benchmark::State& state) {
    ranged_read_vs_curl(state, true);
}

// Real time is needed because the work happens in server threads and a child process, which the
// calling thread's CPU time leaves out. The reported time per iteration spans both transfers, so
// compare the counters instead.
BENCHMARK(BM_RangedReadVsCurlPlain)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RangedReadVsCurlTls)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
