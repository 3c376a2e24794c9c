#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int PollMs = 100;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// One accepted connection, plain or TLS.
struct Connection {
    int fd = -1;
    SSL* ssl = nullptr;

    // >0 bytes read, 0 closed or failed, -1 nothing within the poll step.
    int Read(char* buffer, int size) {
        if (!ssl || SSL_pending(ssl) == 0) {
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, PollMs);
            if (r == 0) return -1;
            if (r < 0) return 0;
        }
        if (ssl) {
            int n = SSL_read(ssl, buffer, size);
            if (n > 0) return n;
            return SSL_get_error(ssl, n) == SSL_ERROR_WANT_READ ? -1 : 0;
        }
        ssize_t n = recv(fd, buffer, static_cast<size_t>(size), 0);
        return n > 0 ? static_cast<int>(n) : 0;
    }

    bool Write(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                        : static_cast<int>(send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    void Close(bool reset) {
        if (reset) {
            linger l{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        } else if (ssl) {
            SSL_shutdown(ssl);
        }
        if (ssl) SSL_free(ssl);
        ssl = nullptr;
        close(fd);
        fd = -1;
    }
};

bool ParseHead(const std::string& head, TestHttpRequest& request) {
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t a = first.find(' '), b = first.rfind(' ');
    if (a == std::string::npos || b == a) return false;
    request.method = first.substr(0, a);
    request.target = first.substr(a + 1, b - a - 1);
    request.version = first.substr(b + 1);
    std::string path = request.target;
    if (size_t scheme = path.find("://"); scheme != std::string::npos) {
        size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    request.path = path.substr(0, path.find('?'));
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) continue;
        request.headerLines.push_back(line);
        size_t colon = line.find(':');
        request.headers.emplace_back(Trim(line.substr(0, colon)),
                                     colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1)));
    }
    return true;
}

std::string BuildAnswer(const TestHttpResponse& r, bool headOnly, bool close) {
    std::string text = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : r.headers) {
        text += name + ": " + value + "\r\n";
        if (strcasecmp(name.c_str(), "Content-Length") == 0) hasLength = true;
    }
    if (!hasLength) text += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    if (close) text += "Connection: close\r\n";
    text += "\r\n";
    if (!headOnly) text += r.body;
    return text;
}

} // namespace

std::string TestHttpRequest::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return {};
}

bool TestHttpRequest::hasHeader(const std::string& name) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return true;
    return false;
}

struct TestHttpServer::Impl {
    int listenFd = -1;
    SSL_CTX* ctx = nullptr;
    ~Impl() {
        if (listenFd >= 0) close(listenFd);
        if (ctx) SSL_CTX_free(ctx);
    }
};

TestHttpServer::TestHttpServer(TestHttpServerOptions options) : impl_(std::make_unique<Impl>()) {
    if (!options.certFile.empty() && !options.keyFile.empty()) {
        impl_->ctx = SSL_CTX_new(TLS_server_method());
        if (!impl_->ctx || SSL_CTX_use_certificate_chain_file(impl_->ctx, options.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(impl_->ctx, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("test server: cannot load the certificate '" + options.certFile + "'");
    }
    impl_->listenFd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = Loopback(0);
    if (bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(impl_->listenFd, 64) != 0)
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    deadline_ = std::chrono::steady_clock::now() + options.lifetime;
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    Stop();
}

bool TestHttpServer::tls() const {
    return impl_->ctx != nullptr;
}

std::string TestHttpServer::url(const std::string& path) const {
    return std::string(tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::Handle(const std::string& path, TestHttpHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void TestHttpServer::Answer(const std::string& path, TestHttpResponse response) {
    Handle(path, [response](const TestHttpRequest&) { return response; });
}

std::vector<TestHttpRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t TestHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void TestHttpServer::Stop() {
    stop_.store(true);
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers)
        w.join();
}

void TestHttpServer::AcceptLoop() {
    while (!stop_.load()) {
        if (std::chrono::steady_clock::now() > deadline_) {
            stop_.store(true);
            break;
        }
        pollfd p{impl_->listenFd, POLLIN, 0};
        if (poll(&p, 1, PollMs) <= 0) continue;
        int fd = accept(impl_->listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        int number = ++connections_;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd, number] { Serve(fd, number); });
    }
}

void TestHttpServer::Serve(int fd, int connectionNumber) {
    Connection c;
    c.fd = fd;
    // Bounds a TLS handshake or a record that never completes.
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (impl_->ctx) {
        c.ssl = SSL_new(impl_->ctx);
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) != 1) {
            c.Close(true);
            return;
        }
    }
    auto running = [this] { return !stop_.load() && std::chrono::steady_clock::now() < deadline_; };
    std::string buffer;
    char chunk[16384];
    bool reset = false;
    // Reads until `want` bytes are buffered; false when the client went away or the server stops.
    auto fill = [&](auto ready) {
        while (!ready()) {
            if (!running()) return false;
            int n = c.Read(chunk, sizeof chunk);
            if (n == 0) return false;
            if (n > 0) buffer.append(chunk, static_cast<size_t>(n));
        }
        return true;
    };
    while (running()) {
        if (!fill([&] { return buffer.find("\r\n\r\n") != std::string::npos; })) break;
        size_t headEnd = buffer.find("\r\n\r\n") + 4;
        TestHttpRequest request;
        if (!ParseHead(buffer.substr(0, headEnd), request)) break;
        size_t length = static_cast<size_t>(std::strtoull(request.header("Content-Length").c_str(), nullptr, 10));
        if (!fill([&] { return buffer.size() >= headEnd + length; })) break;
        request.body = buffer.substr(headEnd, length);
        request.raw = buffer.substr(0, headEnd + length);
        request.connection = connectionNumber;
        buffer.erase(0, headEnd + length);

        TestHttpHandler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (auto it = handlers_.find(request.path); it != handlers_.end())
                handler = it->second;
            else if (auto any = handlers_.find("*"); any != handlers_.end())
                handler = any->second;
        }
        TestHttpResponse answer;
        if (handler) {
            answer = handler(request);
        } else {
            answer.status = 404;
            answer.reason = "Not Found";
            answer.body = "no handler for " + request.path;
        }

        auto until = std::chrono::steady_clock::now() + answer.delay;
        while (running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!running()) break;
        if (answer.neverAnswer) {
            while (running() && c.Read(chunk, sizeof chunk) != 0) {
            }
            break;
        }
        bool close =
            answer.close || answer.raw.has_value() || strcasecmp(request.header("Connection").c_str(), "close") == 0 ||
            (request.version == "HTTP/1.0" && strcasecmp(request.header("Connection").c_str(), "keep-alive") != 0);
        std::string bytes = answer.raw ? *answer.raw : BuildAnswer(answer, request.method == "HEAD", close);
        if (!c.Write(bytes)) break;
        if (answer.resetAfter) {
            // Let the bytes reach the client before the reset, so it sees them and then the RST.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reset = true;
            break;
        }
        if (close) break;
    }
    c.Close(reset);
}

std::unique_ptr<TestCertificate> MakeTestCertificate() {
    auto cert = std::make_unique<TestCertificate>();
    cert->certFile = (cert->dir / "test-cert.pem").string();
    cert->keyFile = (cert->dir / "test-key.pem").string();
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                cert->keyFile + "' -out '" + cert->certFile + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make a test certificate with openssl");
    return cert;
}

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        throw std::runtime_error("cannot find a free port on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

bool WaitForLoopbackPort(int port, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback(port);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
