#include "core/mime_utils.h"

#include "core/encoding.h"
#include "core/stream.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>

std::string_view EmptyGifPicture() {
    static constexpr unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                             0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                             0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                             0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return {reinterpret_cast<const char*>(kGif), sizeof kGif};
}

std::string MimeTypeByExtension(std::string_view extension) {
    static const struct {
        const char* extension;
        const char* mimeType;
    } kTable[] = {{".jpg", "image/jpeg"}, {".gif", "image/gif"},           {".png", "image/png"},
                  {".bmp", "image/bmp"},  {".wav", "audio/x-wav"},         {".mp3", "audio/mpeg"},
                  {".mid", "audio/mid"},  {".mmf", "application/vnd.smaf"}};
    for (const auto& row : kTable)
        if (AnsiSameText(extension, row.extension)) return row.mimeType;
    return {};
}

std::string MimeTypeBySignature(std::string_view firstBytes) {
    unsigned char b[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < firstBytes.size(); ++i)
        b[i] = static_cast<unsigned char>(firstBytes[i]);
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "image/jpeg";
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return "image/gif";
    if (b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return "image/png";
    if (b[0] == 'B' && b[1] == 'M') return "image/bmp";
    return {};
}

int MediaTypeOfContentType(std::string_view contentType) {
    const std::string lower = AnsiLowerCase(contentType);
    if (lower.find("image") != std::string::npos) return mtImage;
    if (lower.find("audio") != std::string::npos || lower.find("smaf") != std::string::npos) return mtAudio;
    return mtUnknown;
}

std::unique_ptr<TPicture> LoadPicture(TStream& stream) {
    char head[4] = {0, 0, 0, 0};
    stream.SetPosition(0);
    const int64_t got = stream.Read(head, 4);
    stream.SetPosition(0);
    std::string mimeType = MimeTypeBySignature(std::string_view(head, static_cast<size_t>(got < 0 ? 0 : got)));
    const char* format = mimeType == "image/jpeg"  ? "jpeg"
                         : mimeType == "image/gif" ? "gif"
                         : mimeType == "image/png" ? "png"
                         : mimeType == "image/bmp" ? "bmp"
                                                   : nullptr;
    if (!format) return nullptr;

    QByteArray bytes = QByteArray::fromStdString(stream.ReadAll());
    stream.SetPosition(0);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is fixed by the signature: the reader must not guess another decoder from the content.
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        throw EPictureError("cannot decode " + mimeType + " picture: " + reader.errorString().toStdString());
    return std::make_unique<TPicture>(std::move(mimeType), std::move(image));
}

QImage LoadBitmap(TStream& stream) {
    std::unique_ptr<TPicture> picture = LoadPicture(stream);
    if (!picture) return {};
    QImage bitmap(picture->Image().size(), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture->Image());
    painter.end();
    return bitmap;
}
