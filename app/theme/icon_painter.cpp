/*
 * Gives the tinted vector item a shared document for the current icon and stroke width, rebuilt
 * through refresh after either property changes; a null icon clears the document.
 */
#include "icon_painter.h"

#include "icon_documents.h"

namespace norv {

IconPainter::IconPainter(QQuickItem* parent) : TintedVectorItem(parent) {}

void IconPainter::setIcon(const AppIconData& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    Q_EMIT iconChanged();
    refresh();
}

void IconPainter::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(width, m_strokeWidth))
        return;
    m_strokeWidth = width;
    Q_EMIT strokeWidthChanged();
    refresh();
}

void IconPainter::refresh()
{
    setDocument(m_icon.isNull() ? nullptr : IconDocuments::document(m_icon, m_strokeWidth));
}

} // namespace norv
