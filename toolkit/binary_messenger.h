#pragma once

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

namespace toolkit {

// One end of the per-channel asynchronous byte transport between the
// application and its plug-ins. A message sent on one end reaches the handler
// of the same channel on the peer end. Messages are handed over as bytes only
// and delivered on a later turn of the event loop, so neither side ever holds
// the other's objects.
class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    // Receives the reply bytes; a null QByteArray means no handler answered.
    using Reply = std::function<void(const QByteArray& reply)>;
    using Handler = std::function<void(const QByteArray& message, Reply reply)>;

    explicit BinaryMessenger(QObject* parent = nullptr);

    // The process-wide pair: the App library talks on appSide(), plug-ins
    // answer on pluginSide().
    static BinaryMessenger& appSide();
    static BinaryMessenger& pluginSide();

    // Joins two ends so that each delivers to the other.
    static void connectPair(BinaryMessenger& a, BinaryMessenger& b);

    // An empty handler removes the channel's handler.
    void setMessageHandler(const QString& channel, Handler handler);
    bool hasHandler(const QString& channel) const;

    void send(const QString& channel, const QByteArray& message, Reply reply = {});

private:
    QHash<QString, Handler> m_handlers;
    BinaryMessenger* m_peer = nullptr;
};

} // namespace toolkit
