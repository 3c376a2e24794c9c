#include "gates/http_session.h"

#include "core/ini_store.h"
#include "core/options.h"

#include "support/http_server.h"
#include "support/test_proxies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

const std::vector<std::string> StandardHeaders = {
    "Accept: text/xml,application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5",
    "Accept-Language: ru-ru,ru;q=0.8,en-us;q=0.5,en;q=0.3",
    "Accept-Charset: windows-1251,utf-8;q=0.7,*;q=0.7",
    "Pragma: no-cache",
    "Cache-Control: no-cache",
};

TNetworkSettings Direct() {
    TNetworkSettings s;
    s.Proxy = "Direct";
    return s;
}

// A proxy on 127.0.0.1, with a user and password when the name is not empty.
TNetworkSettings ProxySettings(const std::string& mode, int port, const std::string& user = {},
                               const std::string& password = {}) {
    TNetworkSettings s;
    s.Proxy = mode;
    s.ProxyHost = "127.0.0.1";
    s.ProxyPort = port;
    s.ProxyAuth = !user.empty();
    s.ProxyName = user;
    s.ProxyPass = password;
    return s;
}

TestHttpResponse Html(const std::string& body) {
    TestHttpResponse r;
    r.headers = {{"Content-Type", "text/html; charset=windows-1251"}};
    r.body = body;
    return r;
}

TestHttpResponse Redirect(const std::string& location, int status = 302) {
    TestHttpResponse r;
    r.status = status;
    r.reason = "Found";
    r.headers = {{"Location", location}};
    return r;
}

// The positions of the lines in the request's header lines, -1 for a missing one.
std::vector<int> Positions(const TestHttpRequest& request, const std::vector<std::string>& lines) {
    std::vector<int> result;
    for (const auto& line : lines) {
        int found = -1;
        for (size_t i = 0; i < request.headerLines.size(); ++i)
            if (request.headerLines[i] == line) found = static_cast<int>(i);
        result.push_back(found);
    }
    return result;
}

void ExpectStandardHeadersInOrder(const TestHttpRequest& request) {
    std::vector<int> pos = Positions(request, StandardHeaders);
    for (size_t i = 0; i < pos.size(); ++i) {
        ASSERT_GE(pos[i], 0) << "missing: " << StandardHeaders[i];
        if (i > 0) {
            EXPECT_EQ(pos[i], pos[i - 1] + 1) << "out of order: " << StandardHeaders[i];
        }
    }
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_.empty())
            unsetenv(name_);
        else
            setenv(name_, old_.c_str(), 1);
    }

private:
    const char* name_;
    std::string old_;
};

// Clears every proxy variable the system-proxy lookup reads.
struct NoSystemProxy {
    ScopedEnv a{"http_proxy", ""}, b{"HTTP_PROXY", ""}, c{"all_proxy", ""}, d{"ALL_PROXY", ""};
};

} // namespace

