/*
 * Turns the core's output into lines and extracts the useful part. CoreLog keeps a bounded window
 * of recent lines plus a count of every line ever appended, so a caller can note the count and
 * later ask for the lines added since. LineSplitter cuts byte chunks into lines across chunk
 * boundaries. coreFailureText reduces a list of lines to at most the last three that matter, with
 * their timestamps stripped.
 */
#include "core_log.h"

#include <QRegularExpression>

namespace norv::tunnel {
namespace {

constexpr qsizetype kFailureLines = 3;

// The core starts each log line with its date and time; the user needs neither.
QString withoutTimestamp(const QString& line)
{
    // Fractional seconds are optional, and the space after the time is removed with the stamp.
    static const QRegularExpression timestamp(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}(\\.\\d+)? "));
    return QString(line).remove(timestamp);
}

// The banner the core prints first (its version and build) says nothing
// about what went wrong.
bool isBanner(const QString& line)
{
    static const QRegularExpression version(QStringLiteral("^Xray \\d+\\.\\d+\\.\\d+"));
    const QString text = line.trimmed();
    return version.match(text).hasMatch() || text == QLatin1String("A unified platform for anti-censorship.");
}

QString lastLinesOf(const QStringList& lines)
{
    QStringList last;
    // For five lines this keeps the last three; for two lines it keeps both.
    for (const QString& line : lines.mid(std::max<qsizetype>(0, lines.size() - kFailureLines)))
        last << withoutTimestamp(line);
    return last.join(QLatin1Char('\n'));
}

} // namespace

void CoreLog::append(const QString& line)
{
    m_lines.push_back(line);
    ++m_appended;
    // The oldest lines are dropped past capacity, while m_appended keeps counting so that
    // linesSince stays correct.
    while (static_cast<qsizetype>(m_lines.size()) > m_capacity)
        m_lines.pop_front();
}

QString CoreLog::text() const
{
    return QStringList(m_lines.begin(), m_lines.end()).join(QLatin1Char('\n'));
}

QStringList CoreLog::linesSince(quint64 mark) const
{
    // With m_appended at 10 and mark at 7, three lines are wanted; if capacity kept only two, two
    // are returned. A mark beyond the count gives none.
    const quint64 wanted = m_appended > mark ? m_appended - mark : 0;
    const auto kept = std::min<quint64>(wanted, m_lines.size());
    return QStringList(m_lines.end() - static_cast<std::ptrdiff_t>(kept), m_lines.end());
}

QStringList LineSplitter::feed(const QByteArray& bytes)
{
    m_partial.append(bytes);
    QStringList lines;
    qsizetype start = 0;
    // Each complete line is cut out, and a CR before the LF is dropped. The unterminated tail
    // stays in m_partial for the next feed.
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n', start)) {
        QByteArray line = m_partial.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        // Decoding happens only on complete lines, so a multi-byte character split across chunks
        // is joined before it is decoded.
        lines << QString::fromUtf8(line);
        start = end + 1;
    }
    m_partial.remove(0, start);
    return lines;
}

std::optional<QString> LineSplitter::flush()
{
    // The unterminated tail is returned once and then cleared; with no tail the result is none.
    if (m_partial.isEmpty())
        return std::nullopt;
    QString rest = QString::fromUtf8(m_partial);
    m_partial.clear();
    return rest;
}

std::optional<QString> coreFailureText(const QStringList& lines, bool killed)
{
    QStringList errors;
    QStringList written;
    for (const QString& line : lines) {
        // Blank lines and banner lines are ignored entirely.
        if (line.trimmed().isEmpty() || isBanner(line))
            continue;
        written << line;
        if (line.contains(QLatin1String("[Error]")))
            errors << line;
    }
    // Lines marked [Error] come first. Otherwise any remaining lines are used unless the core was
    // killed, and a killed core without error lines gives none.
    if (!errors.isEmpty())
        return lastLinesOf(errors);
    if (!written.isEmpty() && !killed)
        return lastLinesOf(written);
    return std::nullopt;
}

} // namespace norv::tunnel
