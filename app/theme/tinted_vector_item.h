/*
 * Declares a painted item that draws a shared vector document in one colour; subclasses supply the
 * document through setDocument.
 */
#pragma once

#include <memory>

#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

namespace norv {

// Draws a single-colour vector document square in its bounds, tinted with
// `color`.
class TintedVectorItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TintedVectorItem(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void colorChanged();

protected:
    void setDocument(std::shared_ptr<QSvgRenderer> document);

private:
    QColor m_color = Qt::black;
    // Shared so that several items can draw one renderer; null until a subclass sets it.
    std::shared_ptr<QSvgRenderer> m_document;
};

} // namespace norv
