#pragma once

#include <chrono>

#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace norv {

// The one way to show a short notice at the bottom of the window: notices
// queue and each stays up for its time. Without a notice host on screen,
// notices are dropped, except those that stay until dismissed: they wait
// for a host.
class NoticeCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
    // The current notice waits for the user to dismiss it.
    Q_PROPERTY(bool currentStays READ currentStays NOTIFY currentChanged)

public:
    static constexpr std::chrono::milliseconds kShowFor{4000};

    // No default arguments: QML would build its own instance with a default
    // constructor instead of asking create() for the shared one.
    explicit NoticeCenter(std::chrono::milliseconds showFor, QObject* parent = nullptr);
    static NoticeCenter* instance();
    static NoticeCenter* create(QQmlEngine*, QJSEngine*);

    // The notice on screen now; empty when none.
    QString current() const { return m_current; }
    bool currentStays() const { return m_currentUntilDismissed; }
    qsizetype pending() const { return m_queue.size(); }

    Q_INVOKABLE void show(const QString& text);
    // For what the user must not miss: up until the user dismisses it.
    void showUntilDismissed(const QString& text);
    // showUntilDismissed when `stays`, else show.
    void show(const QString& text, bool stays);
    // Puts the current notice's text on the clipboard.
    Q_INVOKABLE void copyCurrent() const;
    // Takes the current notice down early (the user dismissed it).
    Q_INVOKABLE void dismiss();

    // Notice hosts announce themselves while they exist.
    Q_INVOKABLE void attachHost();
    Q_INVOKABLE void detachHost();

Q_SIGNALS:
    void currentChanged();

private:
    void next();

    struct Notice {
        QString text;
        bool untilDismissed = false;
    };

    QTimer m_timer;
    QQueue<Notice> m_queue;
    QString m_current;
    bool m_currentUntilDismissed = false;
    int m_hosts = 0;
    bool m_hadHost = false;
};

} // namespace norv
