#include "ghost_painter.h"

namespace norv {

GhostPainter::GhostPainter(QQuickItem* parent) : TintedVectorItem(parent)
{
    static const auto document = std::make_shared<QSvgRenderer>(svg());
    setDocument(document);
}

QByteArray GhostPainter::svg()
{
    // Dome and sides, a wavy hem, and two upright oval eyes cut
    // out by the even-odd rule.
    return QByteArrayLiteral(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">)"
        R"(<path fill="#000000" fill-rule="evenodd" d=")"
        "M32 5C19.3 5 10 14.6 10 27.5V55Q14.4 61 18.8 55T27.6 55T36.4 55T45.2 55T54 55V27.5C54 14.6 44.7 5 32 5z"
        "M19.6 27a4.6 6.4 0 1 0 9.2 0a4.6 6.4 0 1 0 -9.2 0z"
        "M35.2 27a4.6 6.4 0 1 0 9.2 0a4.6 6.4 0 1 0 -9.2 0z"
        R"("/></svg>)");
}

} // namespace norv
