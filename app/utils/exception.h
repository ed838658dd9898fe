#pragma once

#include <stdexcept>

#include <QString>

namespace norv {

// A failure that carries a message ready for the user. Its text form, what(),
// is "Exception: " followed by the message, as it is shown and logged.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(QStringLiteral("Exception: %1").arg(message).toStdString())
        , m_message(message)
    {
    }

    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace norv
