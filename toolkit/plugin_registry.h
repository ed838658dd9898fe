#pragma once

#include <map>
#include <memory>

#include <QString>
#include <QStringList>

#include "binary_messenger.h"

namespace toolkit {

// What a plug-in receives when it registers: the messenger end it answers on.
class PluginRegistrar {
public:
    PluginRegistrar(QString key, BinaryMessenger* messenger) : m_key(std::move(key)), m_messenger(messenger) {}
    const QString& key() const { return m_key; }
    BinaryMessenger* messenger() const { return m_messenger; }

private:
    QString m_key;
    BinaryMessenger* m_messenger;
};

class PluginRegistry {
public:
    explicit PluginRegistry(BinaryMessenger* messenger = &BinaryMessenger::pluginSide()) : m_messenger(messenger) {}

    // One registrar per key; asking again returns the same one.
    PluginRegistrar* registrarFor(const QString& key);
    bool hasPlugin(const QString& key) const { return m_registrars.count(key) > 0; }
    // Keys in the order the plug-ins registered.
    const QStringList& keys() const { return m_order; }

private:
    BinaryMessenger* m_messenger;
    std::map<QString, std::unique_ptr<PluginRegistrar>> m_registrars;
    QStringList m_order;
};

} // namespace toolkit
