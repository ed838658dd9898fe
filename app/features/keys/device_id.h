#pragma once

#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>

namespace norv {

// The random identity subscription servers use to count and bind devices:
// created once, kept in the settings store.
class DeviceId {
public:
    static constexpr auto kStoreKey = "subscription_hwid";

    // The stored identifier, or a new one from a secure random source when it
    // is missing or shorter than 16 characters. Needs the store to be open.
    static QString value();

    // "x-hwid", "x-device-os" and "x-ver-os", in that order.
    static QList<std::pair<QByteArray, QByteArray>> headers();

    // The operating system's version text up to its first blank.
    static QString osVersion();
    static QString versionUpToBlank(const QString& text);
};

} // namespace norv
