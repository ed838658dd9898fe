/*
 * Imports keys and subscription links from typed text, the clipboard, the screen or picture files,
 * and funnels every source through addFound. Each entry point supplies a finder coroutine that
 * yields texts. addFound refuses to start while busy, resolves the services, runs the finder, then
 * imports each trimmed, non-empty text in turn, collecting successes as notices and refusals or
 * failures as errors. Afterwards it probes servers if anything was added, updates busy, error and
 * the added or failed signal if the object still exists, shows the notices, and answers a
 * TaskResult.
 */
#include "key_import.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "dispatcher.h"
#include "l10n/l10n.h"
#include "qr_reader.h"
#include "screen_capture.h"
#include "theme/notice_center.h"
#include "utils/exception.h"

namespace norv {

KeyImport::KeyImport(QObject* parent) : QObject(parent) {}

KeyImport::KeyImport(Services services, QObject* parent) : QObject(parent), m_services(std::move(services)) {}

void KeyImport::setAppState(AppState* state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT appStateChanged();
}

KeyImport::Services KeyImport::services() const
{
    // Each empty service falls back on its own, so a caller may inject only `import` and keep the
    // default capture and probing.
    Services services = m_services;
    // The state is looked up when the import starts: the sheet may be gone
    // by the time it ends, the state may be too.
    if (!services.import) {
        // The QPointer is captured by value. If the state is destroyed before the import runs, the
        // pointer turns null and the lambda throws instead of touching a dead object; addFound
        // reports that throw as a failure.
        services.import = [state = m_state](QString text) -> QCoro::Task<ImportResult> {
            if (!state)
                throw std::logic_error("the application state is gone");
            co_return co_await state->importKey(std::move(text));
        };
    }
    if (!services.captureScreen)
        services.captureScreen = &ScreenCapture::capture;
    if (!services.probeAll) {
        // The probe is detached, so the import does not wait for latencies.
        services.probeAll = [state = m_state] {
            if (state)
                toolkit::detach(state->probeLatencies(state->profiles()));
        };
    }
    return services;
}

QCoro::Task<TaskResult> KeyImport::add(QString text)
{
    // Because the text is trimmed first, whitespace-only text returns a default result without
    // setting busy or clearing the error.
    text = text.trimmed();
    if (text.isEmpty())
        co_return TaskResult{};
    QStringList texts{text};
    co_return co_await addAll(std::move(texts));
}

QCoro::Task<TaskResult> KeyImport::addAll(QStringList texts)
{
    // Named: g++ 12 destroys a temporary of a co_await expression twice.
    std::function<QCoro::Task<QStringList>()> given = [texts]() -> QCoro::Task<QStringList> { co_return texts; };
    co_return co_await addFound(std::move(given));
}

QCoro::Task<TaskResult> KeyImport::addFound(std::function<QCoro::Task<QStringList>()> find)
{
    // A second attempt while one is running returns a default result at once and leaves the
    // running attempt's busy and error untouched.
    if (m_busy)
        co_return TaskResult{};
    // The services are resolved before the first suspension, so they use the state set when the
    // import starts.
    const Services services = this->services();
    // The QPointer lets the end of the coroutine check whether the object was destroyed while find
    // or an import was suspended.
    QPointer<KeyImport> self(this);
    setBusy(true);
    // Clearing the old error here makes `error` describe only this attempt.
    setError({});

    QStringList texts;
    QStringList errors;
    try {
        texts = co_await find();
    } catch (const Exception& error) {
        errors.append(error.message());
    } catch (...) {
        errors.append(L10n::instance().s().importFailed(toolkit::describeException(std::current_exception())));
    }
    QStringList notices;
    for (const QString& found : texts) {
        const QString text = found.trimmed();
        if (text.isEmpty())
            continue;
        // A throw leaves result empty, so the branches below tell apart a success, a refusal with
        // its own message, and a thrown failure.
        std::optional<ImportResult> result;
        QString failure;
        try {
            result = co_await services.import(text);
        } catch (...) {
            failure = toolkit::describeException(std::current_exception());
        }
        if (result && result->success)
            notices.append(result->message);
        else if (result)
            errors.append(result->message);
        else
            errors.append(L10n::instance().s().importFailed(failure));
    }

    // Several messages become one text joined by newlines, e.g. two refusals give "first\nsecond".
    const QString error = errors.join(u'\n');
    const QString notice = notices.join(u'\n');
    // Whoever asked may be gone; new servers are measured and announced
    // all the same.
    if (!notices.isEmpty())
        services.probeAll();
    // Only the object's own properties and signals need it; the probe above and the notice below
    // use captured services and a singleton.
    if (self) {
        self->setError(error);
        self->setBusy(false);
        // failed wins when an attempt has both successes and refusals; added fires only when
        // nothing failed and at least one text was added.
        if (!errors.isEmpty())
            Q_EMIT self->failed();
        else if (!notices.isEmpty())
            Q_EMIT self->added();
    }
    if (!notices.isEmpty())
        NoticeCenter::instance()->show(notice);
    // Any error makes the result not ok even when some texts were added; those are still announced
    // by the notice.
    if (!errors.isEmpty())
        co_return TaskResult{false, error};
    // When no texts were found and nothing failed, the result is not ok with an empty message.
    co_return TaskResult{!notices.isEmpty(), notice};
}

QCoro::QmlTask KeyImport::submit(const QString& text)
{
    // The lambda is invoked at once and its parameters are copied into the coroutine, so text
    // outlives the caller's reference; a null self answers a default TaskResult.
    return [](QPointer<KeyImport> self, QString text) -> QCoro::Task<QVariant> {
        TaskResult result;
        if (self)
            result = co_await self->add(std::move(text));
        co_return QVariant::fromValue(result);
    }(this, text);
}

bool KeyImport::submitClipboard()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Text wins over a picture, so a clipboard holding both imports only the text.
    const QString text = clipboard ? clipboard->text().trimmed() : QString();
    if (!text.isEmpty()) {
        toolkit::detach(add(text));
        return true;
    }
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QImage picture = data && data->hasImage() ? clipboard->image() : QImage();
    if (picture.isNull()) {
        setError(L10n::instance().s().clipboardEmpty());
        return false;
    }
    // The picture is copied into the finder, so decoding runs inside addFound after busy is set.
    toolkit::detach(addFound([picture] { return QrReader::decodeImages({picture}); }));
    return true;
}

void KeyImport::scanScreen()
{
    // The capture function is taken when the scan starts, not when the finder runs.
    toolkit::detach(addFound([capture = services().captureScreen]() -> QCoro::Task<QStringList> {
        const QList<QImage> pictures = co_await capture();
        // Returning no texts makes addFound finish not ok and without an error.
        if (pictures.isEmpty())
            co_return QStringList{}; // declined
        co_return co_await QrReader::decodeImages(pictures);
    }));
}

void KeyImport::scanFiles(const QList<QUrl>& files)
{
    QStringList paths;
    for (const QUrl& file : files) {
        if (file.isLocalFile())
            paths.append(file.toLocalFile());
    }
    // When no URL is local, nothing starts and busy never changes.
    if (paths.isEmpty())
        return;
    toolkit::detach(addFound([paths] { return QrReader::decodeFiles(paths); }));
}

void KeyImport::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void KeyImport::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

} // namespace norv
