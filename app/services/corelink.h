#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include "binary_messenger.h"
#include "event_channel.h"
#include "method_channel.h"

namespace norv {

// The tunnel's state as the plug-in reports it.
enum class XrayStatus { stopped, starting, started, stopping };

QString xrayStatusName(XrayStatus status);

struct XrayStatusEvent {
    XrayStatus status = XrayStatus::stopped;
    std::optional<QString> error;
    std::optional<QDateTime> connectedAt;
    bool lockdown = false;
    // The kill switch drops what does not go through the tunnel.
    bool blocking = false;

    bool operator==(const XrayStatusEvent&) const = default;
};

// The kill switch as a start hands it to the tunnel.
struct KillSwitchOptions {
    bool on = false;
    // The local network stays reachable outside the tunnel while it blocks.
    bool bypassLocalNetwork = false;

    bool operator==(const KillSwitchOptions&) const = default;
};

// Cumulative bytes through the tunnel inbound.
struct XrayStats {
    std::int64_t txBytes = 0;
    std::int64_t rxBytes = 0;

    bool operator==(const XrayStats&) const = default;
};

// The plug-in's status events, read into XrayStatusEvent. One subscription to
// the event channel for the whole process, shared by every connected slot.
class CorelinkStatusStream : public QObject {
    Q_OBJECT
public:
    CorelinkStatusStream(QString channel, toolkit::BinaryMessenger* messenger, QObject* parent = nullptr);

    // Reads one event map; throws std::invalid_argument on a wrongly typed member.
    static XrayStatusEvent decode(const toolkit::EncodableValue& value);

Q_SIGNALS:
    void event(const norv::XrayStatusEvent& event);
    // A channel error or an event that cannot be read.
    void error(const QString& message);

private:
    toolkit::EventStream m_stream;
    toolkit::EventStream::Listener m_listener;
};

// The application side of the tunnel plug-in: the method channel "corelink"
// and the event channel "corelink/status". Errors of the plug-in reach callers
// unchanged (toolkit::PlatformException, or MissingPluginException when no
// plug-in is registered).
class Corelink {
public:
    static const QString kMethodChannel;
    static const QString kStatusChannel;

    // Whether the system lets this app run a tunnel; a none answer is false.
    static QCoro::Task<bool> prepare();
    static QCoro::Task<void> start(QString appMode, QStringList apps, QString assetsDir, QString configPath,
                                   std::optional<QString> mobileConfigPath, KillSwitchOptions killSwitch = {});
    static QCoro::Task<void> stop();
    static QCoro::Task<XrayStats> stats();
    static QCoro::Task<std::optional<QString>> coreLog();
    // Why the tunnel last went down, also when nobody was listening then.
    static QCoro::Task<std::optional<QString>> lastError();
    // Whether the kill switch blocks now, also when no tunnel runs; a none answer is false.
    static QCoro::Task<bool> blocking();

    // Created on first use, kept for the life of the process.
    static CorelinkStatusStream& statusStream();

    // The "start" request map, keys in the order the plug-in expects.
    static toolkit::EncodableValue startArguments(const QString& appMode, const QStringList& apps,
                                                  const QString& assetsDir, const QString& configPath,
                                                  const std::optional<QString>& mobileConfigPath,
                                                  KillSwitchOptions killSwitch = {});
    static XrayStats readStats(const toolkit::EncodableValue& answer);

    // Talk on another messenger (tests pair a private one with a fake
    // plug-in). Drops the status stream; the next use creates it anew.
    static void useMessenger(toolkit::BinaryMessenger* messenger);
};

} // namespace norv

Q_DECLARE_METATYPE(norv::XrayStatusEvent)
