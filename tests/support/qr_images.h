#pragma once

#include <string>

#include <QImage>
#include <QPainter>
#include <QString>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace testsupport {

// A QR code of `text`, black on white with a quiet zone, `size` pixels square.
inline QImage qrImage(const QString& text, int size = 240)
{
    const ZXing::BitMatrix matrix
        = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text.toStdString(), size, size);
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// Pictures side by side on a white page, as on a screen.
inline QImage sideBySide(const QList<QImage>& pictures, int gap = 80)
{
    int width = gap;
    int height = 0;
    for (const QImage& picture : pictures) {
        width += picture.width() + gap;
        height = std::max(height, picture.height());
    }
    QImage page(width, height + 2 * gap, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    int x = gap;
    for (const QImage& picture : pictures) {
        painter.drawImage(x, gap, picture);
        x += picture.width() + gap;
    }
    return page;
}

} // namespace testsupport
