#pragma once

#include <optional>

#include <QHash>
#include <QString>

namespace toolkit {

// Reads text assets embedded as resources (":/" + key) and keeps them.
class AssetBundle {
public:
    static AssetBundle& instance();
    // None when no such asset exists.
    std::optional<QString> loadString(const QString& key);

private:
    QHash<QString, QString> m_cache;
};

} // namespace toolkit