TEST(ResolveURL, FollowsTheRedirectTargetRules) {
    struct Case {
        std::string current, location, expected;
    };
    const std::vector<Case> cases = {
        {"http://host/a/b/c", "d", "http://host/a/b/d"},
        {"http://host/a/b/c", "../d", "http://host/a/d"},
        {"http://host/a/b/c", "/x/y", "http://host/x/y"},
        {"http://host/a/b/c", "?q=1", "http://host/a/b/c?q=1"},
        {"http://host/a/b/c?old=2", "?q=1", "http://host/a/b/c?q=1"},
        {"http://host/a/b/c", "x/", "http://host/a/b/x"},
        {"http://host/a/b/c", "./x", "http://host/a/b/x"},
        {"http://host/a/b/c", "../../../../x", "http://host/x"},
        {"http://host/a/b", "/login", "http://host/login"},
        {"http://host", "page", "http://host/page"},
        {"http://host/a/b/c", "https://other/z", "https://other/z"},
        {"no-scheme/a", "b", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMyHTTPSend::ResolveURL(c.current, c.location), c.expected) << c.current << " + " << c.location;
}

TEST(HTTPSession, NewSessionHasTheDocumentedDefaults) {
    TMyHTTPSend session(Direct());
    EXPECT_FALSE(session.FollowRedirects);
    EXPECT_EQ(session.Protocol, "1.0");
    EXPECT_TRUE(session.KeepAlive);
    EXPECT_EQ(session.Timeout, 90000);
    EXPECT_TRUE(session.Headers.empty());
    session.Reset();
    EXPECT_EQ(session.Headers, StandardHeaders);
    EXPECT_EQ(session.MimeType, "text/html");
}

TEST(HTTPSession, RequestCarriesOurHeadersInOrderAndTheCookies) {
    TestHttpServer server;
    server.Answer("/page", Html("<p>ok</p>"));
    TMyHTTPSend session(Direct());
    session.UserAgent = "TestAgent/1";
    session.SetCookie("a", "1");
    session.SetCookie("b", "2");
    session.Reset();
    session.Headers.push_back("Referer: http://example/");
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/page?x=1")));
    EXPECT_EQ(session.ResultCode, 200);
    EXPECT_EQ(session.Document.Data(), "<p>ok</p>");
    EXPECT_EQ(session.MimeType, "text/html; charset=windows-1251");
    ASSERT_EQ(session.Headers.front(), "HTTP/1.1 200 OK");
    EXPECT_EQ(session.Headers.back(), "");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.target, "/page?x=1");
    ExpectStandardHeadersInOrder(r);
    std::vector<int> pos = Positions(r, {StandardHeaders.back(), "Referer: http://example/"});
    EXPECT_EQ(pos[1], pos[0] + 1);
    EXPECT_EQ(r.header("Cookie"), "a=1; b=2");
    EXPECT_EQ(r.header("User-Agent"), "TestAgent/1");
    EXPECT_FALSE(r.hasHeader("Content-Type"));
    EXPECT_FALSE(r.hasHeader("Expect"));
    EXPECT_FALSE(r.hasHeader("Accept-Encoding"));
}

TEST(TestHttpServer, FallbackHandlerAndMissingPaths) {
    TestHttpServer server;
    TMyHTTPSend session(Direct());
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/missing")));
    EXPECT_EQ(session.ResultCode, 404);
    server.Handle("*", [](const TestHttpRequest& r) { return Html("any " + r.path); });
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/missing?x")));
    EXPECT_EQ(session.Document.Data(), "any /missing");
}

TEST(HTTPSession, PostSendsTheDocumentWithItsMimeType) {
    TestHttpServer server;
    server.Answer("/post", Html("done"));
    TMyHTTPSend session(Direct());
    session.Protocol = "1.1";
    session.Reset();
    session.MimeType = "application/x-www-form-urlencoded";
    std::string body(3000, 'x'); // large enough for libcurl to think of 100-continue
    session.Document.WriteString("a=1&b=" + body);
    ASSERT_TRUE(session.HTTPMethod("POST", server.url("/post")));
    auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, "a=1&b=" + body);
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_FALSE(r.hasHeader("Expect"));
}

TEST(HTTPSession, RedirectCarriesCookiesFromThe302) {
    TestHttpServer server;
    TestHttpResponse moved = Redirect("/login");
    moved.headers.push_back({"Set-Cookie", "sid=42; path=/; HttpOnly"});
    server.Answer("/a/b", moved);
    server.Answer("/login", Html("<form>"));
    TMyHTTPSend session(Direct());
    session.SetCookie("pre", "1");
    session.Reset();
    session.Headers.push_back("Referer: http://example/start");
    session.FollowRedirects = true;
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/a/b")));
    EXPECT_EQ(session.ResultCode, 200);
    EXPECT_EQ(session.URL, server.url("/login"));
    EXPECT_EQ(session.Document.Data(), "<form>");
    EXPECT_EQ(session.CookieValue("sid"), "42");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& second = requests[1];
    EXPECT_EQ(second.method, "GET");
    EXPECT_EQ(second.target, "/login");
    ExpectStandardHeadersInOrder(second);
    EXPECT_FALSE(second.hasHeader("Referer"));
    EXPECT_EQ(second.header("Cookie"), "pre=1; sid=42");
}

TEST(HTTPSession, RedirectChainResolvesRelativeTargets) {
    TestHttpServer server;
    server.Answer("/a/b/c", Redirect("d"));
    server.Answer("/a/b/d", Redirect("../x/y", 301));
    server.Handle("/a/x/y", [](const TestHttpRequest& r) {
        return r.target == "/a/x/y?q=1" ? Html("end") : Redirect("?q=1", 303);
    });
    TMyHTTPSend session(Direct());
    session.Reset();
    session.FollowRedirects = true;
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/a/b/c")));
    EXPECT_EQ(session.ResultCode, 200);
    EXPECT_EQ(session.Document.Data(), "end");
    std::vector<std::string> targets;
    for (const auto& r : server.requests())
        targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/a/b/c", "/a/b/d", "/a/x/y", "/a/x/y?q=1"}));
}

