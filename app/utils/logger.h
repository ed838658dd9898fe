#pragma once

#include <exception>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace norv {

enum class VpnLogLevel { info, error };

// One line of the VPN log. `message` already carries its level mark.
class VpnLogEntry {
    Q_GADGET
    Q_PROPERTY(bool isError READ isError CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(QString timeStr READ timeStr CONSTANT)
    Q_PROPERTY(QString text READ toString CONSTANT)

public:
    VpnLogEntry() = default;
    VpnLogEntry(VpnLogLevel level, QString message);
    VpnLogEntry(VpnLogLevel level, QString message, QDateTime time);

    VpnLogLevel level = VpnLogLevel::info;
    QString message;
    QDateTime time;

    bool isError() const { return level == VpnLogLevel::error; }
    // "hh:mm:ss" of the local time, 24-hour.
    QString timeStr() const;
    // "[hh:mm:ss] message"
    QString toString() const;
};

// The process-wide in-memory VPN log: the newest `kCapacity` entries,
// oldest first. Signals let views follow it row by row.
class VpnLogBuffer : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kCapacity = 500;

    const QList<VpnLogEntry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    void append(VpnLogEntry entry);
    void clear();

Q_SIGNALS:
    // After `entry` was added at the end.
    void appended(const norv::VpnLogEntry& entry);
    // After the oldest entry was dropped to keep the cap.
    void oldestDropped();
    void cleared();
    // After any of the above.
    void changed();

private:
    QList<VpnLogEntry> m_entries;
};

VpnLogBuffer& vpnLogBuffer();

// "ℹ " + message
void logVpnInfo(const QString& message);
// "✗ " + message, then ": " + error when one is given.
void logVpnError(const QString& message);
void logVpnError(const QString& message, const QString& error);
void logVpnError(const QString& message, const std::exception& error);
void logVpnError(const QString& message, const std::exception_ptr& error);

} // namespace norv

Q_DECLARE_METATYPE(norv::VpnLogEntry)
