/*
 * Maps a latency in milliseconds to a tone and a localized label; create hands QML one static
 * instance kept under C++ ownership, so every call returns that same object.
 */
#include "ping_style.h"

#include <QQmlEngine>

#include "l10n/app_localizations.h"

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

QString PingStyle::labelFor(int ms, const AppLocalizations* texts)
{
    // Without localized texts the label is empty.
    if (!texts)
        return {};
    return ms < 0 ? texts->pingNoResponse() : texts->pingMs(ms);
}

} // namespace norv
