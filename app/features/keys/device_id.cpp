#include "device_id.h"

#include <sys/utsname.h>

#include <QRandomGenerator>

#include "storage/kv_store.h"

using namespace Qt::StringLiterals;

namespace norv {

QString DeviceId::value()
{
    KvStore& store = KvStore::instance();
    const QString key = QString::fromLatin1(kStoreKey);
    if (const std::optional<QString> stored = store.getString(key); stored && stored->size() >= 16)
        return *stored;
    QByteArray bytes(8, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    const QString id = QString::fromLatin1(bytes.toHex());
    try {
        store.setString(key, id);
    } catch (const StoreWriteError&) {
        // The store logged it; this fetch still goes out, and a later one saves an id.
    }
    return id;
}

QList<std::pair<QByteArray, QByteArray>> DeviceId::headers()
{
    return {
        {"x-hwid", value().toUtf8()},
        {"x-device-os", "Linux"},
        {"x-ver-os", osVersion().toUtf8()},
    };
}

QString DeviceId::osVersion()
{
    // The kernel's release and build, as uname gives them.
    utsname name{};
    if (uname(&name) != 0)
        return {};
    return versionUpToBlank(QString::fromLocal8Bit(name.release) + u' ' + QString::fromLocal8Bit(name.version));
}

QString DeviceId::versionUpToBlank(const QString& text)
{
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

} // namespace norv
