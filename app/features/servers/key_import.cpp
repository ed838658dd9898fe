#include "key_import.h"

#include <QClipboard>
#include <QGuiApplication>

#include "dispatcher.h"
#include "l10n/l10n.h"
#include "theme/notice_center.h"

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
    Services services = m_services;
    // The state is looked up when the import starts: the sheet may be gone
    // by the time it ends, the state may be too.
    if (!services.import) {
        services.import = [state = m_state](QString text) -> QCoro::Task<ImportResult> {
            if (!state)
                throw std::logic_error("the application state is gone");
            co_return co_await state->importKey(std::move(text));
        };
    }
    if (!services.probeAll) {
        services.probeAll = [state = m_state] {
            if (state)
                toolkit::detach(state->probeLatencies(state->profiles()));
        };
    }
    return services;
}

QCoro::Task<TaskResult> KeyImport::add(QString text)
{
    text = text.trimmed();
    if (text.isEmpty() || m_busy)
        co_return TaskResult{};
    const Services services = this->services();
    QPointer<KeyImport> self(this);
    setBusy(true);
    setError({});

    std::optional<ImportResult> result;
    QString failure;
    try {
        result = co_await services.import(std::move(text));
    } catch (...) {
        failure = toolkit::describeException(std::current_exception());
    }
    if (result && result->success) {
        // Whoever asked may be gone; the new servers are measured and
        // announced all the same.
        services.probeAll();
        if (self) {
            self->setBusy(false);
            Q_EMIT self->added();
        }
        NoticeCenter::instance()->show(result->message);
        co_return TaskResult{true, result->message};
    }
    // No conditional expression here: g++ 12 destroys its temporaries twice
    // inside a coroutine.
    QString error;
    if (result)
        error = result->message;
    else
        error = L10n::instance().s().importFailed(failure);
    if (self) {
        self->setError(error);
        self->setBusy(false);
        Q_EMIT self->failed();
    }
    co_return TaskResult{false, error};
}

QCoro::QmlTask KeyImport::submit(const QString& text)
{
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
    const QString text = clipboard ? clipboard->text().trimmed() : QString();
    if (text.isEmpty()) {
        setError(L10n::instance().s().clipboardEmpty());
        return false;
    }
    toolkit::detach(add(text));
    return true;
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
