#include "script/http_client.h"

#include <gtest/gtest.h>

TEST(HTTPClient, StartsWithTheDocumentedSettings) {
    THTTPClient http;
    EXPECT_EQ(http.Count(), 0);
    EXPECT_EQ(http.Headers().Count(), 0);
    EXPECT_TRUE(http.HandleRedirects());
    EXPECT_FALSE(http.DontLoadResult());
    EXPECT_EQ(http.CustomMime(), "");
    EXPECT_EQ(http.CustomUserAgent(), "");
    EXPECT_EQ(http.Referer(), "");
    EXPECT_EQ(http.Protocol(), "");
    EXPECT_STREQ(http.ClassName(), "THTTPClient");
}

TEST(HTTPClient, HTTPMethodWithoutHandlerFailsClearly) {
    THTTPClient http;
    try {
        http.HTTPMethod("GET", "http://127.0.0.1/");
        FAIL() << "no error";
    } catch (const EHTTPClientError& e) {
        EXPECT_NE(std::string(e.what()).find("http://127.0.0.1/"), std::string::npos);
    }
}

TEST(HTTPClient, HTTPMethodCallsTheGateHandler) {
    THTTPClient http;
    std::string seen;
    http.SetRequestHandler(
        [&](std::string_view method, std::string_view url) { seen = std::string(method) + " " + std::string(url); });
    http.HTTPMethod("POST", "http://127.0.0.1/send");
    EXPECT_EQ(seen, "POST http://127.0.0.1/send");
}

TEST(HTTPClient, PublishAnswerSplitsHeaderLines) {
    THTTPClient http;
    http.PublishAnswer("http://127.0.0.1/final", {"HTTP/1.1 200 OK", "Content-Type:  text/html; charset=utf-8 ",
                                                  "Set-Cookie: a=1", "set-cookie: b=2", "X-Time: 12:30", ""});
    EXPECT_EQ(http.ValueNamed("URL").asString(), "http://127.0.0.1/final");
    EXPECT_EQ(http.ValueNamed("HTTP/1.1 200 OK").asString(), "HTTP/1.1 200 OK");
    EXPECT_EQ(http.ValueNamed("content-type").asString(), "text/html; charset=utf-8");
    EXPECT_EQ(http.ValueNamed("Set-Cookie").asString(), "b=2");
    EXPECT_EQ(http.ValueNamed("X-Time").asString(), "12:30");
    EXPECT_EQ(http.Count(), 5);
}

TEST(HTTPClient, ClearRequestEmptiesAnswerAndHeadersButKeepsSettings) {
    THTTPClient http;
    http.SetReferer("http://127.0.0.1/form");
    http.SetHandleRedirects(false);
    http.Headers().SetValue("X-Requested-With", Variant("XMLHttpRequest"));
    http.PublishAnswer("http://127.0.0.1/", {"Server: test"});
    http.ClearRequest();
    EXPECT_EQ(http.Count(), 0);
    EXPECT_EQ(http.Headers().Count(), 0);
    EXPECT_EQ(http.Referer(), "http://127.0.0.1/form");
    EXPECT_FALSE(http.HandleRedirects());
}
