#pragma once

#include "core/object.h"
#include "core/stream.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class THTTPLogger;

// The network settings a session takes its proxy from (the Network group of the settings). Tests fill it
// directly; the program fills it from the settings object.
struct TNetworkSettings {
    std::string Proxy = "IE"; // "IE", "Direct", "HTTP", "SOCKS4", "SOCKS5", without regard to case
    std::string ProxyHost;
    int32_t ProxyPort = 0;
    bool ProxyAuth = false;
    std::string ProxyName;
    std::string ProxyPass;
    // PEM file of extra certificate authorities trusted besides the system's store; empty for none.
    std::string CAFile;
};

// The settings' Network group (and the extra CA file named by `Network\CAFile`); the defaults when no
// settings object exists yet.
TNetworkSettings NetworkSettingsFromOptions();

// The operating system's proxy for a scheme. On Linux that is the <scheme>_proxy environment variable
// (lower case first, then upper case), else all_proxy/ALL_PROXY; empty host when none is set.
struct TProxySetting {
    std::string Host;
    std::string Port;
};
TProxySetting GetIEProxy(const std::string& scheme);

enum class TSocksType { ST_Socks4, ST_Socks5 };

// Windows socket error numbers, kept on every platform so that error texts read the same everywhere.
// Failures without a socket number carry libcurl's code (1..99) and its text.
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAHOST_NOT_FOUND = 11001;

// The program's HTTP session: one connection cache, cookie list and proxy for a series of requests made
// by one thread at a time. Redirects and cookies are handled here, not by libcurl, so that gates see every
// hop and every cookie exactly as the server sent it.
class TMyHTTPSend : public TObject {
public:
    static constexpr int DefaultTimeout = 90000;

    // Takes the proxy from the settings once (ApplyProxy); later changes of them do not reach this session.
    // Without settings: the program's (NetworkSettingsFromOptions).
    TMyHTTPSend();
    explicit TMyHTTPSend(const TNetworkSettings& settings, int timeoutMs = DefaultTimeout);
    ~TMyHTTPSend() override;
    TMyHTTPSend(const TMyHTTPSend&) = delete;
    TMyHTTPSend& operator=(const TMyHTTPSend&) = delete;

    // The URL of the request under way; after redirects, the URL of the last request made.
    std::string URL;
    // Whether HTTPMethod follows 3xx answers itself.
    bool FollowRedirects = false;
    // Receives each request and answer; not owned.
    THTTPLogger* Logger = nullptr;

    // Header lines ("Name: value") sent with the next request; after a request the answer's status line,
    // its header lines and the empty line that ended them.
    std::vector<std::string> Headers;
    // The request body before a request, the answer body after it (position 0).
    TMemoryStream Document;
    // The request's content type; after a request the answer's (empty when it named none).
    std::string MimeType = "text/html";
    // Entries "name=value", kept across the requests of the session.
    std::vector<std::string> Cookies;
    int ResultCode = 0;
    std::string ResultString; // the reason phrase of the status line
    std::string Protocol = "1.0";
    std::string UserAgent = "Mozilla/4.0 (compatible; Zelnoria)";
    bool KeepAlive = true;
    // Wait for a "100 Continue" before sending a body; off sends the body at once.
    bool Status100 = false;
    // Milliseconds without any progress after which a request is given up (socket error 10060).
    int Timeout = DefaultTimeout;
    // An answer body kept in memory may grow to this many bytes; a larger one (a page that never ends)
    // fails the request with socket error 10040 instead of exhausting memory. Downloads into
    // OutputStream are not limited.
    static constexpr int64_t DefaultMaxDocumentSize = 64 * 1024 * 1024;
    int64_t MaxDocumentSize = DefaultMaxDocumentSize;

    // Last socket error: 0 when none.
    int SocketError = 0;
    std::string SocketErrorDesc;
    void ResetSocketError() {
        SocketError = 0;
        SocketErrorDesc.clear();
    }

    // HTTP proxy (empty host for none) and SOCKS proxy (empty SocksIP for none); they take effect on the
    // next request.
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    TSocksType SocksType = TSocksType::ST_Socks5;
    std::string SocksIP, SocksPort, SocksUsername, SocksPassword;
    // Extra certificate authorities for HTTPS (PEM file); the system's store is always trusted.
    std::string CAFile;

    // Called on the requesting thread while a request runs: bytes of the answer body so far and the size
    // the server announced (0 when unknown). A download shows its progress from here and may Abort.
    std::function<void(int64_t received, int64_t total)> OnReceive;
    // When set, answer bodies are written into this stream as they arrive and Document stays empty
    // (downloads that should not sit in memory). Not owned.
    TStream* OutputStream = nullptr;

    // Empties the document and the header lines and sets the MIME type to "text/html".
    void Clear();
    // Clear, then the five standard request headers. Cookies, URL, proxy and profile stay.
    void Reset();
    // Performs the request; true when a complete answer arrived (a reset at its end counts as complete).
    // Follows redirects when FollowRedirects is set. Exceptions of the logger go through to the caller.
    bool HTTPMethod(const std::string& method, const std::string& url);
    // Sets the proxy fields from the settings.
    void ApplyProxy(const TNetworkSettings& settings);
    // Turns a redirect target into an absolute URL against the current one.
    static std::string ResolveURL(const std::string& current, const std::string& location);

    // The value of a cookie, empty when there is none.
    std::string CookieValue(const std::string& name) const;
    // Sets a cookie, replacing one of the same name; an empty value removes it.
    void SetCookie(const std::string& name, const std::string& value);

    // Stops a running request from any thread (it fails with 10053) and makes later requests fail at once
    // until ClearAbort.
    void Abort() { aborted_.store(true); }
    void ClearAbort() { aborted_.store(false); }
    bool Aborted() const { return aborted_.load(); }

private:
    // One request without redirects: steps of logging, the transfer and the reset tolerance.
    bool Request(const std::string& method, const std::string& url);
    bool ProcessRedirects();
    bool Perform(const std::string& method);
    void SetSocketError(int number, std::string description);

    struct Transfer;
    struct CurlHandles;
    std::unique_ptr<CurlHandles> curl_;
    std::atomic<bool> aborted_{false};
};
