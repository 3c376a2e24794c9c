#include "script/image_process.h"

#include "core/qt_text.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <cstdint>
#include <stdexcept>
#include <string>

TImageProccess::TImageProccess(const QImage& picture) {
    if (picture.isNull()) return;
    source_ = QImage(picture.size(), QImage::Format_RGB32);
    source_.fill(Qt::white);
    QPainter p(&source_);
    p.drawImage(0, 0, picture);
}

void TImageProccess::SetSize(int width, int height) {
    if (width > MaxSide || height > MaxSide)
        throw std::invalid_argument("Img.SetSize(" + std::to_string(width) + ", " + std::to_string(height) +
                                    "): a picture may be at most " + std::to_string(MaxSide) + " pixels wide and high");
    if (width <= 0 || height <= 0) {
        result_ = QImage();
    } else {
        result_ = QImage(width, height, QImage::Format_RGB32);
        result_.fill(ButtonFaceColor());
    }
    brush_ = ButtonFaceColor();
}

void TImageProccess::CopyRect(int x, int y, int left, int top, int right, int bottom) {
    if (result_.isNull() || source_.isNull() || right <= left || bottom <= top) return;
    // Only the part of the rectangle that lies on the source is copied; it keeps its offset from (x, y).
    QRect wanted(QPoint(left, top), QPoint(right - 1, bottom - 1));
    QRect from = wanted.intersected(source_.rect());
    if (from.isEmpty()) return;
    // Wide arithmetic: scripts may pass any 32-bit coordinates.
    int64_t toX = int64_t{x} + from.left() - left, toY = int64_t{y} + from.top() - top;
    if (toX >= result_.width() || toY >= result_.height() || toX + from.width() <= 0 || toY + from.height() <= 0)
        return;
    QPainter p(&result_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(static_cast<int>(toX), static_cast<int>(toY)), source_, from);
}

void TImageProccess::TextOut(int x, int y, std::string_view text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error(
            "Img.TextOut: drawing text needs the program's fonts, which this process has not loaded");
    // Text starting right of or below the picture cannot reach it; this also keeps y + ascent in range.
    if (result_.isNull() || text.empty() || x >= result_.width() || y >= result_.height()) return;
    QFont font;
    font.setBold(true);
    // 12 points on the 96-dpi canvas of the program's home platform.
    font.setPixelSize(16);
    QPainter p(&result_);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBackground(brush_);
    p.setBackgroundMode(Qt::OpaqueMode);
    QFontMetrics metrics(font);
    p.drawText(QPoint(x, y + metrics.ascent()), toQString(text));
}
