#pragma once

#include "core/object.h"

#include <QImage>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

class TStream;

// Attachment kinds of an MMS attachment record ("Type").
constexpr int mtUnknown = 0;
constexpr int mtImage = 1;
constexpr int mtAudio = 2;

// The bytes of the placeholder picture an MMS carries when it has no attachment of its own: a 1x1 transparent GIF.
std::string_view EmptyGifPicture();

// MIME type of a file extension given with its dot, without regard to case; empty when unknown.
std::string MimeTypeByExtension(std::string_view extension);
// MIME type of a picture by its first four bytes (missing bytes count as 0); empty when unknown.
std::string MimeTypeBySignature(std::string_view firstBytes);
// Attachment kind of a MIME type: "image" gives mtImage, else "audio" or "smaf" gives mtAudio, else mtUnknown.
int MediaTypeOfContentType(std::string_view contentType);

// Raised when data with a known picture signature does not decode; carries the decoder's message.
class EPictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded picture and the kind it was decoded as ("image/png", ...).
class TPicture : public TObject {
public:
    TPicture(std::string mimeType, QImage image) : mimeType_(std::move(mimeType)), image_(std::move(image)) {}
    const std::string& MimeType() const { return mimeType_; }
    const QImage& Image() const { return image_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

private:
    std::string mimeType_;
    QImage image_;
};

// Decodes the whole stream by its signature (JPEG, GIF, PNG, BMP), whatever MIME type it was served with.
// nullptr when the signature is not one of these; EPictureError when it is but the data does not decode.
// The stream is left at position 0.
std::unique_ptr<TPicture> LoadPicture(TStream& stream);
// LoadPicture painted onto a 32-bit bitmap; a null image when the signature is unknown, EPictureError as above.
QImage LoadBitmap(TStream& stream);
