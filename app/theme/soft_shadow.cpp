/*
 * Draws a soft rounded-rectangle shadow as one textured node. The item is the caster grown by a
 * margin of extent() on every side. drawnImage grows the caster by the spread and moves it by the
 * offsets. It then fills it into an alpha mask at a reduced resolution, blurs it with three box
 * passes that approximate a Gaussian, and tints it with the colour. Finished images sit in a
 * shared 16 MiB cache keyed by every parameter and guarded by a mutex. updatePaintNode uploads a
 * texture only when the image it gets differs from the last one uploaded.
 */
#include "soft_shadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

namespace norv {
namespace {

// One box pass of `radius` along every row, values beyond the ends being 0.
void boxRows(QImage& image, int radius)
{
    if (radius <= 0)
        return;
    const int width = image.width();
    const int window = 2 * radius + 1;
    std::vector<uchar> line(static_cast<std::size_t>(width));
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        // The row is copied because it is overwritten while the sum still needs its original
        // values; with radius 1, the row 0, 255, 0 becomes 85, 85, 85.
        std::copy(row, row + width, line.begin());
        int sum = 0;
        for (int x = 0; x <= radius && x < width; ++x)
            sum += line[x];
        for (int x = 0; x < width; ++x) {
            // Adding half the window before dividing rounds to nearest instead of down.
            row[x] = static_cast<uchar>((sum + window / 2) / window);
            if (x + radius + 1 < width)
                sum += line[x + radius + 1];
            if (x - radius >= 0)
                sum -= line[x - radius];
        }
    }
}

// The same along every column, all columns at once a row at a time: walking
// down one column at a time missed the cache on every pixel.
void boxColumns(QImage& image, int radius)
{
    if (radius <= 0)
        return;
    const int width = image.width();
    const int height = image.height();
    const int window = 2 * radius + 1;
    // The columns read from this copy, since the rows of the image are overwritten as the window
    // slides down.
    const QImage source = image.copy();
    std::vector<int> sums(static_cast<std::size_t>(width), 0);
    const auto add = [&](int y, int sign) {
        const uchar* row = source.constScanLine(y);
        for (int x = 0; x < width; ++x)
            sums[x] += sign * row[x];
    };
    for (int y = 0; y <= radius && y < height; ++y)
        add(y, 1);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<uchar>((sums[x] + window / 2) / window);
        if (y + radius + 1 < height)
            add(y + radius + 1, 1);
        if (y - radius >= 0)
            add(y - radius, -1);
    }
}

