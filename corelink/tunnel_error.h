#pragma once

#include <stdexcept>

#include <QString>

namespace corelink {

// A failure of the VPN-manager layer; what() is the ready message (the
// "localized description" the plug-in passes on).
class TunnelError : public std::runtime_error {
public:
    explicit TunnelError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace corelink
