#include "script/image_process.h"

#include "core/encoding.h"
#include "support/gui_app.h"

#include <QCoreApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A captcha stand-in whose every column has its own colour, so copied columns can be recognised.
QImage stripedPicture(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            img.setPixel(x, y, qRgb(x * 2 % 256, y * 5 % 256, 100));
    return img;
}

int darkPixels(const QImage& img) {
    int dark = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            dark += qGray(img.pixel(x, y)) < 100;
    return dark;
}

class ImageProccessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

} // namespace

TEST_F(ImageProccessTest, SourceIsACopyOfThePictureAndResultStartsEmpty) {
    QImage picture = stripedPicture(120, 40);
    TImageProccess img(picture);
    EXPECT_EQ(img.Source().size(), picture.size());
    EXPECT_EQ(img.Source().pixel(37, 11), picture.pixel(37, 11));
    EXPECT_TRUE(img.ResultBitmap().isNull());
}

TEST_F(ImageProccessTest, SetSizeFillsWithButtonFace) {
    TImageProccess img(stripedPicture(10, 10));
    img.SetSize(30, 20);
    QImage result = img.ResultBitmap();
    ASSERT_EQ(result.size(), QSize(30, 20));
    EXPECT_EQ(QColor(result.pixel(0, 0)), TImageProccess::ButtonFaceColor());
    EXPECT_EQ(QColor(result.pixel(29, 19)), TImageProccess::ButtonFaceColor());
}

TEST_F(ImageProccessTest, CopyRectCopiesColumnsUnscaledAndLeavesTheRestButtonFace) {
    QImage picture = stripedPicture(120, 40);
    TImageProccess img(picture);
    img.SetSize(100, 40);
    img.CopyRect(0, 0, 10, 0, 60, 40);
    QImage result = img.ResultBitmap();
    ASSERT_EQ(result.size(), QSize(100, 40));
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 40; y += 13) {
            QRgb expected = x < 50 ? picture.pixel(x + 10, y) : TImageProccess::ButtonFaceColor().rgb();
            ASSERT_EQ(result.pixel(x, y), expected) << "at " << x << "," << y;
        }
}

TEST_F(ImageProccessTest, CopyRectIsClippedAtBothPictures) {
    QImage picture = stripedPicture(20, 20);
    TImageProccess img(picture);
    img.SetSize(30, 30);
    // Source rectangle runs past the source's right and bottom; destination runs past the result's edge.
    img.CopyRect(25, 25, 10, 10, 40, 40);
    QImage result = img.ResultBitmap();
    EXPECT_EQ(result.size(), QSize(30, 30));
    EXPECT_EQ(result.pixel(25, 25), picture.pixel(10, 10));
    EXPECT_EQ(result.pixel(29, 29), picture.pixel(14, 14));
    EXPECT_EQ(QColor(result.pixel(24, 24)), TImageProccess::ButtonFaceColor());
    // A rectangle starting left of the source keeps its offset: column -5 maps to x 0 and is not copied.
    img.CopyRect(0, 0, -5, 0, 5, 5);
    result = img.ResultBitmap();
    EXPECT_EQ(QColor(result.pixel(4, 0)), TImageProccess::ButtonFaceColor());
    EXPECT_EQ(result.pixel(5, 0), picture.pixel(0, 0));
    EXPECT_EQ(result.pixel(9, 4), picture.pixel(4, 4));
}

TEST_F(ImageProccessTest, DrawingWithoutSetSizeGivesAnEmptyPicture) {
    TImageProccess img(stripedPicture(20, 20));
    img.CopyRect(0, 0, 0, 0, 10, 10);
    img.TextOut(0, 0, "abc");
    EXPECT_TRUE(img.ResultBitmap().isNull());
}

TEST_F(ImageProccessTest, TextOutWritesDarkBoldTextInsideTheResultOnly) {
    TImageProccess img(stripedPicture(20, 20));
    img.SetSize(120, 60);
    img.TextOut(10, 20, fromUtf8("Ж7"));
    QImage result = img.ResultBitmap();
    ASSERT_EQ(result.size(), QSize(120, 60));
    int dark = 0, minX = 1000, minY = 1000, maxY = 0;
    for (int x = 0; x < result.width(); ++x)
        for (int y = 0; y < result.height(); ++y)
            if (qGray(result.pixel(x, y)) < 100) {
                ++dark;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_GT(dark, 30);
    EXPECT_GE(minX, 10);
    EXPECT_GE(minY, 20);
    // 12 points at 96 dpi: glyphs about 16 pixels high, below the top-left corner.
    EXPECT_LE(maxY, 20 + 20);
    EXPECT_GE(maxY - minY, 8);
    // Nothing is drawn above or left of the corner.
    EXPECT_EQ(QColor(result.pixel(5, 5)), TImageProccess::ButtonFaceColor());
}

TEST_F(ImageProccessTest, TextOutIsBoldTwelvePoint) {
    // The same text drawn bold covers more pixels than a regular face of the same size would.
    TImageProccess img(stripedPicture(1, 1));
    img.SetSize(200, 40);
    img.TextOut(0, 0, "IIIIIIII");
    int boldDark = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            boldDark += qGray(img.ResultBitmap().pixel(x, y)) < 100;

    QImage plain(200, 40, QImage::Format_RGB32);
    plain.fill(TImageProccess::ButtonFaceColor());
    {
        QPainter p(&plain);
        QFont f;
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QPoint(0, QFontMetrics(f).ascent()), "IIIIIIII");
    }
    int plainDark = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            plainDark += qGray(plain.pixel(x, y)) < 100;
    EXPECT_GT(boldDark, plainDark);
}

TEST_F(ImageProccessTest, DrawingPastTheEdgesIsClipped) {
    TImageProccess img(stripedPicture(1, 1));
    img.SetSize(40, 20);
    img.TextOut(30, 10, "WWWWWW");
    // The part that fits is drawn.
    EXPECT_GT(darkPixels(img.ResultBitmap().copy(30, 10, 10, 10)), 5);
    EXPECT_EQ(darkPixels(img.ResultBitmap().copy(0, 0, 30, 10)), 0);
    img.TextOut(-500, -500, "W");
    img.TextOut(2147483647, 2147483647, "W");
    img.CopyRect(2147483647, 2147483647, 0, 0, 1, 1);
    img.CopyRect(-2147483647 - 1, 0, -2147483647 - 1, 0, 2147483647, 1);
    EXPECT_EQ(img.ResultBitmap().size(), QSize(40, 20));
}

TEST_F(ImageProccessTest, SetSizeRefusesHugePictures) {
    TImageProccess img(stripedPicture(1, 1));
    EXPECT_THROW(img.SetSize(100000, 100000), std::invalid_argument);
    img.SetSize(-3, 10);
    EXPECT_TRUE(img.ResultBitmap().isNull());
}

TEST(ImageProccessWithoutGui, TextOutFailsClearlyWithoutFonts) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "a GUI application already exists in this process";
    TImageProccess img(QImage(4, 4, QImage::Format_RGB32));
    img.SetSize(40, 20);
    EXPECT_THROW(img.TextOut(0, 0, "abc"), std::runtime_error);
}
