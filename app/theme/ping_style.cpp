#include "ping_style.h"

#include <QLocale>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace norv {

PingStyle* PingStyle::create(QQmlEngine*, QJSEngine*)
{
    static auto* const style = new PingStyle();
    QQmlEngine::setObjectOwnership(style, QQmlEngine::CppOwnership);
    return style;
}

PingStyle::Tone PingStyle::toneFor(int ms)
{
    if (ms < 0)
        return Tone::Bad;
    if (ms < 150)
        return Tone::Good;
    if (ms < 400)
        return Tone::Fair;
    return Tone::Bad;
}

QString PingStyle::labelFor(int ms, bool russian)
{
    if (ms < 0)
        return russian ? u"нет ответа"_s : u"no response"_s;
    return QString::number(ms) + (russian ? u" мс"_s : u" ms"_s);
}

QString PingStyle::label(int ms) const
{
    return labelFor(ms, QLocale().language() == QLocale::Russian);
}

} // namespace norv
