#pragma once

#include <utility>

#include <QCoro/QCoroTask>
#include <QObject>

namespace norv {

// Lets asynchronous operations run one at a time, in the order they asked to.
// An operation holds its turn while the Turn it awaited lives.
class OperationQueue : public QObject {
    Q_OBJECT
public:
    class Turn {
    public:
        explicit Turn(OperationQueue* queue) : m_queue(queue) {}
        Turn(Turn&& other) noexcept : m_queue(std::exchange(other.m_queue, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn()
        {
            if (m_queue)
                m_queue->leave();
        }

    private:
        OperationQueue* m_queue;
    };

    using QObject::QObject;

    // Completes once every operation that asked before has ended.
    QCoro::Task<Turn> enter();
    // Operations that asked and have not ended yet, the running one included.
    int pending() const { return int(m_next - m_serving); }

Q_SIGNALS:
    void advanced();

private:
    void leave();

    quint64 m_next = 0;    // the ticket the next operation draws
    quint64 m_serving = 0; // the ticket whose turn it is
};

} // namespace norv
