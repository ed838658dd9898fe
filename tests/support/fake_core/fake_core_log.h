#pragma once

#include <optional>

#include <QFile>
#include <QString>

// Log lines in the real core's shape ("2026/01/02 15:04:05.000000 [Warning] text"),
// to the configured error log file or else to standard output.
class FakeCoreLog {
public:
    enum class Level { debug, info, warning, error };

    FakeCoreLog(const std::optional<QString>& file, const QString& level);

    void write(Level level, const QString& message);
    // Written whatever the configured level.
    void always(Level level, const QString& message);

private:
    QFile m_file;
    Level m_threshold = Level::warning;
    bool m_silent = false;
};
