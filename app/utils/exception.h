#pragma once

#include <exception>
#include <stdexcept>

#include <QString>

namespace norv {

// A failure that carries a message ready for the user. Its text form, what(),
// is "Exception: " followed by the message, as it is shown and logged.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : Exception(QStringLiteral("Exception: "), message) {}

    const QString& message() const noexcept { return m_message; }

protected:
    // For kinds of failure whose text form starts otherwise (or with the message itself).
    Exception(const QString& prefix, const QString& message)
        : std::runtime_error((prefix + message).toStdString()), m_message(message)
    {
    }

private:
    QString m_message;
};

// What to show the user for `error`: an Exception's message without its
// "Exception: " form, any other failure's text.
inline QString messageOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace norv
