#pragma once

#include "app_icon_data.h"
#include "tinted_vector_item.h"

namespace norv {

// Paints one outline icon; AppIcon wraps it with theme defaults and a label.
class IconPainter : public TintedVectorItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(norv::AppIconData icon READ icon WRITE setIcon NOTIFY iconChanged)
    // Zero or less: the icon's own stroke width.
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)

public:
    explicit IconPainter(QQuickItem* parent = nullptr);

    AppIconData icon() const { return m_icon; }
    void setIcon(const AppIconData& icon);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);

Q_SIGNALS:
    void iconChanged();
    void strokeWidthChanged();

private:
    void refresh();

    AppIconData m_icon;
    qreal m_strokeWidth = 0;
};

} // namespace norv
