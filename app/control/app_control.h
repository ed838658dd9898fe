#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "l10n/app_localizations.h"
#include "services/tunnel_message.h"
#include "services/vpn_engine.h"

namespace norv {

class AppState;

// What a control command printed and how it ended: 0 success, 1 the
// operation failed (its message in `err`), 2 a usage error.
struct ControlReply {
    int exitCode = 0;
    QString out;
    QString err;

    // One line of JSON, as the app sends it back to norvctl.
    QByteArray toWire() const;
    // Throws std::runtime_error for anything else.
    static ControlReply fromWire(const QByteArray& line);

    friend bool operator==(const ControlReply&, const ControlReply&) = default;
};

// One command of norvctl that acts on the application state.
struct ControlCommand {
    QString name;
    QString arguments; // for the usage line, without "--json"
    QString (AppLocalizations::*summary)() const;
    int minArguments = 0;
    int maxArguments = 0;
};

// The control commands of norvctl (import, list, refresh, ping, select,
// connect, disconnect, status, kill-switch), carried out on an application state: the
// app's own while it runs, or one norvctl builds over the same store when it
// does not. Texts come in the language in force; "--json" anywhere in the
// arguments asks for compact JSON instead.
class AppControl : public QObject {
    Q_OBJECT
public:
    struct Options {
        // How long connect waits for the tunnel to come up, and disconnect for it to stop.
        std::chrono::milliseconds connectLimit{std::chrono::seconds(60)};
        std::chrono::milliseconds disconnectLimit{std::chrono::seconds(20)};
        // How long status waits for a first traffic sample while connected.
        std::chrono::milliseconds trafficWait{std::chrono::milliseconds(2500)};
    };

    explicit AppControl(AppState& state, QObject* parent = nullptr);
    AppControl(AppState& state, Options options, QObject* parent = nullptr);
    ~AppControl() override;

    static const std::vector<ControlCommand>& commands();
    static const ControlCommand* find(const QString& name);

    // Help and usage errors, which need no state; none when `arguments`
    // (the command's name first) must be run.
    static std::optional<ControlReply> answerWithoutState(const QStringList& arguments);
    // The control part of "norvctl --help".
    static QString helpText();
    // The request line norvctl sends for `arguments`, and its reading (none
    // for a line that is not one).
    static QByteArray requestToWire(const QStringList& arguments);
    static std::optional<QStringList> requestFromWire(const QByteArray& line);

    // Runs one command line, the command's name first. Never throws.
    QCoro::Task<ControlReply> run(QStringList arguments);
    // Answers a request line with a reply line.
    QCoro::Task<QByteArray> answer(QByteArray request);

    // The short id a server is listed and selected by: it says nothing of the
    // server's credentials, which its full id carries.
    static QString shortId(const QString& profileId);

private:
    QCoro::Task<ControlReply> importKey(QString text, bool json);
    ControlReply list(bool json) const;
    QCoro::Task<ControlReply> refresh(std::optional<QString> subscriptionId, bool json);
    QCoro::Task<ControlReply> ping(bool json);
    QCoro::Task<ControlReply> select(QString id, bool json);
    QCoro::Task<ControlReply> connectVpn(bool json);
    QCoro::Task<ControlReply> disconnectVpn(bool json);
    QCoro::Task<ControlReply> status(bool json);
    // Shows the kill switch, or turns it "on" or "off".
    QCoro::Task<ControlReply> killSwitch(std::optional<QString> value, bool json);
    // `lastError`: why the tunnel last went down, said when it is down.
    ControlReply statusReply(bool json, const std::optional<TunnelMessage>& lastError = std::nullopt) const;
    QCoro::Task<bool> waitUntil(std::function<bool()> condition, std::chrono::milliseconds limit) const;

    QPointer<AppState> m_state;
    Options m_options;
    std::optional<VpnTraffic> m_traffic;
};

} // namespace norv
