/*
 * Carries event streams over method calls. The plug-in side answers "listen" and "cancel" and
 * gives its handler an EventSink that sends envelopes, or an empty message to end the stream. The
 * application side counts listener handles, sends "listen" for the first and "cancel" after the
 * last, and turns incoming messages into signals. Its callbacks hold a weak reference to m_alive
 * so that they do nothing once the stream is gone.
 */
#include "event_channel.h"

#include "method_channel.h"

namespace toolkit {

EventSink::EventSink(QString channel, BinaryMessenger* messenger)
    : m_channel(std::move(channel)), m_messenger(messenger)
{
}

void EventSink::success(const EncodableValue& event) const
{
    m_messenger->send(m_channel, StandardMethodCodec::encodeSuccessEnvelope(event));
}

void EventSink::error(const std::string& code, const std::string& message, const EncodableValue& details) const
{
    m_messenger->send(m_channel, StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void EventSink::endOfStream() const
{
    // An empty message is how the receiving EventStream recognises the end and emits done.
    m_messenger->send(m_channel, QByteArray(""));
}

EventChannel::EventChannel(QString name, BinaryMessenger* messenger) : m_name(std::move(name)), m_messenger(messenger)
{
}

void EventChannel::setStreamHandler(StreamHandler handler) const
{
    if (!handler.onListen) {
        MethodChannel(m_name, m_messenger).setMethodCallHandler({});
        return;
    }
    // The handler captures copies rather than this, so it does not need the EventChannel object to
    // live on.
    const QString name = m_name;
    BinaryMessenger* messenger = m_messenger;
    MethodChannel(m_name, m_messenger)
        .setMethodCallHandler([handler, name, messenger](const MethodCall& call, MethodResult result) {
            if (call.method == "listen") {
                if (auto refusal = handler.onListen(call.arguments, EventSink(name, messenger)))
                    result.error(refusal->code().toStdString(), refusal->message().toStdString(), refusal->details());
                else
                    result.success();
            } else if (call.method == "cancel") {
                if (handler.onCancel)
                    handler.onCancel(call.arguments);
                result.success();
            } else {
                // An empty answer, which the calling side reads as no implementation.
                result.notImplemented();
            }
        });
}

EventStream::EventStream(QString name, BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_messenger(messenger)
{
}

EventStream::~EventStream()
{
    *m_alive = false;
    // Only a live subscription is cancelled. m_alive is released after this body, so Listener
    // deleters that run later find it expired.
    if (m_listeners > 0)
        stop();
}

EventStream::Listener EventStream::listen()
{
    if (m_listeners++ == 0)
        start();
    std::weak_ptr<bool> alive = m_alive;
    // The handle owns no object; its deleter runs once, when the last copy of this handle is
    // dropped. Two listen() calls give a count of 2, and only dropping both reaches 0 and stops.
    return Listener(nullptr, [this, alive](void*) {
        if (alive.lock() && --m_listeners == 0)
            stop();
    });
}

void EventStream::start()
{
    std::weak_ptr<bool> alive = m_alive;
    // The handler is installed before "listen" is sent, so events sent right after the plug-in
    // accepts are caught.
    m_messenger->setMessageHandler(m_name, [this, alive](const QByteArray& message, BinaryMessenger::Reply) {
        if (!alive.lock())
            return;
        if (message.isEmpty()) {
            Q_EMIT done();
            return;
        }
        try {
            auto envelope = StandardMethodCodec::decodeEnvelope(message);
            if (envelope.success)
                Q_EMIT event(envelope.result);
            else
                Q_EMIT error(QString::fromStdString(envelope.errorCode), QString::fromStdString(envelope.errorMessage));
        } catch (const CodecError& e) {
            Q_EMIT error(QStringLiteral("BAD_MESSAGE"), QString::fromUtf8(e.what()));
        }
    });
    const QByteArray request = StandardMethodCodec::encodeMethodCall({"listen", {}});
    m_messenger->send(m_name, request, [this, alive](const QByteArray& reply) {
        if (!alive.lock() || reply.isEmpty())
            return; // no plug-in: the stream simply stays silent
        try {
            auto envelope = StandardMethodCodec::decodeEnvelope(reply);
            if (!envelope.success)
                Q_EMIT error(QString::fromStdString(envelope.errorCode), QString::fromStdString(envelope.errorMessage));
        } catch (const CodecError& e) {
            Q_EMIT error(QStringLiteral("BAD_MESSAGE"), QString::fromUtf8(e.what()));
        }
    });
}

void EventStream::stop()
{
    // Removing the handler first drops any event that arrives after the cancel.
    m_messenger->setMessageHandler(m_name, {});
    m_messenger->send(m_name, StandardMethodCodec::encodeMethodCall({"cancel", {}}));
}

} // namespace toolkit
