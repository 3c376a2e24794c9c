#include "support/operator_site.h"

#include "core/encoding.h"
#include "core/mime_utils.h"
#include "core/stream.h"
#include "maintenance/gate_import.h"

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string cp1251(const char* utf8) {
    return fromUtf8(utf8);
}

TestHttpResponse page(std::string body, const std::string& charset = "windows-1251") {
    TestHttpResponse a;
    a.headers = {{"Content-Type", "text/html; charset=" + charset}};
    a.body = std::move(body);
    return a;
}

std::string formPage(const std::string& title) {
    return "<html><head><title>" + title +
           "</title></head>\r\n<body><form method=\"post\" action=\"send\">\r\n"
           "<input type=\"hidden\" name=\"token\" value=\"" +
           OperatorSite::Token + "\">\r\n<img src=\"captcha.png\"></form></body></html>";
}

std::string queryValue(const std::string& target, const std::string& name) {
    const size_t q = target.find('?');
    return q == std::string::npos ? std::string() : FormField(target.substr(q + 1), name);
}

} // namespace

bool HasCookie(const TestHttpRequest& r, const std::string& cookie) {
    return ("; " + r.header("Cookie") + ";").find("; " + cookie + ";") != std::string::npos;
}

std::string UrlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string FormField(const std::string& body, const std::string& name) {
    std::istringstream in(body);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name) return UrlDecode(pair.substr(eq + 1));
    }
    return {};
}

std::string OperatorSite::CaptchaPng(const char* format) {
    QImage image(100, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 10 ? qRgb(255, 255, 255) : x < 60 ? qRgb(0, 0, 255) : qRgb(0, 160, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) throw std::runtime_error(std::string("cannot encode the captcha as ") + format);
    return bytes.toStdString();
}

TNetworkSettings OperatorSite::Direct() {
    TNetworkSettings s;
    s.Proxy = "Direct";
    return s;
}

OperatorSite::OperatorSite(TestHttpServerOptions options) : server_(options) {
    server_.Handle("/form", [](const TestHttpRequest&) {
        TestHttpResponse a = page(formPage(cp1251("Отправка SMS")));
        a.headers.emplace_back("Set-Cookie", std::string(SessionCookie) + "; path=/");
        return a;
    });
    server_.Handle("/captcha.png", [](const TestHttpRequest&) {
        TestHttpResponse a;
        // Served with a misleading type on purpose: only the bytes tell what the picture is.
        a.headers = {{"Content-Type", "application/octet-stream"}};
        a.body = CaptchaPng();
        return a;
    });
    const std::pair<const char*, std::string> pictures[] = {
        {"/captcha.jpg", CaptchaPng("JPEG")},
        {"/captcha.bmp", CaptchaPng("BMP")},
        {"/captcha.gif", std::string(EmptyGifPicture())},
        {"/broken.png", "\x89PNG\r\n\x1a\n not a picture after all"}};
    for (const auto& [path, bytes] : pictures) {
        TestHttpResponse a;
        a.headers = {{"Content-Type", "application/octet-stream"}};
        a.body = bytes;
        server_.Answer(path, a);
    }
    server_.Handle("/send", [](const TestHttpRequest& r) {
        const bool ok = r.method == "POST" && HasCookie(r, SessionCookie) && FormField(r.body, "token") == Token &&
                        FormField(r.body, "code") == CaptchaCode;
        if (!ok)
            return page(cp1251("<html><body><div class=\"error\"><b>Ошибка:</b>\r\n  неверный   код<br/>\r\n"
                               "подтверждения</div></body></html>"));
        TestHttpResponse a;
        a.status = 302;
        a.reason = "Found";
        a.headers = {{"Location", "done?id=77"}, {"Set-Cookie", "sent=yes; path=/"}};
        return a;
    });
    server_.Handle("/done", [](const TestHttpRequest& r) {
        return page(cp1251("<html><body><p>Сообщение принято. Номер ") + queryValue(r.target, "id") +
                    ".</p></body></html>");
    });
    server_.Handle("/status", [this](const TestHttpRequest& r) {
        const std::string id = r.method == "POST" ? FormField(r.body, "id") : queryValue(r.target, "id");
        if (id == "gone") return page("<status><b>rejected</b>:\r\n number   blocked</status>");
        const bool known = id == "77";
        if (known && statusCalls_.fetch_add(1) >= waitAnswers_.load()) return page("<status>delivered</status>");
        return page("<status>wait</status>");
    });
    server_.Handle("/upload", [](const TestHttpRequest& r) {
        const bool multipart = r.header("Content-Type").rfind("multipart/form-data; boundary=", 0) == 0;
        return page(multipart ? "<file id=\"F-1\"/>" : "<error>no file</error>");
    });
    server_.Handle("/mms_send", [](const TestHttpRequest& r) {
        return page(FormField(r.body, "file") == "F-1" ? "ok" : "<b>no</b> file");
    });
    server_.Handle("/api/session", [](const TestHttpRequest& r) {
        if (r.header("X-Requested-With") != "XMLHttpRequest") {
            TestHttpResponse a = page("forbidden");
            a.status = 403;
            a.reason = "Forbidden";
            return a;
        }
        TestHttpResponse a = page("key=K-55;");
        a.headers.emplace_back("Set-Cookie", "api=1; path=/");
        return a;
    });
    server_.Handle("/utf8/form", [](const TestHttpRequest&) {
        TestHttpResponse a = page(formPage("Отправка SMS"), "utf-8");
        a.headers.emplace_back("Set-Cookie", std::string(SessionCookie) + "; path=/");
        return a;
    });
    server_.Handle("/utf8/send", [](const TestHttpRequest& r) {
        return page(FormField(r.body, "token") == Token ? "<p>Сообщение принято</p>" : "<p>Ошибка</p>", "utf-8");
    });
    TestHttpResponse silent;
    silent.neverAnswer = true;
    server_.Answer("/silent", silent);
    TestHttpResponse garbage;
    garbage.raw = std::string("\x16\x03\x01 garbage, not HTTP at all\r\n\r\n");
    server_.Answer("/garbage", garbage);
    TestHttpResponse cut;
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5000\r\n\r\n<html>only the start";
    cut.close = true;
    server_.Answer("/cut", cut);
    TestHttpResponse empty;
    empty.raw = std::string();
    empty.close = true;
    server_.Answer("/empty", empty);
    server_.Handle("/loop", [](const TestHttpRequest& r) {
        TestHttpResponse a;
        a.status = 302;
        a.reason = "Found";
        a.headers = {{"Location", "loop?n=" + std::to_string(r.connection)}};
        return a;
    });
    TestHttpResponse huge = page(std::string(HugeSize, 'x'));
    server_.Answer("/huge", huge);
}

std::string OperatorSite::base() const {
    std::string url = server_.url("/");
    url.pop_back();
    return url;
}

std::vector<TestHttpRequest> OperatorSite::requests(const std::string& path) const {
    std::vector<TestHttpRequest> out;
    for (TestHttpRequest& r : server_.requests())
        if (r.path == path) out.push_back(std::move(r));
    return out;
}

bool OperatorSite::ImportGates(const std::string& fileName) const {
    const std::string path = std::string(ZEL_TEST_DATA_DIR) + "/gates/data/" + fileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open gate file '" + path + "'");
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string marker = "{SITE}";
    for (size_t pos = xml.find(marker); pos != std::string::npos; pos = xml.find(marker, pos))
        xml.replace(pos, marker.size(), base());
    TMemoryStream stream(xml);
    return ImportGatesStream(stream, true);
}
