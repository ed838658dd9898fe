/*
 * Implements message passing between the two ends of a BinaryMessenger pair. The process-wide pair
 * is built on first use and joined by connectPair. send copies the bytes and posts delivery to the
 * event loop, where the peer's handler for the channel is looked up and called; its reply is
 * posted back the same way.
 */
#include "binary_messenger.h"

#include <QTimer>

namespace toolkit {

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

namespace {
struct ProcessPair {
    BinaryMessenger app;
    BinaryMessenger plugins;
    ProcessPair() { BinaryMessenger::connectPair(app, plugins); }
};
ProcessPair& processPair()
{
    // A function-local static, so both ends are created and joined on first use of either side.
    static ProcessPair pair;
    return pair;
}
} // namespace

BinaryMessenger& BinaryMessenger::appSide()
{
    return processPair().app;
}

BinaryMessenger& BinaryMessenger::pluginSide()
{
    return processPair().plugins;
}

void BinaryMessenger::connectPair(BinaryMessenger& a, BinaryMessenger& b)
{
    a.m_peer = &b;
    b.m_peer = &a;
}

void BinaryMessenger::setMessageHandler(const QString& channel, Handler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool BinaryMessenger::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

void BinaryMessenger::send(const QString& channel, const QByteArray& message, Reply reply)
{
    // Copy the bytes: the sender may reuse its buffer as soon as send returns.
    QByteArray copy(message.constData(), message.size());
    QTimer::singleShot(0, this, [this, channel, copy, reply = std::move(reply)]() {
        // The handler is looked up when the posted call runs, not at send, so a handler set in
        // between still receives the message.
        const auto* handlers = m_peer ? &m_peer->m_handlers : nullptr;
        const auto it = handlers ? handlers->constFind(channel) : m_handlers.constEnd();
        if (!handlers || it == handlers->constEnd()) {
            // With no peer or no handler, the reply gets a null array on this posted turn.
            if (reply)
                reply(QByteArray());
            return;
        }
        Handler handler = *it; // the handler may replace itself while running
        handler(copy, [this, reply](const QByteArray& answer) {
            if (!reply)
                return;
            QByteArray bytes = answer.isNull() ? QByteArray() : QByteArray(answer.constData(), answer.size());
            // Posted once more, so the reply never runs inside the handler's own call.
            QTimer::singleShot(0, this, [reply, bytes]() { reply(bytes); });
        });
    });
}

} // namespace toolkit
