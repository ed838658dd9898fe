#include "notice_center.h"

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
    if (m_hosts == 0 || text.trimmed().isEmpty())
        return;
    m_queue.enqueue(text);
    if (m_current.isEmpty())
        next();
}

void NoticeCenter::dismiss()
{
    if (!m_current.isEmpty())
        next();
}

void NoticeCenter::attachHost()
{
    ++m_hosts;
}

void NoticeCenter::detachHost()
{
    if (m_hosts > 0 && --m_hosts == 0) {
        m_queue.clear();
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
    m_current = m_queue.isEmpty() ? QString() : m_queue.dequeue();
    if (!m_current.isEmpty())
        m_timer.start();
    Q_EMIT currentChanged();
}

} // namespace norv
