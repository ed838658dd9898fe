#pragma once

#include <optional>

#include <QString>

// The state the store writer saves on its n-th write: the number and a
// payload whose length and letters follow from it, so that a reader can
// tell a complete state from a torn or mixed one.
namespace storewriter {

inline QString payload(qint64 n)
{
    const qsizetype length = 1 + qsizetype((n * 7919) % 65536);
    return QString(length, QChar(u'a' + char16_t(n % 26)));
}

inline QString state(qint64 n)
{
    return QString::number(n) + u'|' + payload(n);
}

// The number of a complete state, or none.
inline std::optional<qint64> number(const QString& state)
{
    const qsizetype bar = state.indexOf(u'|');
    bool ok = false;
    const qint64 n = bar > 0 ? state.first(bar).toLongLong(&ok) : 0;
    if (!ok || state.sliced(bar + 1) != payload(n))
        return std::nullopt;
    return n;
}

} // namespace storewriter
