#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "binary_messenger.h"
#include "platform_exception.h"
#include "standard_codec.h"

namespace toolkit {

// Plug-in side: sends events to the application's listeners.
class EventSink {
public:
    EventSink(QString channel, BinaryMessenger* messenger);

    void success(const EncodableValue& event) const;
    void error(const std::string& code, const std::string& message, const EncodableValue& details = {}) const;
    void endOfStream() const;

private:
    QString m_channel;
    BinaryMessenger* m_messenger;
};

struct StreamHandler {
    // Returns an error to refuse the listen request.
    std::function<std::optional<PlatformException>(const EncodableValue& arguments, EventSink sink)> onListen;
    std::function<void(const EncodableValue& arguments)> onCancel;
};

// Plug-in side of an event channel.
class EventChannel {
public:
    EventChannel(QString name, BinaryMessenger* messenger);
    // An empty handler (no onListen) removes the channel's handler.
    void setStreamHandler(StreamHandler handler) const;

private:
    QString m_name;
    BinaryMessenger* m_messenger;
};

// Application side of an event channel: one subscription to the plug-in,
// shared by any number of listeners. The plug-in is asked to listen when the
// first listener arrives and to cancel when the last one leaves.
class EventStream : public QObject {
    Q_OBJECT
public:
    using Listener = std::shared_ptr<void>;

    explicit EventStream(QString name, BinaryMessenger* messenger = &BinaryMessenger::appSide(),
                         QObject* parent = nullptr);
    ~EventStream() override;

    // Keep the handle while listening to the signals; dropping the last
    // handle cancels the subscription.
    [[nodiscard]] Listener listen();
    int listenerCount() const { return m_listeners; }

Q_SIGNALS:
    void event(const toolkit::EncodableValue& value);
    void error(const QString& code, const QString& message);
    void done();

private:
    void start();
    void stop();

    QString m_name;
    BinaryMessenger* m_messenger;
    int m_listeners = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace toolkit