TEST(HTTPSession, RedirectsThatEndWithTheLast3xxAnswer) {
    TestHttpServer server;
    server.Handle("/loop",
                  [](const TestHttpRequest& r) { return Redirect("/loop?n=" + std::to_string(r.target.size())); });
    TestHttpResponse noLocation;
    noLocation.status = 302;
    server.Answer("/nowhere", noLocation);
    struct Case {
        std::string path;
        bool follow;
        size_t requests;
    };
    const std::vector<Case> cases = {
        {"/loop", true, 11},   // the first request and ten followed ones
        {"/loop", false, 1},   // not following: the 302 as it is
        {"/nowhere", true, 1}, // no Location line: nothing to follow
    };
    for (const auto& c : cases) {
        const size_t before = server.requestCount();
        TMyHTTPSend session(Direct());
        session.Reset();
        session.FollowRedirects = c.follow;
        EXPECT_TRUE(session.HTTPMethod("GET", server.url(c.path))) << c.path;
        EXPECT_EQ(session.ResultCode, 302) << c.path;
        EXPECT_EQ(server.requestCount() - before, c.requests) << c.path;
        if (c.requests == 1) {
            EXPECT_EQ(session.URL, server.url(c.path));
        }
    }
}

TEST(HTTPSession, RedirectedPostDoesNotSendItsBodyAgain) {
    TestHttpServer server;
    server.Answer("/form", Redirect("/thanks"));
    server.Answer("/thanks", Html("thanks"));
    TMyHTTPSend session(Direct());
    session.Reset();
    session.MimeType = "application/x-www-form-urlencoded";
    session.Document.WriteString("text=hello");
    session.FollowRedirects = true;
    ASSERT_TRUE(session.HTTPMethod("POST", server.url("/form")));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "text=hello");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].body, "");
    EXPECT_FALSE(requests[1].hasHeader("Content-Length"));
}

TEST(HTTPSession, SetCookieReplacesByNameAndAnEmptyValueRemoves) {
    TestHttpServer server;
    TestHttpResponse first = Html("1");
    first.headers.push_back({"Set-Cookie", "a=1"});
    first.headers.push_back({"Set-Cookie", "b=2"});
    TestHttpResponse second = Html("2");
    second.headers.push_back({"Set-Cookie", "a=3; expires=Thu, 01 Jan 2099 00:00:00 GMT"});
    second.headers.push_back({"Set-Cookie", "b=; expires=Thu, 01 Jan 1970 00:00:00 GMT"});
    server.Answer("/1", first);
    server.Answer("/2", second);
    TMyHTTPSend session(Direct());
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/1")));
    EXPECT_EQ(session.Cookies, (std::vector<std::string>{"a=1", "b=2"}));
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/2")));
    EXPECT_EQ(session.Cookies, (std::vector<std::string>{"a=3"}));
}

TEST(HTTPSession, ResetAfterTheBodyCountsAsACompleteAnswer) {
    TestHttpServer server;
    TestHttpResponse r;
    r.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>cut";
    r.resetAfter = true;
    server.Answer("/cut", r);
    TMyHTTPSend session(Direct());
    session.Reset();
    EXPECT_TRUE(session.HTTPMethod("GET", server.url("/cut")));
    EXPECT_EQ(session.SocketError, 0);
    EXPECT_EQ(session.ResultCode, 200);
    EXPECT_EQ(session.Document.Data(), "<html>cut");
}

TEST(HTTPSession, ResetBeforeAnyAnswerIsAFailure) {
    TestHttpServer server;
    TestHttpResponse r;
    r.raw = "";
    r.resetAfter = true;
    server.Answer("/drop", r);
    TMyHTTPSend session(Direct());
    session.Reset();
    EXPECT_FALSE(session.HTTPMethod("GET", server.url("/drop")));
    EXPECT_EQ(session.SocketError, WSAECONNRESET);
    EXPECT_EQ(session.SocketErrorDesc, "Connection reset by peer");
}

TEST(HTTPSession, AnswerEndedByClosingTheConnectionIsComplete) {
    TestHttpServer server;
    TestHttpResponse r;
    r.raw = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil close";
    server.Answer("/old", r);
    TMyHTTPSend session(Direct());
    session.Reset();
    EXPECT_TRUE(session.HTTPMethod("GET", server.url("/old")));
    EXPECT_EQ(session.Document.Data(), "until close");
}

