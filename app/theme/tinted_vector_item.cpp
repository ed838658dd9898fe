/*
 * Paints a shared vector document centred in the largest square that fits the item, then floods
 * the drawn pixels with one colour.
 */
#include "tinted_vector_item.h"

#include <QPainter>

namespace norv {

TintedVectorItem::TintedVectorItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFlag(ItemHasContents, true);
}

void TintedVectorItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void TintedVectorItem::setDocument(std::shared_ptr<QSvgRenderer> document)
{
    // Only repaints; no signal is emitted for a new document.
    if (document == m_document)
        return;
    m_document = std::move(document);
    update();
}

void TintedVectorItem::paint(QPainter* painter)
{
    // No document, or one that failed to load, paints nothing.
    if (!m_document || !m_document->isValid())
        return;
    // A 40×20 item draws into a 20×20 square at (10, 0).
    const qreal side = std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    painter->setRenderHint(QPainter::Antialiasing);
    m_document->render(painter, square);
    // The item's surface holds only the document, so this recolours exactly it.
    painter->setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter->fillRect(boundingRect(), m_color);
}

} // namespace norv
