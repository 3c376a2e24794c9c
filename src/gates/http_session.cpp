#include "gates/http_session.h"

#include "core/encoding.h"
#include "core/options.h"
#include "gates/send_logger.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace {

const char* const StandardHeaders[] = {
    "Accept: text/xml,application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5",
    "Accept-Language: ru-ru,ru;q=0.8,en-us;q=0.5,en;q=0.3",
    "Accept-Charset: windows-1251,utf-8;q=0.7,*;q=0.7",
    "Pragma: no-cache",
    "Cache-Control: no-cache",
};

constexpr int MaxRedirects = 10;

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

bool StartsWithText(const std::string& line, std::string_view upperPrefix) {
    return AnsiUpperCase(line).rfind(upperPrefix, 0) == 0;
}

// The text after a header line's first colon, trimmed.
std::string HeaderValue(const std::string& line) {
    size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : Trim(std::string_view(line).substr(colon + 1));
}

bool HasHeader(const std::vector<std::string>& headers, std::string_view upperName) {
    for (const auto& h : headers)
        if (StartsWithText(h, upperName)) return true;
    return false;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Adds the session's extra certificate authorities to the store that libcurl filled from the system.
CURLcode AddExtraAuthorities(CURL*, void* sslctx, void* parm) {
    const auto* file = static_cast<const std::string*>(parm);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    if (!store || X509_STORE_load_file(store, file->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

TNetworkSettings NetworkSettingsFromOptions() {
    TNetworkSettings s;
    if (!GlobalOptions) return s;
    s.Proxy = GlobalOptions->ReadString(OptKey::NetworkProxy);
    s.ProxyHost = GlobalOptions->ReadString(OptKey::NetworkProxyHost);
    s.ProxyPort = GlobalOptions->ReadInteger(OptKey::NetworkProxyPort);
    s.ProxyAuth = GlobalOptions->ReadBool(OptKey::NetworkProxyAuth);
    s.ProxyName = GlobalOptions->ReadString(OptKey::NetworkProxyName);
    s.ProxyPass = GlobalOptions->ReadString(OptKey::NetworkProxyPass);
    s.CAFile = GlobalOptions->ReadString("Network\\CAFile");
    return s;
}

TProxySetting GetIEProxy(const std::string& scheme) {
    std::string value;
    const std::string names[] = {AnsiLowerCase(scheme) + "_proxy", AnsiUpperCase(scheme) + "_PROXY", "all_proxy",
                                 "ALL_PROXY"};
    for (const auto& name : names) {
        const char* v = std::getenv(name.c_str());
        if (v && *v) {
            value = Trim(v);
            break;
        }
    }
    TProxySetting result;
    if (value.empty()) return result;
    if (size_t p = value.find("://"); p != std::string::npos) value.erase(0, p + 3);
    if (size_t p = value.find('/'); p != std::string::npos) value.erase(p);
    if (size_t p = value.rfind('@'); p != std::string::npos) value.erase(0, p + 1);
    size_t colon = value.rfind(':');
    if (!value.empty() && value.front() == '[') {
        size_t close = value.find(']');
        result.Host = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < value.size() && value[close + 1] == ':')
            result.Port = value.substr(close + 2);
    } else if (colon != std::string::npos) {
        result.Host = value.substr(0, colon);
        result.Port = value.substr(colon + 1);
    } else {
        result.Host = value;
    }
    if (result.Port.empty()) result.Port = "80";
    return result;
}

struct TMyHTTPSend::CurlHandles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    CurlHandles() {
        InitCurlOnce();
        multi = curl_multi_init();
        easy = curl_easy_init();
    }
    ~CurlHandles() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

// What one transfer collects through libcurl's callbacks.
struct TMyHTTPSend::Transfer {
    TMyHTTPSend* session = nullptr;
    CURL* easy = nullptr;
    std::vector<std::string> headers;
    std::string body;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t uploaded = 0;
    curl_off_t announced = 0;
    int64_t received = 0;
    bool tooLarge = false;

    void Touch() { lastActivity = std::chrono::steady_clock::now(); }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // A new status line starts a new block: interim 1xx answers are dropped.
        if (line.rfind("HTTP/", 0) == 0) t->headers.clear();
        t->headers.push_back(std::move(line));
        t->Touch();
        return size * count;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (TStream* out = t->session->OutputStream) {
            if (out->Write(data, static_cast<int64_t>(n)) != static_cast<int64_t>(n)) return 0;
        } else {
            if (static_cast<int64_t>(t->body.size() + n) > t->session->MaxDocumentSize) {
                t->tooLarge = true;
                return 0; // libcurl ends the transfer with a write error
            }
            t->body.append(data, n);
        }
        t->received += static_cast<int64_t>(n);
        t->Touch();
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            t->announced = length;
        if (t->session->OnReceive) t->session->OnReceive(t->received, t->announced);
        return size * count;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(user);
        if (ulnow != t->uploaded) {
            t->uploaded = ulnow;
            t->Touch();
        }
        return t->session->Aborted() ? 1 : 0;
    }
};

TMyHTTPSend::TMyHTTPSend(const TNetworkSettings& settings, int timeoutMs)
    : Timeout(timeoutMs), CAFile(settings.CAFile), curl_(std::make_unique<CurlHandles>()) {
    ApplyProxy(settings);
}

TMyHTTPSend::TMyHTTPSend() : TMyHTTPSend(NetworkSettingsFromOptions()) {}

TMyHTTPSend::~TMyHTTPSend() = default;

void TMyHTTPSend::Clear() {
    Document.Clear();
    Headers.clear();
    MimeType = "text/html";
}

void TMyHTTPSend::Reset() {
    Clear();
    for (const char* h : StandardHeaders)
        Headers.emplace_back(h);
}

void TMyHTTPSend::SetSocketError(int number, std::string description) {
    SocketError = number;
    SocketErrorDesc = std::move(description);
}

std::string TMyHTTPSend::CookieValue(const std::string& name) const {
    for (const auto& c : Cookies) {
        size_t eq = c.find('=');
        if (AnsiSameText(c.substr(0, eq), name)) return eq == std::string::npos ? std::string() : c.substr(eq + 1);
    }
    return {};
}

void TMyHTTPSend::SetCookie(const std::string& name, const std::string& value) {
    for (auto it = Cookies.begin(); it != Cookies.end(); ++it) {
        if (AnsiSameText(it->substr(0, it->find('=')), name)) {
            if (value.empty())
                Cookies.erase(it);
            else
                *it = name + "=" + value;
            return;
        }
    }
    if (!value.empty()) Cookies.push_back(name + "=" + value);
}

void TMyHTTPSend::ApplyProxy(const TNetworkSettings& settings) {
    ProxyHost.clear();
    ProxyPort.clear();
    ProxyUser.clear();
    ProxyPass.clear();
    SocksIP.clear();
    SocksPort.clear();
    SocksUsername.clear();
    SocksPassword.clear();
    const std::string mode = AnsiUpperCase(settings.Proxy);
    if (mode == "IE") {
        TProxySetting system = GetIEProxy("http");
        ProxyHost = system.Host;
        ProxyPort = system.Port;
    } else if (mode == "HTTP") {
        ProxyHost = settings.ProxyHost;
        ProxyPort = std::to_string(settings.ProxyPort);
        if (settings.ProxyAuth) {
            ProxyUser = settings.ProxyName;
            ProxyPass = settings.ProxyPass;
        }
    } else if (mode == "SOCKS4" || mode == "SOCKS5") {
        SocksType = mode == "SOCKS4" ? TSocksType::ST_Socks4 : TSocksType::ST_Socks5;
        SocksIP = settings.ProxyHost;
        SocksPort = std::to_string(settings.ProxyPort);
        if (settings.ProxyAuth) {
            SocksUsername = settings.ProxyName;
            SocksPassword = settings.ProxyPass;
        }
    }
}

std::string TMyHTTPSend::ResolveURL(const std::string& current, const std::string& location) {
    if (location.find("://") != std::string::npos) return location;
    if (!location.empty() && location.front() == '?') return current.substr(0, current.find('?')) + location;
    size_t scheme = current.find("://");
    if (scheme == std::string::npos) return location;
    size_t slash = current.find('/', scheme + 3);
    std::string host = slash == std::string::npos ? current : current.substr(0, slash);
    std::string path = slash == std::string::npos ? std::string() : current.substr(slash);
    if (size_t last = path.rfind('/'); last != std::string::npos) path.erase(last);
    std::string rest = location;
    if (!rest.empty() && rest.front() == '/') {
        path.clear();
        rest.erase(0, 1);
    }
    size_t start = 0;
    for (size_t pos; (pos = rest.find('/', start)) != std::string::npos; start = pos + 1) {
        std::string segment = rest.substr(start, pos - start);
        if (segment == "..") {
            if (size_t last = path.rfind('/'); last != std::string::npos) path.erase(last);
        } else if (segment != ".") {
            path += "/" + segment;
        }
    }
    if (start < rest.size()) path += "/" + rest.substr(start);
    return host + path;
}

bool TMyHTTPSend::HTTPMethod(const std::string& method, const std::string& url) {
    bool result = Request(method, url);
    // A failed request has no answer to follow; its socket error stands.
    if (FollowRedirects && result) result = ProcessRedirects();
    return result;
}

bool TMyHTTPSend::Request(const std::string& method, const std::string& url) {
    URL = url;
    if (Logger) Logger->LogExchange(*this, method, 0);
    bool result = Perform(method);
    if (Logger) Logger->LogExchange(*this, method, 1);
    // Servers that end an answer by dropping the connection: what arrived is the answer, provided that
    // at least its status line did.
    if (!result && SocketError == WSAECONNRESET && ResultCode > 0) {
        ResetSocketError();
        result = true;
    }
    return result;
}

bool TMyHTTPSend::ProcessRedirects() {
    bool result = true;
    for (int followed = 0; ResultCode >= 300 && ResultCode <= 399 && followed < MaxRedirects; ++followed) {
        const std::string* location = nullptr;
        for (const auto& h : Headers) {
            if (AnsiUpperCase(h).find("LOCATION:") != std::string::npos) {
                location = &h;
                break;
            }
        }
        // Without a target every further round would look at the same answer: it stands.
        if (!location) break;
        std::string target = ResolveURL(URL, HeaderValue(*location));
        Reset();
        result = Request("GET", target);
        if (!result) break;
    }
    return result;
}

bool TMyHTTPSend::Perform(const std::string& method) {
    ResetSocketError();
    CURL* e = curl_->easy;
    CURLM* m = curl_->multi;
    curl_easy_reset(e);

    Transfer t;
    t.session = this;
    t.easy = e;
    const std::string body = Document.Data();
    const std::string upperMethod = AnsiUpperCase(method);
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (curl_url_set(url.get(), CURLUPART_URL, URL.c_str(), CURLU_ALLOW_SPACE | CURLU_DEFAULT_SCHEME) != CURLUE_OK) {
        ResultCode = 0;
        ResultString.clear();
        Headers.clear();
        Document.Clear();
        SetSocketError(CURLE_URL_MALFORMAT, "Bad URL: " + URL);
        return false;
    }
    curl_easy_setopt(e, CURLOPT_CURLU, url.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, Protocol == "1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timeout));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, KeepAlive ? 0L : 1L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caFile = toUtf8(CAFile);
    if (!caFile.empty()) {
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddExtraAuthorities);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &caFile);
    }

    // The proxy is always set explicitly, so that libcurl never picks one up from the environment.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (!SocksIP.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, SocksIP.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPORT, std::atol(SocksPort.c_str()));
        curl_easy_setopt(e, CURLOPT_PROXYTYPE,
                         SocksType == TSocksType::ST_Socks4 ? CURLPROXY_SOCKS4A : CURLPROXY_SOCKS5_HOSTNAME);
        if (!SocksUsername.empty()) {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, SocksUsername.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, SocksPassword.c_str());
        }
    } else if (!ProxyHost.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, ProxyHost.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPORT, std::atol(ProxyPort.c_str()));
        curl_easy_setopt(e, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
        if (!ProxyUser.empty()) {
            curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
        }
    } else {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    }

    // Our header lines go out in our order; libcurl's own defaults for them are switched off.
    curl_slist* lines = nullptr;
    for (const auto& h : Headers)
        if (!h.empty()) lines = curl_slist_append(lines, h.c_str());
    if (!HasHeader(Headers, "ACCEPT:")) lines = curl_slist_append(lines, "Accept:");
    if (!body.empty() && !MimeType.empty() && !HasHeader(Headers, "CONTENT-TYPE:"))
        lines = curl_slist_append(lines, ("Content-Type: " + MimeType).c_str());
    if (body.empty() && !HasHeader(Headers, "CONTENT-TYPE:")) lines = curl_slist_append(lines, "Content-Type:");
    if (!Status100) lines = curl_slist_append(lines, "Expect:");
    if (!HasHeader(Headers, "CONNECTION:")) {
        if (Protocol == "1.0" && KeepAlive) lines = curl_slist_append(lines, "Connection: keep-alive");
        if (Protocol != "1.0" && !KeepAlive) lines = curl_slist_append(lines, "Connection: close");
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(lines, &curl_slist_free_all);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, UserAgent.c_str());
    std::string cookieLine;
    for (const auto& c : Cookies)
        cookieLine += (cookieLine.empty() ? "" : "; ") + c;
    if (!cookieLine.empty()) curl_easy_setopt(e, CURLOPT_COOKIE, cookieLine.c_str());

    if (upperMethod == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (!body.empty() || upperMethod == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        if (method != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    bool aborted = Aborted(), timedOut = false;
    CURLcode rc = CURLE_OK;
    if (!aborted) {
        curl_multi_add_handle(m, e);
        // Polled in short steps so that a time-out without progress and a cancel from another thread
        // end the transfer promptly.
        for (int running = 1;;) {
            // The engine gave up on the transfer (memory): it must not pass for a complete answer.
            if (curl_multi_perform(m, &running) != CURLM_OK) {
                rc = CURLE_OUT_OF_MEMORY;
                break;
            }
            if (!running) break;
            if (Aborted()) {
                aborted = true;
                break;
            }
            if (std::chrono::steady_clock::now() - t.lastActivity > std::chrono::milliseconds(Timeout)) {
                timedOut = true;
                break;
            }
            curl_multi_poll(m, nullptr, 0, 100, nullptr);
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &queued))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) rc = msg->data.result;
        curl_multi_remove_handle(m, e);
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK) aborted = true;
    long osErrno = 0;
    curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osErrno);
    // Drops the handle's references to this call's URL, header list and buffers; connections stay cached.
    curl_easy_reset(e);

    // The answer as far as it arrived.
    Headers = std::move(t.headers);
    ResultCode = 0;
    ResultString.clear();
    MimeType.clear();
    if (!Headers.empty() && Headers.front().rfind("HTTP/", 0) == 0) {
        const std::string& status = Headers.front();
        size_t sp = status.find(' ');
        if (sp != std::string::npos) {
            ResultCode = std::atoi(status.c_str() + sp + 1);
            size_t sp2 = status.find(' ', sp + 1);
            if (sp2 != std::string::npos) ResultString = status.substr(sp2 + 1);
        }
    }
    for (const auto& h : Headers) {
        if (StartsWithText(h, "CONTENT-TYPE:") && MimeType.empty()) {
            MimeType = HeaderValue(h);
        } else if (StartsWithText(h, "SET-COOKIE:")) {
            std::string pair = HeaderValue(h);
            pair = Trim(pair.substr(0, pair.find(';')));
            size_t eq = pair.find('=');
            SetCookie(Trim(pair.substr(0, eq)), eq == std::string::npos ? std::string() : pair.substr(eq + 1));
        }
    }
    Document.Clear();
    Document.Data() = std::move(t.body);
    Document.SetPosition(0);

    if (aborted) {
        SetSocketError(WSAECONNABORTED, "Connection aborted");
    } else if (t.tooLarge) {
        SetSocketError(WSAEMSGSIZE, "Answer larger than " + std::to_string(MaxDocumentSize) + " bytes");
    } else if (timedOut || rc == CURLE_OPERATION_TIMEDOUT) {
        SetSocketError(WSAETIMEDOUT, "Connection timed out");
    } else if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY) {
        SetSocketError(WSAHOST_NOT_FOUND, "Host not found");
    } else if (rc == CURLE_COULDNT_CONNECT) {
        if (osErrno == ENETUNREACH)
            SetSocketError(WSAENETUNREACH, "Network is unreachable");
        else if (osErrno == EHOSTUNREACH)
            SetSocketError(WSAEHOSTUNREACH, "No route to host");
        else if (osErrno == ETIMEDOUT)
            SetSocketError(WSAETIMEDOUT, "Connection timed out");
        else
            SetSocketError(WSAECONNREFUSED, "Connection refused");
    } else if (rc == CURLE_PARTIAL_FILE || rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR ||
               rc == CURLE_SEND_ERROR) {
        SetSocketError(WSAECONNRESET, "Connection reset by peer");
    } else if (rc != CURLE_OK) {
        std::string text = curl_easy_strerror(rc);
        if (errorBuffer[0]) text += std::string(": ") + errorBuffer;
        SetSocketError(static_cast<int>(rc), text);
    }
    return SocketError == 0;
}
