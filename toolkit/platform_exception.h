#pragma once

#include <stdexcept>
#include <string>

#include <QString>

#include "encodable_value.h"

namespace toolkit {

// An error answered by a plug-in: an upper-case code and a ready message.
class PlatformException : public std::runtime_error {
public:
    PlatformException(std::string code, std::string message, EncodableValue details = {})
        : std::runtime_error(message), m_code(std::move(code)), m_message(std::move(message)),
          m_details(std::move(details))
    {
    }

    QString code() const { return QString::fromStdString(m_code); }
    QString message() const { return QString::fromStdString(m_message); }
    const EncodableValue& details() const { return m_details; }

private:
    std::string m_code;
    std::string m_message;
    EncodableValue m_details;
};

// No plug-in answers the method on the channel.
class MissingPluginException : public std::runtime_error {
public:
    MissingPluginException(const std::string& method, const QString& channel)
        : std::runtime_error("No implementation found for method " + method + " on channel " + channel.toStdString())
    {
    }
};

} // namespace toolkit
