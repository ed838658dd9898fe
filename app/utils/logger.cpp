#include "logger.h"

#include "dispatcher.h"

using namespace Qt::StringLiterals;

namespace norv {

VpnLogEntry::VpnLogEntry(VpnLogLevel level, QString message)
    : VpnLogEntry(level, std::move(message), QDateTime::currentDateTime())
{
}

VpnLogEntry::VpnLogEntry(VpnLogLevel level, QString message, QDateTime time)
    : level(level), message(std::move(message)), time(std::move(time))
{
}

QString VpnLogEntry::timeStr() const
{
    return time.toLocalTime().time().toString(u"HH:mm:ss"_s);
}

QString VpnLogEntry::toString() const
{
    return u'[' + timeStr() + u"] "_s + message;
}

void VpnLogBuffer::append(VpnLogEntry entry)
{
    m_entries.append(std::move(entry));
    Q_EMIT appended(m_entries.constLast());
    if (m_entries.size() > kCapacity) {
        m_entries.removeFirst();
        Q_EMIT oldestDropped();
    }
    Q_EMIT changed();
}

void VpnLogBuffer::clear()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT cleared();
    Q_EMIT changed();
}

VpnLogBuffer& vpnLogBuffer()
{
    static VpnLogBuffer buffer;
    return buffer;
}

namespace {

void addToBuffer(VpnLogLevel level, QString text)
{
    vpnLogBuffer().append(VpnLogEntry(level, std::move(text)));
}

} // namespace

void logVpnInfo(const QString& message)
{
    addToBuffer(VpnLogLevel::info, u"ℹ "_s + message);
}

void logVpnError(const QString& message)
{
    addToBuffer(VpnLogLevel::error, u"✗ "_s + message);
}

void logVpnError(const QString& message, const QString& error)
{
    addToBuffer(VpnLogLevel::error, u"✗ "_s + message + u": "_s + error);
}

void logVpnError(const QString& message, const std::exception& error)
{
    logVpnError(message, QString::fromUtf8(error.what()));
}

void logVpnError(const QString& message, const std::exception_ptr& error)
{
    logVpnError(message, toolkit::describeException(error));
}

} // namespace norv
