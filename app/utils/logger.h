#pragma once

#include <exception>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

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

// Profile ids carry a link's user part (a password, a UUID). Log lines name a
// profile by its display name and a short tag of its id instead: the state
// tells the log which profiles it holds, and every line, the core's
// included, has their ids replaced on its way in.
void setLoggedProfiles(const QList<std::pair<QString, QString>>& idsAndNames);
// "name #1a2b3c4d": the first 8 hex digits of the id's SHA-256.
QString profileLogName(const QString& name, const QString& id);
// `line` with the ids of the known profiles replaced by their log names.
QString scrubLogLine(const QString& line);
// What every line of the VPN log, of the core's log and of Qt's messages
// goes through before anyone sees it: profile ids become their log names and
// URLs keep only their scheme and host.
QString redactLogLine(const QString& line);
// Puts every Qt message (standard error) through redactLogLine on its way to
// the handler that was in place. Once is enough; later calls do nothing.
void installLogRedaction();

// "ℹ " + message
void logVpnInfo(const QString& message);
// "✗ " + message, then ": " + error when one is given.
void logVpnError(const QString& message);
void logVpnError(const QString& message, const QString& error);
void logVpnError(const QString& message, const std::exception& error);
void logVpnError(const QString& message, const std::exception_ptr& error);

} // namespace norv

Q_DECLARE_METATYPE(norv::VpnLogEntry)