TEST(HTTPSession, SlowServerTimesOut) {
    TestHttpServer server;
    TestHttpResponse r = Html("late");
    r.delay = std::chrono::milliseconds(5000);
    server.Answer("/slow", r);
    TMyHTTPSend session(Direct(), 500);
    session.Reset();
    EXPECT_FALSE(session.HTTPMethod("GET", server.url("/slow")));
    EXPECT_EQ(session.SocketError, WSAETIMEDOUT);
    EXPECT_EQ(session.SocketErrorDesc, "Connection timed out");
}

TEST(HTTPSession, RefusedConnectionCarriesTheSocketNumber) {
    const int port = FreeLoopbackPort();
    TMyHTTPSend session(Direct());
    session.Reset();
    EXPECT_FALSE(session.HTTPMethod("GET", "http://127.0.0.1:" + std::to_string(port) + "/"));
    EXPECT_EQ(session.SocketError, WSAECONNREFUSED);
    EXPECT_EQ(session.SocketErrorDesc, "Connection refused");
    session.ResetSocketError();
    EXPECT_EQ(session.SocketError, 0);
}

TEST(HTTPSession, AbortFromAnotherThreadStopsARunningRequest) {
    TestHttpServer server;
    TestHttpResponse r;
    r.neverAnswer = true;
    server.Answer("/hang", r);
    TMyHTTPSend session(Direct(), 20000);
    session.Reset();
    std::thread canceller([&] {
        while (server.requestCount() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        session.Abort();
    });
    EXPECT_FALSE(session.HTTPMethod("GET", server.url("/hang")));
    canceller.join();
    EXPECT_EQ(session.SocketError, WSAECONNABORTED);
    // Stays aborted until cleared.
    server.Answer("/ok", Html("ok"));
    EXPECT_FALSE(session.HTTPMethod("GET", server.url("/ok")));
    session.ClearAbort();
    EXPECT_TRUE(session.HTTPMethod("GET", server.url("/ok")));
}

TEST(HTTPSession, KeepAliveReusesTheConnectionAndProtocolTenAsksForIt) {
    TestHttpServer server;
    server.Answer("/k", Html("k"));
    TMyHTTPSend session(Direct());
    for (int i = 0; i < 2; ++i) {
        session.Reset();
        ASSERT_TRUE(session.HTTPMethod("GET", server.url("/k")));
    }
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].header("Connection"), "keep-alive");
    EXPECT_EQ(requests[0].connection, requests[1].connection);

    TMyHTTPSend closing(Direct());
    closing.Protocol = "1.1";
    closing.KeepAlive = false;
    closing.Reset();
    ASSERT_TRUE(closing.HTTPMethod("GET", server.url("/k")));
    EXPECT_EQ(server.requests().back().version, "HTTP/1.1");
    EXPECT_EQ(server.requests().back().header("Connection"), "close");
}

TEST(HTTPSession, HttpsVerifiesAgainstTheSystemStoreAndTheExtraAuthorities) {
    auto cert = MakeTestCertificate();
    TestHttpServer server({.certFile = cert->certFile, .keyFile = cert->keyFile});
    server.Answer("/secure", Html("secret page"));

    TMyHTTPSend untrusting(Direct());
    untrusting.Reset();
    EXPECT_FALSE(untrusting.HTTPMethod("GET", server.url("/secure")));
    EXPECT_NE(untrusting.SocketError, 0);
    EXPECT_NE(untrusting.SocketErrorDesc.find("certificate"), std::string::npos) << untrusting.SocketErrorDesc;

    TNetworkSettings settings = Direct();
    settings.CAFile = cert->certFile;
    TMyHTTPSend session(settings);
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/secure"))) << session.SocketErrorDesc;
    EXPECT_EQ(session.ResultCode, 200);
    EXPECT_EQ(session.Document.Data(), "secret page");
}

