#pragma once

// Real proxies for tests, started on 127.0.0.1 with a free port and a generated configuration:
// tinyproxy as the HTTP proxy (CONNECT allowed, so HTTPS goes through it too) and microsocks as the
// SOCKS5 proxy. Each runs under timeout(1), so it ends by itself even when a test dies; the destructor
// stops it earlier. tinyproxy adds "X-Test-Proxy: tinyproxy" to what it forwards. A user name makes the proxy demand it
// (Basic for tinyproxy, RFC 1929 for microsocks).

#include "support/temp_dir.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class TestProcess {
public:
    // Runs the program with the arguments under "timeout <seconds>"; output goes to a file in the folder.
    TestProcess(const std::vector<std::string>& command, int seconds, const std::string& logFile);
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

class TestTinyProxy {
public:
    explicit TestTinyProxy(const std::string& user = {}, const std::string& password = {});
    int port() const { return port_; }
    // The proxy's own log (connections, refusals), for failure messages.
    std::string log() const;

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<TestProcess> process_;
};

class TestMicroSocks {
public:
    explicit TestMicroSocks(const std::string& user = {}, const std::string& password = {});
    int port() const { return port_; }

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<TestProcess> process_;
};
