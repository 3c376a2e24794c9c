#include "script/http_client.h"

namespace {

std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

} // namespace

THTTPClient::THTTPClient() : headers_(std::make_unique<TPropList>()) {}

THTTPClient::~THTTPClient() = default;

void THTTPClient::HTTPMethod(std::string_view method, std::string_view url) {
    if (!handler_)
        throw EHTTPClientError("HTTP.HTTPMethod(" + std::string(method) + ", " + std::string(url) +
                               "): no gate performs requests for this object");
    handler_(method, url);
}

void THTTPClient::ClearRequest() {
    Clear();
    headers_->Clear();
}

void THTTPClient::PublishAnswer(std::string_view url, const std::vector<std::string>& headerLines) {
    SetValue("URL", Variant(url));
    for (const std::string& line : headerLines) {
        std::string_view l = line;
        size_t colon = l.find(':');
        if (colon == std::string_view::npos) {
            std::string_view whole = trimmed(l);
            if (!whole.empty()) SetValue(whole, Variant(whole));
            continue;
        }
        SetValue(trimmed(l.substr(0, colon)), Variant(trimmed(l.substr(colon + 1))));
    }
}
