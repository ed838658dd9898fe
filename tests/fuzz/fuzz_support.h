#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace fuzzsupport {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Input as pasted or received text; malformed UTF-8 becomes replacement
// characters, as it does where the program reads outside text.
inline QString text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A folder for files the parsers read, in memory where the machine has a
// tmpfs (the store forces every write to disk). Removed at exit.
inline const QString& scratchDir()
{
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        if (QFileInfo(shm).isWritable())
            return std::make_unique<QTemporaryDir>(shm + QStringLiteral("/norv-fuzz-XXXXXX"));
        return std::make_unique<QTemporaryDir>();
    }();
    if (!dir->isValid()) {
        std::fprintf(stderr, "fuzz: no scratch folder\n");
        std::abort();
    }
    static const QString path = dir->path();
    return path;
}

inline void writeFile(const QString& path, QByteArrayView content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content.data(), content.size()) != content.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

// A broken property: report it the way libFuzzer reports a crash, so the
// input is saved.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

} // namespace fuzzsupport
