#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QStringList>

namespace norv {

// Finds the QR codes in pictures: keys and subscription links handed out as
// images. Decoding runs on a worker thread of its own.
class QrReader {
public:
    // The texts of every QR code in `image`, trimmed, each once, in the
    // order they are found. Safe on any thread.
    static QStringList decode(const QImage& image);

    // The texts of all codes in `images`. Throws an Exception with a message
    // for the user when there is none.
    static QCoro::Task<QStringList> decodeImages(QList<QImage> images);
    // The same for picture files, read on the worker too; the message then
    // also says when a file is not a picture.
    static QCoro::Task<QStringList> decodeFiles(QStringList paths);
};

} // namespace norv
