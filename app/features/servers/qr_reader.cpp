/*
 * Reads QR code texts out of in-memory images or picture files, doing all decoding on one
 * dedicated worker thread that a coroutine awaits. decode turns an image into 8-bit grey and asks
 * ZXing for every QR code, keeping each trimmed, non-empty text once. decodeImages and decodeFiles
 * wrap the per-picture loop in a closure. onDecoderThread runs that closure on the worker and
 * hands back its Found through a QPromise's future. checked turns an empty result into an
 * Exception with a message for the user.
 */
#include "qr_reader.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>

// Result::text() as UTF-8 (the library's next interface).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "l10n/l10n.h"
#include "utils/exception.h"

namespace norv {
namespace {

// What one whole batch of pictures yielded, built on the worker and returned in one piece.
struct Found {
    QStringList texts;
    // Files that could not be read as pictures, by name.
    QStringList notPictures;
};

// Skips texts already present, so a code seen in two pictures is reported once, in first-found
// order.
void addTexts(QStringList& texts, const QStringList& more)
{
    for (const QString& text : more) {
        if (!texts.contains(text))
            texts.append(text);
    }
}

// One thread: pictures are decoded one after another, and never wait
// behind the latency probes of the shared pool.
QThreadPool& decoderThread()
{
    // Built once on first use, since a function-local static is initialised only once even across
    // threads, and never deleted.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool(); // lives for the process
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

QCoro::Task<Found> onDecoderThread(std::function<Found()> work)
{
    // The promise is shared with the queued task, so it stays alive until the worker has finished
    // with it; start() puts the future in the running state before the work is queued.
    auto promise = std::make_shared<QPromise<Found>>();
    QFuture<Found> result = promise->future();
    promise->start();
    decoderThread().start([promise, work = std::move(work)]() {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await result;
}

// Found texts win over errors, so one readable code among unreadable files still succeeds.
// Otherwise the first file that was not a picture is named, and the plain no-code message is left
// for pictures without any code.
QStringList checked(const Found& found)
{
    if (!found.texts.isEmpty())
        return found.texts;
    if (!found.notPictures.isEmpty())
        throw Exception(L10n::instance().s().qrNotAPicture(found.notPictures.first()));
    throw Exception(L10n::instance().s().qrNoCode());
}

} // namespace

QStringList QrReader::decode(const QImage& image)
{
    if (image.isNull())
        return {};
    // ZXing reads luminance bytes; bytesPerLine is passed because Qt may pad scan lines, making
    // the row stride wider than the image.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const QString text = QString::fromStdString(result.text()).trimmed();
        if (!text.isEmpty() && !texts.contains(text))
            texts.append(text);
    }
    return texts;
}

QCoro::Task<QStringList> QrReader::decodeImages(QList<QImage> images)
{
    // Named: g++ 12 destroys a temporary of a co_await expression twice.
    std::function<Found()> work = [images = std::move(images)] {
        Found found;
        for (const QImage& image : images)
            addTexts(found.texts, decode(image));
        return found;
    };
    const Found found = co_await onDecoderThread(std::move(work));
    co_return checked(found);
}

QCoro::Task<QStringList> QrReader::decodeFiles(QStringList paths)
{
    std::function<Found()> work = [paths = std::move(paths)] {
        Found found;
        for (const QString& path : paths) {
            QImageReader reader(path);
            // Phone photos are often stored sideways.
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (image.isNull())
                found.notPictures.append(QFileInfo(path).fileName());
            else
                addTexts(found.texts, decode(image));
        }
        return found;
    };
    const Found found = co_await onDecoderThread(std::move(work));
    co_return checked(found);
}

} // namespace norv
