/*
 * Keeps the process-wide VPN log and redacts each line before it is stored or passed on. Each log
 * call adds a level mark, redactLogLine swaps known profile ids for a name and hash tag and then
 * applies redactUrls, and the entry lands in the capped buffer, whose signals tell views what
 * changed. Ids are only scrubbed after setLoggedProfiles has given them; until then lines pass
 * through unchanged. installLogRedaction sends Qt's own messages through the same redaction.
 */
#include "logger.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>

#include "dispatcher.h"
#include "url_redaction.h"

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
    // Converted to local time first, so an entry stamped in UTC still shows the local clock.
    return time.toLocalTime().time().toString(u"HH:mm:ss"_s);
}

QString VpnLogEntry::toString() const
{
    return u'[' + timeStr() + u"] "_s + message;
}

void VpnLogBuffer::append(VpnLogEntry entry)
{
    // appended fires while the list holds kCapacity + 1 entries: at 500 the new row is the 501st,
    // then the first is removed and oldestDropped follows, so views add before they drop.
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
    // Clearing an empty buffer emits nothing.
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT cleared();
    Q_EMIT changed();
}

VpnLogBuffer& vpnLogBuffer()
{
    // Created on first use and shared by every caller.
    static VpnLogBuffer buffer;
    return buffer;
}

namespace {

// Known ids by their first two parts ("<subscription or k>-<protocol>-"),
// longest first, so that a line is searched for a few ids, not thousands.
using LoggedProfiles = QHash<QString, QList<std::pair<QString, QString>>>;

LoggedProfiles& loggedProfiles()
{
    static LoggedProfiles profiles;
    return profiles;
}

// Where an id may start: two dash-ended parts. Every position is tried, so
// that an id glued to other text is found too.
const QRegularExpression& idStart()
{
    static const QRegularExpression pattern(u"\\w+-\\w+-"_s);
    return pattern;
}

// E.g. "sub-vless-abc" gives "sub-vless-"; an id with fewer than two dashes gives an empty prefix
// and is never scrubbed.
QString idPrefix(const QString& id)
{
    const qsizetype first = id.indexOf(u'-');
    const qsizetype second = first < 0 ? -1 : id.indexOf(u'-', first + 1);
    return second < 0 ? QString() : id.left(second + 1);
}

void addToBuffer(VpnLogLevel level, QString text)
{
    // Redacted before it is stored, so the buffer and its signals only see scrubbed text.
    vpnLogBuffer().append(VpnLogEntry(level, redactLogLine(text)));
}

QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void redactingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    previousHandler()(type, context, redactLogLine(message));
}

} // namespace

void setLoggedProfiles(const QList<std::pair<QString, QString>>& idsAndNames)
{
    LoggedProfiles profiles;
    for (const auto& [id, name] : idsAndNames) {
        const QString prefix = idPrefix(id);
        if (!prefix.isEmpty())
            profiles[prefix].append({id, name});
    }
    // Longest first, so that when one id starts another, the longer one is replaced whole instead
    // of leaving its tail in the line.
    for (auto& bucket : profiles)
        std::sort(bucket.begin(), bucket.end(),
                  [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Replaces the whole set; ids from earlier calls are forgotten.
    loggedProfiles() = std::move(profiles);
}

QString profileLogName(const QString& name, const QString& id)
{
    const QByteArray hash = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return name + u" #"_s + QString::fromLatin1(hash);
}

QString scrubLogLine(const QString& line)
{
    const LoggedProfiles& profiles = loggedProfiles();
    // With no known profiles the line comes back unchanged.
    if (profiles.isEmpty())
        return line;
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    for (;;) {
        // The search restarts one position after each candidate, so in "xsub-vless-..." the match
        // "xsub-vless-" misses the map and the next try finds "sub-vless-".
        const QRegularExpressionMatch match = idStart().match(line, from);
        if (!match.hasMatch())
            break;
        const qsizetype at = match.capturedStart();
        from = at + 1;
        const auto bucket = profiles.constFind(match.captured());
        if (bucket == profiles.cend())
            continue;
        const QStringView rest = QStringView(line).mid(at);
        for (const auto& [id, name] : *bucket) {
            if (!rest.startsWith(id))
                continue;
            // Copies the untouched text since the last replacement, then the log name; the search
            // resumes after the replaced id.
            out += QStringView(line).mid(copied, at - copied);
            // Made when a line needs it, not for each of thousands of servers at every change.
            out += profileLogName(name, id);
            copied = at + id.size();
            from = copied;
            break;
        }
    }
    // copied stays 0 only when nothing was replaced, and then the original string is returned.
    if (copied == 0)
        return line;
    out += QStringView(line).mid(copied);
    return out;
}

QString redactLogLine(const QString& line)
{
    // Ids are replaced first, then URLs are reduced.
    return redactUrls(scrubLogLine(line));
}

void installLogRedaction()
{
    // The static's initializer runs once, so later calls neither install the handler again nor
    // overwrite the saved previous handler.
    static const bool installed = [] {
        previousHandler() = qInstallMessageHandler(redactingHandler);
        return true;
    }();
    Q_UNUSED(installed);
}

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
