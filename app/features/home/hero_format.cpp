/*
 * QML singleton that formats the hero's elapsed time and speed; each method gives empty text
 * without a catalogue and otherwise defers to the shared formatters.
 */
#include "hero_format.h"

#include <QQmlEngine>

#include "theme/format.h"

namespace norv {

HeroFormat* HeroFormat::create(QQmlEngine* engine, QJSEngine*)
{
    return new HeroFormat(engine);
}

QString HeroFormat::elapsed(qint64 seconds, const AppLocalizations* texts)
{
    return texts ? format::elapsed(seconds) : QString();
}

QString HeroFormat::speed(double megabitsPerSecond, const AppLocalizations* texts)
{
    return texts ? format::speed(megabitsPerSecond) : QString();
}

} // namespace norv
