#pragma once

#include <deque>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace norv::tunnel {

// The recent output of the core, one entry per line, oldest first.
class CoreLog {
public:
    static constexpr qsizetype kDefaultCapacity = 1000;

    explicit CoreLog(qsizetype capacity = kDefaultCapacity) : m_capacity(capacity) {}

    void append(const QString& line);
    // The kept lines joined by line feeds.
    QString text() const;
    // How many lines were ever appended; lines appended after a mark are
    // linesSince(mark), as far as they are still kept.
    quint64 mark() const { return m_appended; }
    QStringList linesSince(quint64 mark) const;

private:
    qsizetype m_capacity;
    std::deque<QString> m_lines;
    quint64 m_appended = 0;
};

// Cuts a byte stream into lines; a line without its line feed waits for more.
class LineSplitter {
public:
    QStringList feed(const QByteArray& bytes);
    // The unfinished last line, if any.
    std::optional<QString> flush();

private:
    QByteArray m_partial;
};

// What to tell the user when the core stopped by itself, from the lines it
// wrote during its run: its last "[Error]" lines, or else its last lines
// (a start failure is printed without a level), without their timestamps
// and without the core's banner.
// None when it wrote nothing. A core `killed` by a signal said nothing about
// it: only its error lines count then, its other lines are from before.
std::optional<QString> coreFailureText(const QStringList& lines, bool killed = false);

} // namespace norv::tunnel
