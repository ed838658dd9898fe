/*
 * Ticket queue: enter draws a number and waits on advanced until it is served. Destroying the
 * returned Turn calls leave, which serves the next ticket.
 */
#include "services/operation_queue.h"

#include <QCoro/QCoroSignal>

namespace norv {

QCoro::Task<OperationQueue::Turn> OperationQueue::enter()
{
    const quint64 ticket = m_next++;
    while (ticket != m_serving)
        co_await qCoro(this, &OperationQueue::advanced);
    co_return Turn(this);
}

void OperationQueue::leave()
{
    ++m_serving;
    Q_EMIT advanced();
}

} // namespace norv