TEST(HTTPSession, ApplyProxySetsTheFieldsOfEachMode) {
    NoSystemProxy clean;
    struct Case {
        std::string mode;
        bool auth;
        std::string httpHost, httpUser, socksHost, socksUser;
        TSocksType kind;
    };
    const std::vector<Case> cases = {
        {"Direct", true, "", "", "", "", TSocksType::ST_Socks5},
        {"IE", true, "", "", "", "", TSocksType::ST_Socks5},
        {"nonsense", true, "", "", "", "", TSocksType::ST_Socks5},
        {"http", false, "proxy.test", "", "", "", TSocksType::ST_Socks5},
        {"HTTP", true, "proxy.test", "me", "", "", TSocksType::ST_Socks5},
        {"SOCKS4", true, "", "", "proxy.test", "me", TSocksType::ST_Socks4},
        {"socks5", false, "", "", "proxy.test", "", TSocksType::ST_Socks5},
    };
    for (const auto& c : cases) {
        TNetworkSettings s;
        s.Proxy = c.mode;
        s.ProxyHost = "proxy.test";
        s.ProxyPort = 3128;
        s.ProxyAuth = c.auth;
        s.ProxyName = "me";
        s.ProxyPass = "pw";
        TMyHTTPSend session(s);
        EXPECT_EQ(session.ProxyHost, c.httpHost) << c.mode;
        EXPECT_EQ(session.ProxyUser, c.httpUser) << c.mode;
        EXPECT_EQ(session.SocksIP, c.socksHost) << c.mode;
        EXPECT_EQ(session.SocksUsername, c.socksUser) << c.mode;
        if (!c.socksHost.empty()) {
            EXPECT_EQ(session.SocksType, c.kind) << c.mode;
            EXPECT_EQ(session.SocksPort, "3128");
        }
        if (!c.httpHost.empty()) {
            EXPECT_EQ(session.ProxyPort, "3128");
        }
    }
}

TEST(HTTPSession, SystemProxyComesFromTheEnvironment) {
    NoSystemProxy clean;
    EXPECT_EQ(GetIEProxy("http").Host, "");
    {
        ScopedEnv all("ALL_PROXY", "socks5://every:1080");
        EXPECT_EQ(GetIEProxy("http").Host, "every");
        ScopedEnv upper("HTTP_PROXY", "http://upper.test:8080/");
        EXPECT_EQ(GetIEProxy("http").Host, "upper.test");
        ScopedEnv lower("http_proxy", "http://user:pw@lower.test:3128");
        TProxySetting p = GetIEProxy("http");
        EXPECT_EQ(p.Host, "lower.test");
        EXPECT_EQ(p.Port, "3128");
    }
}

TEST(HTTPSession, HttpProxyWithAuthentication) {
    TestTinyProxy proxy("zuser", "zpass");
    TestHttpServer server;
    server.Answer("/via", Html("through the proxy"));
    TNetworkSettings s = ProxySettings("HTTP", proxy.port(), "zuser", "zpass");
    TMyHTTPSend session(s);
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/via"))) << session.SocketErrorDesc << proxy.log();
    EXPECT_EQ(session.ResultCode, 200) << proxy.log();
    EXPECT_EQ(session.Document.Data(), "through the proxy");
    auto r = server.requests().at(0);
    EXPECT_EQ(r.header("X-Test-Proxy"), "tinyproxy");
    ExpectStandardHeadersInOrder(r);

    s.ProxyPass = "wrong";
    TMyHTTPSend refused(s);
    refused.Reset();
    EXPECT_TRUE(refused.HTTPMethod("GET", server.url("/via")));
    // tinyproxy refuses wrong credentials with 401 rather than 407.
    EXPECT_EQ(refused.ResultCode, 401);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HTTPSession, HttpsThroughTheHttpProxy) {
    TestTinyProxy proxy;
    auto cert = MakeTestCertificate();
    TestHttpServer server({.certFile = cert->certFile, .keyFile = cert->keyFile});
    server.Answer("/tunnel", Html("tunnelled"));
    TNetworkSettings s = ProxySettings("HTTP", proxy.port());
    s.CAFile = cert->certFile;
    TMyHTTPSend session(s);
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/tunnel"))) << session.SocketErrorDesc << proxy.log();
    EXPECT_EQ(session.Document.Data(), "tunnelled");
    EXPECT_EQ(session.Headers.front(), "HTTP/1.1 200 OK");
}

