/*
 * Paints one line in which every digit occupies a cell as wide as the font's widest digit, while
 * other characters keep their own advance. layout places the pieces, and width, elision and
 * painting all measure through it, so size and drawing agree. Text and font changes relayout once
 * the component is complete; colour, alignment and elide only repaint.
 */
#include "tabular_text.h"

#include <QPainter>

namespace norv {
namespace {

// The widest digit advance makes a cell that any digit fits.
qreal digitCell(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

} // namespace

// Each digit becomes its own piece, one cell wide; runs of other characters are measured whole,
// which keeps kerning inside a run. With cell 8 and '.' advancing 3, "1.5" gives 1 at 0, . at 8
// and 5 at 11, for a width of 19.
QList<TabularText::Piece> TabularText::layout(const QString& text, const QFontMetricsF& metrics)
{
    const qreal cell = digitCell(metrics);
    QList<Piece> pieces;
    qreal x = 0;
    QString run;
    auto flushRun = [&]() {
        if (run.isEmpty())
            return;
        const qreal width = metrics.horizontalAdvance(run);
        pieces.append({run, x, width, false});
        x += width;
        run.clear();
    };
    for (const QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            flushRun();
            pieces.append({QString(ch), x, cell, true});
            x += cell;
        } else {
            run += ch;
        }
    }
    flushRun();
    return pieces;
}

qreal TabularText::lineWidth(const QString& text, const QFontMetricsF& metrics)
{
    const auto pieces = layout(text, metrics);
    // The last piece ends the line; an empty text is 0 wide.
    return pieces.isEmpty() ? 0 : pieces.last().x + pieces.last().width;
}

QString TabularText::elided(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    if (lineWidth(text, metrics) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    QString cut = text;
    while (!cut.isEmpty()) {
        // A trailing low surrogate is chopped together with its high half, so no broken character
        // is measured.
        cut.chop(cut.size() > 1 && cut.back().isLowSurrogate() ? 2 : 1);
        const QString candidate = cut.trimmed() + ellipsis;
        if (lineWidth(candidate, metrics) <= width)
            return candidate;
    }
    // Even the ellipsis alone may be wider than width; it is returned anyway.
    return ellipsis;
}

TabularText::TabularText(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Baseline anchors (a number beside its unit) follow the painted line.
    connect(this, &QQuickItem::heightChanged, this, &TabularText::placeBaseline);
}

void TabularText::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    relayout();
}

void TabularText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    relayout();
}

void TabularText::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    Q_EMIT fontChanged();
    relayout();
}

void TabularText::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void TabularText::setHorizontalAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Q_EMIT horizontalAlignmentChanged();
    update();
}

void TabularText::setElide(Qt::TextElideMode elide)
{
    if (elide == m_elide)
        return;
    m_elide = elide;
    Q_EMIT elideChanged();
    update();
}

void TabularText::relayout()
{
    // QML sets the font one part at a time (family, size, weight): laying out
    // each step would make a font engine for every font on the way.
    if (!isComponentComplete())
        return;
    if (m_text.isEmpty()) {
        // Nothing to show takes no room and loads no font (a latency not yet
        // measured is an empty text in every row).
        setImplicitSize(0, 0);
        update();
        return;
    }
    const QFontMetricsF metrics(m_font);
    // Rounded up so the implicit size never clips the measured line.
    setImplicitSize(std::ceil(lineWidth(m_text, metrics)), std::ceil(metrics.height()));
    placeBaseline();
    update();
}

qreal TabularText::baselineFor(qreal height, const QFontMetricsF& metrics)
{
    // Height 30, font height 20, ascent 15: the baseline sits at 5 + 15 = 20.
    return (height - metrics.height()) / 2 + metrics.ascent();
}

void TabularText::placeBaseline()
{
    // This runs again from relayout once the component is complete; an empty text keeps whatever
    // baseline offset it had.
    if (!isComponentComplete() || m_text.isEmpty())
        return;
    setBaselineOffset(baselineFor(height(), QFontMetricsF(m_font)));
}

void TabularText::paint(QPainter* painter)
{
    const QFontMetricsF metrics(m_font);
    // Elision follows the item's width at each paint, while the implicit size stays that of the
    // full line.
    const QString shown = m_elide == Qt::ElideNone ? m_text : elided(m_text, metrics, width());
    const qreal lineWidth = TabularText::lineWidth(shown, metrics);
    qreal origin = 0;
    if (m_alignment & Qt::AlignRight)
        origin = width() - lineWidth;
    else if (m_alignment & Qt::AlignHCenter)
        origin = (width() - lineWidth) / 2;
    const qreal baseline = baselineFor(height(), metrics);

    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_font);
    painter->setPen(m_color);
    for (const Piece& piece : layout(shown, metrics)) {
        // Centres the digit in its cell: a cell of 8 and an advance of 5 give an inset of 1.5.
        const qreal inset = piece.digit ? (piece.width - metrics.horizontalAdvance(piece.text)) / 2 : 0;
        painter->drawText(QPointF(origin + piece.x + inset, baseline), piece.text);
    }
}

} // namespace norv
