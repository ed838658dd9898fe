/*
 * Implements both ends of a method call. invokeMethod encodes the call and suspends until the
 * messenger's reply callback runs, then returns the decoded result or throws. setMethodCallHandler
 * decodes each incoming call and hands it over with a MethodResult, whose shared State sends only
 * the first answer.
 */
#include "method_channel.h"

#include "callback_awaiter.h"

namespace toolkit {

struct MethodResult::State {
    BinaryMessenger::Reply reply;
    bool answered = false;

    void answer(const QByteArray& bytes)
    {
        if (answered)
            return;
        answered = true;
        if (reply)
            reply(bytes);
    }
    // Runs when the last MethodResult copy is dropped. The empty bytes it then sends are what
    // invokeMethod turns into MissingPluginException.
    ~State() { answer(QByteArray()); }
};

MethodResult::MethodResult(BinaryMessenger::Reply reply) : m_state(std::make_shared<State>())
{
    m_state->reply = std::move(reply);
}

void MethodResult::success(const EncodableValue& result) const
{
    m_state->answer(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const std::string& code, const std::string& message, const EncodableValue& details) const
{
    m_state->answer(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented() const
{
    m_state->answer(QByteArray());
}

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger) : m_name(std::move(name)), m_messenger(messenger)
{
}

QCoro::Task<EncodableValue> MethodChannel::invokeMethod(std::string method, EncodableValue arguments) const
{
    const QString channel = m_name;
    // Copied into locals so that the coroutine does not read this object's members after it
    // resumes.
    BinaryMessenger* messenger = m_messenger;
    const QByteArray request = StandardMethodCodec::encodeMethodCall({method, std::move(arguments)});
    // A named awaiter: g++ 12 destroys a temporary awaiter's result twice.
    CallbackAwaiter<QByteArray> answer([=](auto done) { messenger->send(channel, request, done); });
    const QByteArray reply = co_await answer;
    if (reply.isEmpty())
        throw MissingPluginException(method, channel);
    auto envelope = StandardMethodCodec::decodeEnvelope(reply);
    if (!envelope.success)
        throw PlatformException(envelope.errorCode, envelope.errorMessage, envelope.errorDetails);
    co_return envelope.result;
}

void MethodChannel::setMethodCallHandler(Handler handler) const
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray& message, BinaryMessenger::Reply reply) {
            MethodResult result(std::move(reply));
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const CodecError& e) {
                // A message that fails to decode is answered with an error here and never reaches
                // the handler.
                result.error("BAD_MESSAGE", e.what());
                return;
            }
            handler(call, result);
        });
}

} // namespace toolkit
