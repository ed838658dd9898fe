#include "soft_shadow.h"

#include <cmath>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace norv {
namespace {

// One box pass of `radius` along rows (or columns when `vertical`).
void boxPass(QImage& image, int radius, bool vertical)
{
    if (radius <= 0)
        return;
    const int width = image.width();
    const int height = image.height();
    const int lines = vertical ? width : height;
    const int length = vertical ? height : width;
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    std::vector<int> line(static_cast<std::size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& {
            return vertical ? bits[i * stride + l] : bits[l * stride + i];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = at(i);
        auto value = [&](int i) { return (i < 0 || i >= length) ? 0 : line[static_cast<std::size_t>(i)]; };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += value(i);
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>((sum + window / 2) / window);
            sum += value(i + radius + 1) - value(i - radius);
        }
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SoftShadow::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT shapeChanged();
    update();
}

void SoftShadow::changed(qreal& field, qreal value)
{
    if (qFuzzyCompare(field, value))
        return;
    field = value;
    Q_EMIT shapeChanged();
    update();
}

void SoftShadow::setBlur(qreal blur) { changed(m_blur, std::max<qreal>(blur, 0)); }
void SoftShadow::setSpread(qreal spread) { changed(m_spread, spread); }
void SoftShadow::setOffsetX(qreal offset) { changed(m_offsetX, offset); }
void SoftShadow::setOffsetY(qreal offset) { changed(m_offsetY, offset); }
void SoftShadow::setCornerRadius(qreal radius) { changed(m_cornerRadius, std::max<qreal>(radius, 0)); }

qreal SoftShadow::sigmaFor(qreal blur)
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

qreal SoftShadow::extent() const
{
    return std::ceil(3 * sigmaFor(m_blur) + std::max<qreal>(m_spread, 0) + std::max(std::abs(m_offsetX), std::abs(m_offsetY)));
}

void SoftShadow::gaussianBlur(QImage& alpha, qreal sigma)
{
    if (sigma <= 0)
        return;
    // Three box widths whose passes approximate the Gaussian.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int smaller = static_cast<int>(std::lround(m));
    for (int pass = 0; pass < 3; ++pass) {
        const int box = pass < smaller ? lower : upper;
        boxPass(alpha, (box - 1) / 2, false);
        boxPass(alpha, (box - 1) / 2, true);
    }
}

void SoftShadow::paint(QPainter* painter)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal reach = extent();
    const QRectF caster(reach, reach, width() - 2 * reach, height() - 2 * reach);
    if (caster.width() <= 0 || caster.height() <= 0 || m_color.alpha() == 0)
        return;
    const QRectF shadow =
        caster.adjusted(-m_spread, -m_spread, m_spread, m_spread).translated(m_offsetX, m_offsetY);
    if (shadow.width() <= 0 || shadow.height() <= 0)
        return;

    QImage mask(QSize(std::ceil(width() * dpr), std::ceil(height() * dpr)), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(dpr, dpr);
        const qreal radius = std::min({std::max<qreal>(m_cornerRadius + m_spread, 0), shadow.width() / 2,
                                       shadow.height() / 2});
        QPainterPath path;
        path.addRoundedRect(shadow, radius, radius);
        maskPainter.fillPath(path, Qt::black);
    }
    gaussianBlur(mask, sigmaFor(m_blur) * dpr);

    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter tint(&tinted);
        tint.drawImage(0, 0, mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), m_color);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), tinted);
}

} // namespace norv