TEST(HTTPSession, SystemProxyModeUsesTheEnvironmentProxy) {
    NoSystemProxy clean;
    TestTinyProxy proxy;
    TestHttpServer server;
    server.Answer("/ie", Html("ie"));
    ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    TNetworkSettings s;
    s.Proxy = "ie";
    TMyHTTPSend session(s);
    EXPECT_EQ(session.ProxyPort, std::to_string(proxy.port()));
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/ie"))) << session.SocketErrorDesc;
    EXPECT_EQ(server.requests().at(0).header("X-Test-Proxy"), "tinyproxy");

    // An explicit direct session ignores the environment.
    TMyHTTPSend direct(Direct());
    direct.Reset();
    ASSERT_TRUE(direct.HTTPMethod("GET", server.url("/ie")));
    EXPECT_FALSE(server.requests().at(1).hasHeader("X-Test-Proxy"));
}

TEST(HTTPSession, Socks5InLowerCaseWithAuthentication) {
    TestMicroSocks socks("suser", "spass");
    TestHttpServer server;
    server.Answer("/socks", Html("socks"));
    TNetworkSettings s = ProxySettings("socks5", socks.port(), "suser", "spass");
    TMyHTTPSend session(s);
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/socks"))) << session.SocketErrorDesc;
    EXPECT_EQ(session.Document.Data(), "socks");
    EXPECT_EQ(server.requestCount(), 1u);

    s.ProxyPass = "wrong";
    TMyHTTPSend refused(s);
    refused.Reset();
    EXPECT_FALSE(refused.HTTPMethod("GET", server.url("/socks")));
    EXPECT_NE(refused.SocketError, 0);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HTTPSession, SettingsObjectFillsTheNetworkSettings) {
    TempDir dir;
    TIniKeyStore store((dir / "Zelnoria.ini").string());
    TOptions options(&store, true, "");
    TOptions* saved = GlobalOptions;
    GlobalOptions = &options;
    EXPECT_EQ(NetworkSettingsFromOptions().Proxy, "IE");
    options.WriteString("Network\\Proxy", "SOCKS5");
    options.WriteString("Network\\ProxyHost", "127.0.0.1");
    options.WriteInteger("Network\\ProxyPort", 1080);
    options.WriteBool("Network\\ProxyAuth", true);
    options.WriteString("Network\\ProxyName", "u");
    options.WriteString("Network\\ProxyPass", "p");
    options.WriteString("Network\\CAFile", "/tmp/ca.pem");
    TNetworkSettings s = NetworkSettingsFromOptions();
    TMyHTTPSend session;
    GlobalOptions = saved;
    EXPECT_EQ(s.Proxy, "SOCKS5");
    EXPECT_EQ(s.ProxyPort, 1080);
    EXPECT_TRUE(s.ProxyAuth);
    EXPECT_EQ(s.ProxyPass, "p");
    EXPECT_EQ(s.CAFile, "/tmp/ca.pem");
    EXPECT_EQ(session.SocksIP, "127.0.0.1");
    EXPECT_EQ(session.SocksUsername, "u");
    EXPECT_EQ(session.CAFile, "/tmp/ca.pem");
}

TEST(HTTPSession, DownloadIntoAStreamReportsItsProgress) {
    TestHttpServer server;
    TestHttpResponse big;
    big.body = std::string(300000, 'z') + "tail";
    server.Answer("/file", big);
    TMyHTTPSend session(Direct());
    TMemoryStream target;
    int64_t lastReceived = 0, lastTotal = 0;
    int calls = 0;
    session.OutputStream = &target;
    session.OnReceive = [&](int64_t received, int64_t total) {
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastTotal = total;
        ++calls;
    };
    session.Reset();
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/file")));
    EXPECT_EQ(target.Data(), big.body);
    EXPECT_EQ(session.Document.Size(), 0);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(lastReceived, static_cast<int64_t>(big.body.size()));
    EXPECT_EQ(lastTotal, static_cast<int64_t>(big.body.size()));
}

TEST(HTTPSession, AnswerLargerThanTheLimitFailsInsteadOfGrowing) {
    TestHttpServer server;
    server.Answer("/big", Html(std::string(3 * 1024 * 1024, 'x')));
    TMyHTTPSend session(Direct());
    session.MaxDocumentSize = 1024 * 1024;
    session.Reset();
    EXPECT_FALSE(session.HTTPMethod("GET", server.url("/big")));
    EXPECT_EQ(session.SocketError, WSAEMSGSIZE);
    EXPECT_LE(session.Document.Size(), session.MaxDocumentSize);

    session.MaxDocumentSize = TMyHTTPSend::DefaultMaxDocumentSize;
    session.Reset();
    EXPECT_TRUE(session.HTTPMethod("GET", server.url("/big")));
    EXPECT_EQ(session.Document.Size(), 3 * 1024 * 1024);
}
