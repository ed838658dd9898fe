/*
 * Runs a single queue of notices for the QML notice hosts. next takes the front notice as current
 * and, for a timed one, starts the single-shot timer, whose timeout calls next again. Host
 * counting decides when the queue moves: nothing is shown until the first host attaches. When the
 * last host detaches, timed notices are dropped and a notice that stays is put back at the front.
 */
#include "notice_center.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>

namespace norv {

NoticeCenter::NoticeCenter(std::chrono::milliseconds showFor, QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(showFor);
    connect(&m_timer, &QTimer::timeout, this, &NoticeCenter::next);
}

NoticeCenter* NoticeCenter::instance()
{
    static auto* const center = new NoticeCenter(kShowFor);
    return center;
}

NoticeCenter* NoticeCenter::create(QQmlEngine*, QJSEngine*)
{
    NoticeCenter* center = instance();
    QQmlEngine::setObjectOwnership(center, QQmlEngine::CppOwnership);
    return center;
}

void NoticeCenter::show(const QString& text)
{
    // Before the first host the window is still coming (a key imported from
    // the link that launched the app); after the last one nobody would see it.
    if ((m_hosts == 0 && m_hadHost) || text.trimmed().isEmpty())
        return;
    // With no host yet the notice only queues, and attachHost shows it later.
    m_queue.enqueue({text});
    if (m_hosts > 0 && m_current.isEmpty())
        next();
}

void NoticeCenter::showUntilDismissed(const QString& text)
{
    // Unlike show, this neither drops blank text nor refuses a notice after the last host has
    // left.
    m_queue.enqueue({text, true});
    if (m_hosts > 0 && m_current.isEmpty())
        next();
}

void NoticeCenter::show(const QString& text, bool stays)
{
    if (stays)
        showUntilDismissed(text);
    else
        show(text);
}

void NoticeCenter::copyCurrent() const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard && !m_current.isEmpty())
        clipboard->setText(m_current);
}

void NoticeCenter::dismiss()
{
    if (!m_current.isEmpty())
        next();
}

void NoticeCenter::attachHost()
{
    m_hadHost = true;
    // Only the first host starts the queue; further hosts share whatever is already current.
    if (++m_hosts == 1 && m_current.isEmpty() && !m_queue.isEmpty())
        next();
}

void NoticeCenter::detachHost()
{
    // The m_hosts check makes an extra detach harmless.
    if (m_hosts > 0 && --m_hosts == 0) {
        m_queue.removeIf([](const Notice& notice) { return !notice.untilDismissed; });
        // Not dismissed yet: the next host shows it again.
        if (m_currentUntilDismissed)
            m_queue.prepend({m_current, true});
        m_timer.stop();
        if (!m_current.isEmpty()) {
            m_current.clear();
            Q_EMIT currentChanged();
        }
    }
}

void NoticeCenter::next()
{
    m_timer.stop();
    // An empty queue yields an empty notice, which clears the current one and leaves the timer
    // stopped.
    const Notice notice = m_queue.isEmpty() ? Notice() : m_queue.dequeue();
    m_current = notice.text;
    m_currentUntilDismissed = notice.untilDismissed;
    if (!m_current.isEmpty() && !notice.untilDismissed)
        m_timer.start();
    Q_EMIT currentChanged();
}

} // namespace norv
