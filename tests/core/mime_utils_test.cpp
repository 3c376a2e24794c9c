#include "core/stream.h"
#include "core/utils.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A GIF of one colour: Qt reads GIF but cannot write it. Every pixel is a literal LZW code of 3 bits, with a
// clear code after every two so that the code width never grows.
std::string encodeGif(int width, int height) {
    std::string gif = "GIF89a";
    auto word = [&gif](int v) {
        gif += static_cast<char>(v & 0xFF);
        gif += static_cast<char>(v >> 8);
    };
    word(width);
    word(height);
    gif += std::string("\x80\x00\x00", 3);             // global table of 2 colours
    gif += std::string("\xC8\x1E\x28\x00\x00\x00", 6); // (200, 30, 40) and black
    gif += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    gif += '\0';
    gif += '\x02'; // minimum code size
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    auto code = [&](int c) {
        bits |= static_cast<uint32_t>(c) << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0) code(4); // clear
        code(0);
    }
    code(5); // end of information
    if (count > 0) data += static_cast<char>(bits & 0xFF);
    for (size_t i = 0; i < data.size(); i += 255) {
        const std::string block = data.substr(i, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    gif += '\0';
    gif += ';';
    return gif;
}

// A real picture of the given format, filled with (200, 30, 40).
std::string encodePicture(const char* format, int width, int height) {
    if (std::string(format) == "GIF") return encodeGif(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

TEST(MimeUtils, MimeTypeByExtensionUsesTheFixedTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".jpg", "image/jpeg"},
        {".JPG", "image/jpeg"},
        {".gif", "image/gif"},
        {".Png", "image/png"},
        {".bmp", "image/bmp"},
        {".wav", "audio/x-wav"},
        {".mp3", "audio/mpeg"},
        {".mid", "audio/mid"},
        {".mmf", "application/vnd.smaf"},
        {".jpeg", ""},
        {"jpg", ""},
        {"", ""},
        {".txt", ""},
    };
    for (const auto& [extension, mime] : cases)
        EXPECT_EQ(MimeTypeByExtension(extension), mime) << extension;
}

TEST(MimeUtils, MimeTypeBySignatureReadsTheFirstBytes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("\xFF\xD8\xFF\xE0", 4), "image/jpeg"},
        {"GIF8", "image/gif"},
        {"\x89PNG", "image/png"},
        {"xPNG", "image/png"},
        {"BM\x01\x02", "image/bmp"},
        {"BM", "image/bmp"},
        {std::string("\xFF\xD8", 2), ""},
        {"RIFF", ""},
        {"", ""},
    };
    for (const auto& [bytes, mime] : cases)
        EXPECT_EQ(MimeTypeBySignature(bytes), mime) << bytes;
}

TEST(MimeUtils, MediaTypeOfContentTypeDerivesAttachmentKind) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"image/gif", mtImage},  {"IMAGE/JPEG", mtImage},           {"audio/x-wav", mtAudio},
        {"Audio/mpeg", mtAudio}, {"application/vnd.smaf", mtAudio}, {"application/zip", mtUnknown},
        {"", mtUnknown},
    };
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(MediaTypeOfContentType(type), kind) << type;
}

TEST(MimeUtils, LoadPictureDecodesBySignature) {
    const std::vector<std::pair<const char*, std::string>> formats = {
        {"PNG", "image/png"}, {"GIF", "image/gif"}, {"JPEG", "image/jpeg"}, {"BMP", "image/bmp"}};
    for (const auto& [format, mime] : formats) {
        TMemoryStream stream(encodePicture(format, 7, 5));
        ASSERT_EQ(MimeTypeBySignature(stream.Data().substr(0, 4)), mime) << format;
        stream.SetPosition(3);
        std::unique_ptr<TPicture> picture = LoadPicture(stream);
        ASSERT_NE(picture, nullptr) << format;
        EXPECT_EQ(picture->MimeType(), mime);
        EXPECT_EQ(picture->Width(), 7);
        EXPECT_EQ(picture->Height(), 5);
        if (mime != "image/jpeg") {
            EXPECT_EQ(picture->Image().pixelColor(3, 2), QColor(200, 30, 40)) << format;
        }
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(MimeUtils, LoadPictureIgnoresTheExtensionOfTheContent) {
    // GIF bytes stay a GIF picture even where the caller believed it was a JPEG.
    TMemoryStream stream(encodePicture("GIF", 3, 2));
    auto picture = LoadPicture(stream);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->MimeType(), "image/gif");
}

TEST(MimeUtils, PlaceholderIsAOneByOneGif) {
    TMemoryStream stream{std::string(EmptyGifPicture())};
    auto picture = LoadPicture(stream);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->MimeType(), "image/gif");
    EXPECT_EQ(picture->Width(), 1);
    EXPECT_EQ(picture->Height(), 1);
}

TEST(MimeUtils, LoadPictureOfUnknownSignatureGivesNone) {
    TMemoryStream text("hello, world");
    EXPECT_EQ(LoadPicture(text), nullptr);
    TMemoryStream empty;
    EXPECT_EQ(LoadPicture(empty), nullptr);
    EXPECT_TRUE(LoadBitmap(empty).isNull());
}

TEST(MimeUtils, LoadPictureOfBrokenPictureRaisesDecoderError) {
    std::string png = encodePicture("PNG", 4, 4);
    TMemoryStream truncated(png.substr(0, 20));
    EXPECT_THROW(LoadPicture(truncated), EPictureError);
    TMemoryStream garbage(std::string("\xFF\xD8\xFF") + std::string(50, 'x'));
    EXPECT_THROW(LoadBitmap(garbage), EPictureError);
}

TEST(MimeUtils, LoadBitmapPaintsThePicture) {
    TMemoryStream stream(encodePicture("PNG", 6, 3));
    const QImage bitmap = LoadBitmap(stream);
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(bitmap.size(), QSize(6, 3));
    EXPECT_EQ(bitmap.pixelColor(2, 1), QColor(200, 30, 40));
}

} // namespace
