/*
 * Serves embedded text resources through a process-wide instance, reading each key from the
 * resource path once and answering later calls from the cache.
 */
#include "asset_bundle.h"

#include <QFile>

namespace toolkit {

AssetBundle& AssetBundle::instance()
{
    static AssetBundle bundle;
    return bundle;
}

std::optional<QString> AssetBundle::loadString(const QString& key)
{
    // Only found assets are cached, so a missing key goes to the resource system on every call.
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    QFile file(QStringLiteral(":/") + key);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    m_cache.insert(key, text);
    return text;
}

} // namespace toolkit
