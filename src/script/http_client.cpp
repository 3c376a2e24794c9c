#include "script/http_client.h"

#include "core/utils.h"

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
            std::string whole = Trim(l);
            if (!whole.empty()) SetValue(whole, Variant(whole));
            continue;
        }
        SetValue(Trim(l.substr(0, colon)), Variant(Trim(l.substr(colon + 1))));
    }
}
