#pragma once

#include <functional>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "state/app_state.h"
#include "state/import_result.h"
#include "state/task_result.h"

namespace norv {

// Adds a pasted or typed key or subscription link to the library: the one
// path behind the add-server sheet and the desktop's key field. Keys in QR
// codes (on the screen, in picture files, in a picture on the clipboard)
// take the same path, each code's text as if it had been pasted. While an
// import runs further ones are ignored; a refusal or failure stays in
// `error` until the next attempt; a success probes every server and shows
// the import's message as a notice.
class KeyImport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(norv::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Empty while there is nothing to say.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // What an import needs of the library; left empty, the application state's.
    struct Services {
        std::function<QCoro::Task<ImportResult>(QString text)> import;
        std::function<void()> probeAll;
        // Pictures of the screens; none when the user declined.
        std::function<QCoro::Task<QList<QImage>>()> captureScreen;
    };

    explicit KeyImport(QObject* parent = nullptr);
    explicit KeyImport(Services services, QObject* parent = nullptr);

    AppState* appState() const { return m_state; }
    void setAppState(AppState* state);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    // Imports the trimmed text; ok when it was added, with the notice's or
    // the error's text. Empty text, or text while busy, changes nothing.
    QCoro::Task<TaskResult> add(QString text);
    // The same for QML; the task answers a TaskResult.
    Q_INVOKABLE QCoro::QmlTask submit(const QString& text);
    // Imports each text in turn, as one attempt: every success is
    // announced, every refusal is kept in `error`.
    QCoro::Task<TaskResult> addAll(QStringList texts);
    // Imports the clipboard's text, or the QR codes of a picture on it;
    // false, with the error set, when it holds neither.
    Q_INVOKABLE bool submitClipboard();
    // Imports the QR codes on the screen.
    Q_INVOKABLE void scanScreen();
    // Imports the QR codes in picture files (local file URLs; others are
    // left out).
    Q_INVOKABLE void scanFiles(const QList<QUrl>& files);

Q_SIGNALS:
    void appStateChanged();
    void busyChanged();
    void errorChanged();
    void added();
    void failed();

protected:
    void setBusy(bool busy);
    void setError(const QString& error);

private:
    Services services() const;
    // Finds texts (QR codes) while busy, then imports them all.
    QCoro::Task<TaskResult> addFound(std::function<QCoro::Task<QStringList>()> find);

    Services m_services;
    QPointer<AppState> m_state;
    bool m_busy = false;
    QString m_error;
};

} // namespace norv
