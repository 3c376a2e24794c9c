#pragma once

#include "core/proplist.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised by HTTPMethod when no gate has taken the object over (no request handler set).
class EHTTPClientError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "HTTP" in scripts: the settings of the gate's next request, and in its own entries the last response
// ("URL" and one entry per header line). The gate that owns the object sets the request handler.
class THTTPClient : public TPropList {
public:
    // Performs a script request (method, URL) through the owning gate.
    using RequestHandler = std::function<void(std::string_view method, std::string_view url)>;

    THTTPClient();
    ~THTTPClient() override;

    const char* ClassName() const override { return "THTTPClient"; }

    void SetRequestHandler(RequestHandler handler) { handler_ = std::move(handler); }
    bool HasRequestHandler() const { return static_cast<bool>(handler_); }
    // Calls the request handler; EHTTPClientError when none is set.
    void HTTPMethod(std::string_view method, std::string_view url);

    // Extra request header lines, name -> value.
    TPropList& Headers() { return *headers_; }
    const TPropList& Headers() const { return *headers_; }

    const std::string& CustomMime() const { return customMime_; }
    void SetCustomMime(std::string v) { customMime_ = std::move(v); }
    bool HandleRedirects() const { return handleRedirects_; }
    void SetHandleRedirects(bool v) { handleRedirects_ = v; }
    const std::string& CustomUserAgent() const { return customUserAgent_; }
    void SetCustomUserAgent(std::string v) { customUserAgent_ = std::move(v); }
    bool DontLoadResult() const { return dontLoadResult_; }
    void SetDontLoadResult(bool v) { dontLoadResult_ = v; }
    const std::string& Referer() const { return referer_; }
    void SetReferer(std::string v) { referer_ = std::move(v); }
    const std::string& Protocol() const { return protocol_; }
    void SetProtocol(std::string v) { protocol_ = std::move(v); }

    // Empties the published answer (the list's own entries) and the extra headers, as at the start and
    // the end of every gate request.
    void ClearRequest();
    // Publishes a response: "URL" = the address the request ended at, then one entry per header line,
    // name before the first ":" and value after it, both trimmed; a line without ":" is its own name and
    // value, and the last of several lines with one name wins.
    void PublishAnswer(std::string_view url, const std::vector<std::string>& headerLines);

private:
    RequestHandler handler_;
    std::unique_ptr<TPropList> headers_;
    std::string customMime_;
    bool handleRedirects_ = true;
    std::string customUserAgent_;
    bool dontLoadResult_ = false;
    std::string referer_;
    std::string protocol_;
};
