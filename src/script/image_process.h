#pragma once

#include "core/object.h"

#include <QColor>
#include <QImage>
#include <string_view>

// "Img" in scripts while a gate cleans its captcha: the script composes a new picture (the result) out of
// pieces of the one the site sent (the source) and text of its own.
class TImageProccess : public TObject {
public:
    // The largest result a script may ask for; a captcha is far smaller, and this keeps a script from
    // exhausting memory.
    static constexpr int MaxSide = 4096;

    // The source becomes a copy of the picture, same size, drawn at (0, 0) over white.
    explicit TImageProccess(const QImage& picture);

    // Resizes the result and fills it with the button-face colour, which the brush then keeps.
    // Raises std::invalid_argument beyond MaxSide.
    void SetSize(int width, int height);
    // Copies the source rectangle [left, right) x [top, bottom) unscaled to (x, y) of the result; what falls
    // outside either picture is clipped.
    void CopyRect(int x, int y, int left, int top, int right, int bottom);
    // Writes the text (Windows-1251) in bold 12-point type with its top-left corner at (x, y), over the
    // brush colour; clipped to the result. Needs a QGuiApplication (fonts): std::runtime_error otherwise.
    void TextOut(int x, int y, std::string_view text);

    // The composed picture; empty (null) when the script never called SetSize.
    QImage ResultBitmap() const { return result_; }
    const QImage& Source() const { return source_; }

    // The light grey of the system's button faces that SetSize fills with.
    static QColor ButtonFaceColor() { return QColor(240, 240, 240); }

private:
    QImage source_;
    QImage result_;
    QColor brush_ = Qt::white;
};
