/*
 * Writes timestamped lines shaped like the real core's. They go to the error log file when one is
 * given and opens, otherwise to standard output. write filters by threshold and by "none"; always
 * bypasses both. Each line is flushed at once so tests see it immediately.
 */
#include "fake_core_log.h"

#include <cstdio>

#include <QDateTime>

FakeCoreLog::FakeCoreLog(const std::optional<QString>& file, const QString& level)
{
    if (file) {
        m_file.setFileName(*file);
        // On failure m_file stays closed, and always() falls back to standard output.
        if (!m_file.open(QIODevice::Append | QIODevice::Text))
            std::fprintf(stderr, "cannot open the log file %s\n", qPrintable(*file));
    }
    // Unrecognised names, "warning" among them, keep the default warning threshold.
    if (level == QLatin1String("debug"))
        m_threshold = Level::debug;
    else if (level == QLatin1String("info"))
        m_threshold = Level::info;
    else if (level == QLatin1String("error"))
        m_threshold = Level::error;
    m_silent = level == QLatin1String("none");
}

void FakeCoreLog::write(Level level, const QString& message)
{
    if (!m_silent && level >= m_threshold)
        always(level, message);
}

void FakeCoreLog::always(Level level, const QString& message)
{
    // Indexed by the enum's value, so this order must match Level's declaration order.
    static const char* const names[] = {"Debug", "Info", "Warning", "Error"};
    // The "zzz000" format pads milliseconds to six digits, e.g. 045 becomes 045000.
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz000")).toUtf8()
                            + " [" + names[static_cast<int>(level)] + "] " + message.toUtf8() + '\n';
    if (m_file.isOpen()) {
        m_file.write(line);
        m_file.flush();
    } else {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fflush(stdout);
    }
}
