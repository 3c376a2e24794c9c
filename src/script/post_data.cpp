#include "script/post_data.h"

#include "core/proplist.h"
#include "core/utils.h"

#include <cstdio>
#include <stdexcept>

namespace {

const char* const CRLF = "\r\n";

std::string newBoundary() {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(RandomInt(2147483647)));
    return std::string(hex) + "_Zelnoria_boundary";
}

} // namespace

TPostData::TPostData(bool multipart, std::string encoding)
    : multipart_(multipart), boundary_(newBoundary()), encoding_(std::move(encoding)), unsafeName_(URLSpecialChar),
      unsafeValue_(std::string(URLFullSpecialChar).append(URLSpecialChar)) {}

void TPostData::Clear() {
    body_.Clear();
    closed_ = false;
}

void TPostData::SetMultiPart(bool multipart) {
    multipart_ = multipart;
    Clear();
}

void TPostData::checkRoom(size_t bytes) const {
    if (sizeLimit_ > 0 && static_cast<size_t>(body_.Size()) + bytes > sizeLimit_)
        throw std::length_error("PostData: the body would grow beyond " + std::to_string(sizeLimit_) + " bytes");
}

// Fields go at the end of the body even after Data has rewound the stream, so nothing is overwritten.
void TPostData::Append(std::string_view bytes) {
    checkRoom(bytes.size());
    body_.SetPosition(body_.Size());
    body_.WriteString(bytes);
}

void TPostData::Add(std::string_view name, std::string_view value) {
    std::string escapedName = EncodeFormElemEx(name, unsafeName_);
    if (!multipart_) {
        std::string field;
        if (body_.Size() > 0) field += '&';
        field += escapedName;
        field += '=';
        field += ConvertAndEncodeFormElemEx(value, encoding_, unsafeValue_);
        Append(field);
        return;
    }
    std::string part = "--" + boundary_ + CRLF;
    part += "content-disposition: form-data; name=\"" + escapedName + "\"" + CRLF;
    part += CRLF;
    part += ConvertToEncoding(value, encoding_);
    part += CRLF;
    Append(part);
}

void TPostData::AddData(std::string_view name, const TPropList* attachment) {
    if (!multipart_) return;
    std::string fileName;
    if (attachment)
        fileName = ConvertAndEncodeFormElemEx(attachment->ValueNamed("FileName").asString(), encoding_, unsafeName_);
    std::string part = "--" + boundary_ + CRLF;
    part += "Content-disposition: form-data; name=\"" + EncodeFormElemEx(name, unsafeName_) + "\"; filename=\"" +
            fileName + "\"" + CRLF;
    if (!attachment) {
        part += CRLF;
        part += CRLF;
        Append(part);
        return;
    }
    part += "Content-Type: " + attachment->ValueNamed("ContentType").asString() + CRLF;
    part += CRLF;
    auto* stream =
        attachment->IsObjectNamed("Stream") ? dynamic_cast<TStream*>(attachment->ObjectNamed("Stream")) : nullptr;
    if (stream) {
        checkRoom(part.size() + static_cast<size_t>(stream->Size()) + 2);
        part += stream->ReadAll();
    }
    part += CRLF;
    Append(part);
}

void TPostData::AddRawData(std::string_view data) {
    Append(data);
}

void TPostData::CloseBody() {
    if (closed_) return;
    if (multipart_) Append("--" + boundary_ + "--" + CRLF);
    closed_ = true;
}

TMemoryStream& TPostData::Data() {
    CloseBody();
    body_.SetPosition(0);
    return body_;
}

std::string TPostData::Text() {
    CloseBody();
    body_.SetPosition(body_.Size());
    return body_.Data();
}

std::string TPostData::ContentType() const {
    return multipart_ ? "multipart/form-data; boundary=" + boundary_ : "application/x-www-form-urlencoded";
}
