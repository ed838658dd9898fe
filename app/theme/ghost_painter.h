#pragma once

#include "tinted_vector_item.h"

namespace norv {

// Paints the ghost logo (one filled path); GhostMark wraps it.
class GhostPainter : public TintedVectorItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GhostPainter(QQuickItem* parent = nullptr);

    static QByteArray svg();
};

} // namespace norv
