#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "features/profiles/profile.h"
#include "features/subscriptions/subscription.h"
#include "state/app_state.h"

namespace norv {

// What the home screen's server card shows.
struct ServerSummary {
    enum class Kind { choose, automatic, server };

    Kind kind = Kind::choose;
    QString title;
    QString subtitle;
    // For Kind::server: the chip's country, empty when none is known.
    QString countryCode;
    // Milliseconds; negative for no response.
    std::optional<int> pingMs;
};

// `subscriptionProfiles` are the profiles of `subscription` (the selected
// profile's one); `latencyMs` maps profile ids to the last probe.
ServerSummary serverSummaryOf(const std::optional<Profile>& selected, bool autoSelect,
                              const std::optional<Subscription>& subscription,
                              const QList<Profile>& subscriptionProfiles, const QHash<QString, int>& latencyMs);

// Under the desktop power button: nothing without a server, the auto text
// when auto picks within a subscription, else the server's name.
QString heroDetailOf(const ServerSummary& summary);

// The line under the server card: a renewal banner once the end is near,
// otherwise the expiry and traffic, or nothing without either.
struct SubscriptionLineContent {
    enum class Kind { none, banner, line };

    Kind kind = Kind::none;
    QString text;
};

SubscriptionLineContent subscriptionLineOf(const std::optional<Subscription>& subscription,
                                           const std::optional<Profile>& selected,
                                           const QDateTime& now = QDateTime::currentDateTime());

// The server card and subscription line of the bound application state, for
// QML; follows the state's changes and the language.
class HomeSummary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(norv::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    // Milliseconds, or undefined for none.
    Q_PROPERTY(QVariant pingMs READ pingMs NOTIFY changed)
    Q_PROPERTY(LineKind lineKind READ lineKind NOTIFY changed)
    Q_PROPERTY(QString lineText READ lineText NOTIFY changed)
    Q_PROPERTY(QString heroDetail READ heroDetail NOTIFY changed)

public:
    enum Kind { Choose, Automatic, Server };
    Q_ENUM(Kind)
    enum LineKind { NoLine, Banner, InfoLine };
    Q_ENUM(LineKind)

    explicit HomeSummary(QObject* parent = nullptr);

    AppState* appState() const { return m_state; }
    void setAppState(AppState* state);

    Kind kind() const { return static_cast<Kind>(m_server.kind); }
    QString title() const { return m_server.title; }
    QString subtitle() const { return m_server.subtitle; }
    QString countryCode() const { return m_server.countryCode; }
    QVariant pingMs() const { return m_server.pingMs ? QVariant(*m_server.pingMs) : QVariant(); }
    LineKind lineKind() const { return static_cast<LineKind>(m_line.kind); }
    QString lineText() const { return m_line.text; }
    QString heroDetail() const { return heroDetailOf(m_server); }

    // The account web console: the renewal page of the shown subscription,
    // the key purchase page, the key list.
    Q_INVOKABLE void renew();
    Q_INVOKABLE void buyKey();
    Q_INVOKABLE void openAccount();

Q_SIGNALS:
    void appStateChanged();
    void changed();

private:
    void update();

    QPointer<AppState> m_state;
    QMetaObject::Connection m_stateSubscription;
    QMetaObject::Connection m_latencySubscription;
    std::optional<Subscription> m_subscription;
    ServerSummary m_server;
    SubscriptionLineContent m_line;
};

} // namespace norv
