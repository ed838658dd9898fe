#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QString>

namespace norv::tunnel {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the directory (and missing parents) and makes sure it is ours and
// mode 0700. Throws FileError.
void ensurePrivateDirectory(const QString& path);

// Replaces `path` atomically with a 0600 file holding `content`: a sibling is
// written, flushed to disk and renamed over it. The directory is made private
// first. Throws FileError.
void writePrivateFile(const QString& path, const QByteArray& content);

} // namespace norv::tunnel
