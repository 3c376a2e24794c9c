#pragma once

#include "core/object.h"
#include "core/stream.h"

#include <string>
#include <string_view>

class TPropList;

// Builds the body of an HTML form post, url-encoded or multipart/form-data, with field values converted
// into the gate's charset. "PostData" in scripts; the feedback sender uses one on its own.
class TPostData : public TObject {
public:
    // An empty encoding means ISO-8859-1. The boundary is fixed here for the object's life.
    TPostData(bool multipart, std::string encoding);

    // Empties the body and reopens it.
    void Clear();
    bool MultiPart() const { return multipart_; }
    // Switching the form always empties the body.
    void SetMultiPart(bool multipart);

    // One form field: name=value in a url-encoded body, a form-data part in a multipart one.
    void Add(std::string_view name, std::string_view value);
    // A file part from an attachment record ("FileName", "ContentType", "Stream"); nullptr gives an empty
    // part. Does nothing in a url-encoded body.
    void AddData(std::string_view name, const TPropList* attachment);
    void AddRawData(std::string_view data);
    // Writes the multipart end line once; later calls do nothing until Clear.
    void CloseBody();
    // Closes the body; the stream is rewound to its start.
    TMemoryStream& Data();
    // Closes the body and returns all of it.
    std::string Text();

    const std::string& Bound() const { return boundary_; }
    const std::string& Encoding() const { return encoding_; }
    bool Closed() const { return closed_; }
    // The content type that goes with the body: "multipart/form-data; boundary=..." or
    // "application/x-www-form-urlencoded".
    std::string ContentType() const;

    int64_t Size() const { return body_.Size(); }
    // An addition that would make the body longer than this many bytes raises std::length_error and adds
    // nothing; 0 means no limit. Scripts run with their interpreter's text limit.
    void SetSizeLimit(size_t bytes) { sizeLimit_ = bytes; }

    const std::string& UnsafeFormName() const { return unsafeName_; }
    void SetUnsafeFormName(std::string chars) { unsafeName_ = std::move(chars); }
    const std::string& UnsafeFormElem() const { return unsafeValue_; }
    void SetUnsafeFormElem(std::string chars) { unsafeValue_ = std::move(chars); }

private:
    void checkRoom(size_t bytes) const;
    // Every addition is built whole first and written by one Append, so a refused one leaves nothing behind.
    void Append(std::string_view bytes);

    bool closed_ = false;
    TMemoryStream body_;
    bool multipart_;
    std::string boundary_;
    std::string encoding_;
    std::string unsafeName_;
    std::string unsafeValue_;
    size_t sizeLimit_ = 0;
};