// Shadows of the same shape (the same button on several screens) are drawn once.
QCache<QString, QImage>& drawnShadows()
{
    // The cost of each entry is the image's size in bytes, so the cache holds at most 16 MiB of
    // drawings and evicts the least recently used ones beyond that.
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    return cache;
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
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

void SoftShadow::setBlur(qreal blur)
{
    // Blur and corner radius are clamped to 0, while the spread and offsets may be negative.
    changed(m_blur, std::max<qreal>(blur, 0));
}
void SoftShadow::setSpread(qreal spread)
{
    changed(m_spread, spread);
}
void SoftShadow::setOffsetX(qreal offset)
{
    changed(m_offsetX, offset);
}
void SoftShadow::setOffsetY(qreal offset)
{
    changed(m_offsetY, offset);
}
void SoftShadow::setCornerRadius(qreal radius)
{
    changed(m_cornerRadius, std::max<qreal>(radius, 0));
}

qreal SoftShadow::sigmaFor(qreal blur)
{
    // A blur of 10 gives 10 × 0.57735 + 0.5 = 6.27; no blur gives 0.
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

qreal SoftShadow::extent() const
{
    // Three sigmas of blur, plus the outward spread, plus the larger offset: blur 10, spread 0 and
    // offset y 4 give ceil(18.82 + 4) = 23 pixels of margin on every side.
    return std::ceil(3 * sigmaFor(m_blur) + std::max<qreal>(m_spread, 0)
                     + std::max(std::abs(m_offsetX), std::abs(m_offsetY)));
}

void SoftShadow::gaussianBlur(QImage& alpha, qreal sigma)
{
    if (sigma <= 0)
        return;
    // Three box widths whose passes approximate the Gaussian.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // The box width is kept odd so each box is centred on its pixel.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // With sigma 2, ideal is √17 ≈ 4.12, lower is 3 and upper is 5. Then m = (48 − 27 − 36 − 9) /
    // −16 = 1.5 rounds to 2, so the passes use widths 3, 3 and 5, that is radii 1, 1 and 2.
    const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int smaller = static_cast<int>(std::lround(m));
    for (int pass = 0; pass < 3; ++pass) {
        const int box = pass < smaller ? lower : upper;
        boxRows(alpha, (box - 1) / 2);
        boxColumns(alpha, (box - 1) / 2);
    }
}

// A sigma of 12.5 gives 4; below 6 there is no reduction, and from 24 on the reduction stays at 8.
int SoftShadow::reductionFor(qreal sigma)
{
    // A wide blur leaves no detail finer than a few pixels: drawing it that
    // coarse and scaling it up looks the same and costs a fraction.
    return std::clamp(static_cast<int>(sigma / 3), 1, 8);
}

QImage SoftShadow::blurredMask(const QSize& pixels, const QPainterPath& shape, qreal sigma, int reduction)
{
    // Rounded up so the reduced mask covers every pixel: 101 × 50 with reduction 4 gives 26 × 13.
    const QSize reduced((pixels.width() + reduction - 1) / reduction, (pixels.height() + reduction - 1) / reduction);
    QImage mask(reduced, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        // The shape is given in full device pixels; the scale lands it on the reduced grid, and
        // the sigma is divided to match.
        maskPainter.scale(1.0 / reduction, 1.0 / reduction);
        maskPainter.fillPath(shape, Qt::black);
    }
    gaussianBlur(mask, sigma / reduction);
    return mask;
}

QImage SoftShadow::drawnImage(qreal dpr, int* reduction) const
{
    const qreal reach = extent();
    const QRectF caster(reach, reach, width() - 2 * reach, height() - 2 * reach);
    // Nothing is drawn when the margins leave no caster or the colour is fully transparent; the
    // caller then keeps its own reduction value.
    if (caster.width() <= 0 || caster.height() <= 0 || m_color.alpha() == 0)
        return {};
    const QRectF shadow = caster.adjusted(-m_spread, -m_spread, m_spread, m_spread).translated(m_offsetX, m_offsetY);
    // A negative spread can shrink the shadow to nothing.
    if (shadow.width() <= 0 || shadow.height() <= 0)
        return {};

    const QSize pixels(std::ceil(width() * dpr), std::ceil(height() * dpr));
    const qreal sigma = sigmaFor(m_blur) * dpr;
    *reduction = reductionFor(sigma);
    // Every value that changes the drawing is in the key, so equal shadows on several items reuse
    // one image.
    const QString key = QStringLiteral("%1x%2@%3 %4 %5 %6,%7 %8 %9")
                            .arg(width())
                            .arg(height())
                            .arg(dpr)
                            .arg(m_blur)
                            .arg(m_spread)
                            .arg(m_offsetX)
                            .arg(m_offsetY)
                            .arg(m_cornerRadius)
                            .arg(m_color.rgba());
    // The lock is held from the lookup through the insert, so a second caller asking for the same
    // key waits and then finds it drawn.
    static QMutex cacheLock;
    QMutexLocker locked(&cacheLock);
    if (const QImage* drawn = drawnShadows().object(key))
        return *drawn;
    // The corner radius grows with the spread and is capped at half the shorter side, so the
    // rounded rectangle stays well formed.
    const qreal radius = std::min(
        {std::max<qreal>(m_cornerRadius + m_spread, 0), shadow.width() / 2, shadow.height() / 2});
    QPainterPath shape;
    shape.addRoundedRect(QRectF(shadow.topLeft() * dpr, shadow.size() * dpr), radius * dpr, radius * dpr);
    const QImage mask = blurredMask(pixels, shape, sigma, *reduction);

    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter tint(&tinted);
        tint.drawImage(0, 0, mask);
        // SourceIn keeps the mask's alpha and takes the colour, so the shadow's opacity follows
        // the blur.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), m_color);
    }
    // The cache gets its own QImage that shares the data, so the returned image and later cache
    // hits have the same cacheKey.
    drawnShadows().insert(key, new QImage(tinted), static_cast<int>(tinted.sizeInBytes()));
    return tinted;
}

QSGNode* SoftShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    const qreal dpr = window()->effectiveDevicePixelRatio();
    int reduction = 1;
    const QImage image = drawnImage(dpr, &reduction);
    if (image.isNull()) {
        // With no image, the old node is deleted and the item shows nothing.
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    // The same drawing is kept on the same texture: a move or a repaint
    // elsewhere does not upload it again.
    if (!node->texture() || image.cacheKey() != m_textureKey) {
        node->setTexture(window()->createTextureFromImage(image));
        m_textureKey = image.cacheKey();
    }
    node->setRect(boundingRect());
    // The image is rounded up to whole pixels; only the part the item covers is shown.
    node->setSourceRect(QRectF(0, 0, width() * dpr / reduction, height() * dpr / reduction));
    return node;
}

void SoftShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a size change alters the drawing; a move changes the item's position, not its node.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void SoftShadow::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // The cache key and pixel size depend on the ratio, so a change of screen redraws the shadow.
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

} // namespace norv
