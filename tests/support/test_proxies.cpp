#include "support/test_proxies.h"

#include "support/http_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {
constexpr int ProxyLifetimeSeconds = 120;
}

TestProcess::TestProcess(const std::vector<std::string>& command, int seconds, const std::string& logFile) {
    std::vector<std::string> args = {"/usr/bin/timeout", std::to_string(seconds)};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot start " + command.front());
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
}

TestProcess::~TestProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

TestTinyProxy::TestTinyProxy(const std::string& user, const std::string& password) {
    port_ = FreeLoopbackPort();
    const std::string config = (dir_ / "tinyproxy.conf").string();
    {
        std::ofstream out(config);
        if (geteuid() == 0) out << "User nobody\nGroup nogroup\n";
        out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
            << "DisableViaHeader Yes\nLogLevel Info\nAddHeader \"X-Test-Proxy\" \"tinyproxy\"\n";
        if (!user.empty()) out << "BasicAuth " << user << " " << password << "\n";
    }
    process_ = std::make_unique<TestProcess>(std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", config},
                                             ProxyLifetimeSeconds, (dir_ / "tinyproxy.log").string());
    if (!WaitForLoopbackPort(port_, std::chrono::seconds(10))) throw std::runtime_error("tinyproxy did not start");
}

std::string TestTinyProxy::log() const {
    std::ifstream in(dir_ / "tinyproxy.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TestMicroSocks::TestMicroSocks(const std::string& user, const std::string& password) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> command = {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)};
    if (!user.empty()) command.insert(command.end(), {"-u", user, "-P", password});
    process_ = std::make_unique<TestProcess>(command, ProxyLifetimeSeconds, (dir_ / "microsocks.log").string());
    if (!WaitForLoopbackPort(port_, std::chrono::seconds(10))) throw std::runtime_error("microsocks did not start");
}
