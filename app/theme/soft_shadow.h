#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace norv {

// A blurred rounded-rectangle shadow (a CSS-like box shadow). The item covers
// its caster grown by `extent` on every side; anchor it with margins of
// -extent to the caster. The blur is drawn small and the scene graph scales
// it up, so no full-size image is ever painted.
class SoftShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    // The blur radius; the Gaussian's sigma is about 0.58 of it.
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shapeChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY shapeChanged)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY shapeChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shapeChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal extent READ extent NOTIFY shapeChanged)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal spread() const { return m_spread; }
    void setSpread(qreal spread);
    qreal offsetX() const { return m_offsetX; }
    void setOffsetX(qreal offset);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offset);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal extent() const;

    static qreal sigmaFor(qreal blur);
    // Blurs the alpha of an Alpha8 image in place (three box passes).
    static void gaussianBlur(QImage& alpha, qreal sigma);
    // How many pixels of the shadow share one pixel of its blurred mask.
    static int reductionFor(qreal sigma);
    // `shape` filled and blurred by `sigma` (both in pixels of `pixels`), in
    // an image `reduction` times smaller on each side.
    static QImage blurredMask(const QSize& pixels, const QPainterPath& shape, qreal sigma, int reduction);

    // The shadow at `dpr`, tinted, `reduction` times smaller than the item's
    // pixels; null when there is nothing to draw.
    QImage drawnImage(qreal dpr, int* reduction) const;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

Q_SIGNALS:
    void shapeChanged();

private:
    void changed(qreal& field, qreal value);

    QColor m_color = QColor(0, 0, 0, 64);
    qreal m_blur = 10;
    qreal m_spread = 0;
    qreal m_offsetX = 0;
    qreal m_offsetY = 0;
    qreal m_cornerRadius = 0;
    qint64 m_textureKey = 0;
};

} // namespace norv
