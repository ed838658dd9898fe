#pragma once

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>
#include <QString>

#include "binary_messenger.h"
#include "platform_exception.h"
#include "standard_codec.h"

namespace toolkit {

// The answer to one method call. Copies share the call; the first answer
// wins. A call nobody answers is answered "not implemented".
class MethodResult {
public:
    explicit MethodResult(BinaryMessenger::Reply reply);

    void success(const EncodableValue& result = {}) const;
    void error(const std::string& code, const std::string& message, const EncodableValue& details = {}) const;
    void notImplemented() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

class MethodChannel {
public:
    using Handler = std::function<void(const MethodCall& call, MethodResult result)>;

    explicit MethodChannel(QString name, BinaryMessenger* messenger = &BinaryMessenger::appSide());

    const QString& name() const { return m_name; }

    // Throws PlatformException for an error answer and MissingPluginException
    // when no handler exists or the handler does not implement the method.
    QCoro::Task<EncodableValue> invokeMethod(std::string method, EncodableValue arguments = {}) const;

    // An empty handler removes the channel's handler.
    void setMethodCallHandler(Handler handler) const;

private:
    QString m_name;
    BinaryMessenger* m_messenger;
};

} // namespace toolkit
