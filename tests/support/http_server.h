#pragma once

// A loopback HTTP(S) server for tests.
//
//   TestHttpServer server;                       // binds 127.0.0.1 on a free port, serves on its own thread
//   server.Handle("/page", [](const TestHttpRequest& r) {
//       TestHttpResponse a;
//       a.headers = {{"Content-Type", "text/html"}, {"Set-Cookie", "sid=1"}};
//       a.body = "<html>" + r.header("Cookie") + "</html>";
//       return a;
//   });
//   session.HTTPMethod("GET", server.url("/page"));
//   server.requests()                            // everything that arrived, in order
//
// Handlers are chosen by the path without the query ("/a/b" for "/a/b?x=1"); the handler registered for "*"
// takes every path without its own, and a path without any handler gets 404. A handler runs on a
// connection thread and may be called for several connections at once. Request bodies are read by their
// Content-Length (chunked uploads are not supported).
// Besides ordinary answers (Content-Length is added), an answer can be raw bytes sent as they are
// (malformed answers, missing lengths), be delayed, never come, or end with a connection reset (RST).
// Connections are kept alive as HTTP/1.1 allows unless the answer is raw, resets or asks for "close".
//
// The server stops by itself after `lifetime` (default 60 s) and on destruction; connections waiting on
// the client are polled every 100 ms so that stopping never hangs.
//
// TLS: pass a certificate and key in PEM form; MakeTestCertificate() generates a self-signed one for
// 127.0.0.1 at run time with the openssl program (nothing secret is committed).

#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct TestHttpRequest {
    std::string method;
    std::string target;                   // as in the request line, query included (absolute when sent to a proxy)
    std::string path;                     // target without the query (and without scheme and host)
    std::string version;                  // "HTTP/1.1"
    std::vector<std::string> headerLines; // raw, in order of arrival
    std::vector<std::pair<std::string, std::string>> headers; // split at the first ':', value trimmed
    std::string body;
    std::string raw;    // the request's bytes as they arrived
    int connection = 0; // running number of the connection the request came on

    // The first header of that name (case-insensitive), empty when none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct TestHttpResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, exactly these bytes are the answer (status, headers and body are ignored).
    std::optional<std::string> raw;
    // Wait before the first byte of the answer.
    std::chrono::milliseconds delay{0};
    // Send nothing; hold the connection until the client goes or the server stops.
    bool neverAnswer = false;
    // After the answer, reset the connection (RST) instead of closing it or keeping it.
    bool resetAfter = false;
    // Close the connection after the answer.
    bool close = false;
};

using TestHttpHandler = std::function<TestHttpResponse(const TestHttpRequest&)>;

struct TestHttpServerOptions {
    std::chrono::milliseconds lifetime{60000};
    std::string certFile; // PEM; TLS when both are set
    std::string keyFile;
};

class TestHttpServer {
public:
    explicit TestHttpServer(TestHttpServerOptions options = {});
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void Handle(const std::string& path, TestHttpHandler handler);
    // A handler that answers every request with the same answer.
    void Answer(const std::string& path, TestHttpResponse response);

    int port() const { return port_; }
    bool tls() const;
    // "http://127.0.0.1:PORT" + path (https when TLS is on).
    std::string url(const std::string& path = "/") const;

    std::vector<TestHttpRequest> requests() const;
    size_t requestCount() const;
    int connectionCount() const { return connections_.load(); }

    // Stops accepting, closes every connection and joins the threads. Also done on destruction.
    void Stop();

private:
    struct Impl;
    void AcceptLoop();
    void Serve(int fd, int connection);

    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::map<std::string, TestHttpHandler> handlers_;
    std::vector<TestHttpRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
    std::chrono::steady_clock::time_point deadline_;
};

// A self-signed certificate for 127.0.0.1 (subject alternative name IP:127.0.0.1) made for this test run.
struct TestCertificate {
    TempDir dir;
    std::string certFile;
    std::string keyFile;
};
std::unique_ptr<TestCertificate> MakeTestCertificate();

// A free TCP port on 127.0.0.1 at the time of asking (for programs a test starts).
int FreeLoopbackPort();
// Waits until something accepts connections on 127.0.0.1:port; false after the time-out.
bool WaitForLoopbackPort(int port, std::chrono::milliseconds timeout);
