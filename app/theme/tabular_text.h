#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace norv {

// One line of text whose digits all take the same width, so that a changing
// number does not jitter (the base font's figures are proportional and this Qt
// cannot switch on the font's own tabular figures). An empty text takes no room.
class TabularText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(Qt::Alignment horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY
                   horizontalAlignmentChanged)
    // ElideNone or ElideRight; a line wider than the item ends in "…".
    Q_PROPERTY(Qt::TextElideMode elide READ elide WRITE setElide NOTIFY elideChanged)

public:
    // Where each piece of a line goes: digits get a cell of the widest
    // digit's advance and sit centred in it; other text keeps its own advance.
    struct Piece {
        QString text;
        qreal x;
        qreal width;
        bool digit;
    };
    static QList<Piece> layout(const QString& text, const QFontMetricsF& metrics);
    static qreal lineWidth(const QString& text, const QFontMetricsF& metrics);
    // `text`, or its longest start followed by "…" that fits `width`.
    static QString elided(const QString& text, const QFontMetricsF& metrics, qreal width);

    explicit TabularText(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    Qt::Alignment horizontalAlignment() const { return m_alignment; }
    void setHorizontalAlignment(Qt::Alignment alignment);
    Qt::TextElideMode elide() const { return m_elide; }
    void setElide(Qt::TextElideMode elide);

    void paint(QPainter* painter) override;

protected:
    void componentComplete() override;

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void horizontalAlignmentChanged();
    void elideChanged();

private:
    // Where the line's baseline sits: the line is centred vertically.
    static qreal baselineFor(qreal height, const QFontMetricsF& metrics);
    void relayout();
    void placeBaseline();

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Qt::TextElideMode m_elide = Qt::ElideNone;
};

} // namespace norv
