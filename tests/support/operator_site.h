#pragma once

// A mobile operator's web send site on the loopback test server, with the habits real ones have, and the
// gates that talk to it (tests/gates/data/operator_gates.xml, imported through the gate import).
//
//   TestProfile profile;
//   OperatorSite site;
//   ASSERT_TRUE(site.ImportGates());             // "{SITE}" in the file becomes site.base()
//   THTTPGate gate("OpForm", OperatorSite::Direct(), 5000);
//   ... run the stages ...
//   site.requests("/send")                       // what arrived at a page
//
// Pages (cp1251 unless under /utf8/):
//   GET  /form            form page; sets "sid=S42"; hides the token in <input name="token">
//   GET  /captcha.png     PNG 100x30: columns 0-9 white, 10-59 blue, 60-99 green
//   GET  /captcha.jpg, /captcha.bmp   the same picture as JPEG and BMP; /captcha.gif a 1x1 GIF;
//                         /broken.png a PNG signature over bytes that do not decode (all served as
//                         application/octet-stream)
//   POST /send            url-encoded token, code, phone, text and the cookie sid; success: 302 to
//                         "done?id=77" with the cookie "sent=yes"; else 200 with an HTML error block
//   GET  /done            "Сообщение принято. Номер 77."
//   GET  /status?id=77    "<status>wait</status>" SetWaitAnswers(n) times, then "<status>delivered</status>";
//                         id "gone" is a refusal with tags; any other id waits for ever. POST: the id
//                         as a field
//   POST /upload          multipart upload, answers <file id="F-1"/>
//   POST /mms_send        "ok" when the post names the uploaded file
//   GET  /api/session     "key=K-55;" when X-Requested-With is XMLHttpRequest, else 403
//   GET  /utf8/form, POST /utf8/send   the same form in UTF-8
//   /silent (never answers), /garbage (not HTTP), /cut (closes in the middle of the body),
//   /empty (closes without a byte), /loop (redirects to itself for ever), /huge (10 MB page),
//   /missing (404)

#include "gates/http_session.h"
#include "support/http_server.h"

#include <atomic>
#include <string>
#include <vector>

class OperatorSite {
public:
    static constexpr const char* Token = "T0K-9f3";
    static constexpr const char* CaptchaCode = "4711";
    static constexpr const char* SessionCookie = "sid=S42";
    static constexpr size_t HugeSize = 10u << 20;

    explicit OperatorSite(TestHttpServerOptions options = {});

    TestHttpServer& server() { return server_; }
    // "http://127.0.0.1:PORT", no trailing slash.
    std::string base() const;
    // The requests that arrived for a path (without query), in order.
    std::vector<TestHttpRequest> requests(const std::string& path) const;

    // How many "wait" answers the status of id 77 gives before the final one (default 3).
    void SetWaitAnswers(int n) { waitAnswers_ = n; }

    // Imports tests/gates/data/<fileName> (a gate set) with "{SITE}" replaced by base(). Needs
    // GlobalDatabase open (TestProfile).
    bool ImportGates(const std::string& fileName = "operator_gates.xml") const;

    // The captcha picture's bytes in a format Qt can write ("PNG", "JPEG", "BMP").
    static std::string CaptchaPng(const char* format = "PNG");
    // Network settings for a direct connection (the loopback never goes through a proxy).
    static TNetworkSettings Direct();

private:
    TestHttpServer server_;
    std::atomic<int> waitAnswers_{3};
    std::atomic<int> statusCalls_{0};
};

// Percent-decoding of a url-encoded value ("+" stays: the gates' forms send spaces as they are).
std::string UrlDecode(const std::string& text);
// The value of a field in a url-encoded body, decoded; empty when absent.
std::string FormField(const std::string& body, const std::string& name);
// Whether the request's Cookie line holds the entry "name=value".
bool HasCookie(const TestHttpRequest& r, const std::string& cookie);
