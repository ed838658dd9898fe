#pragma once

#include <optional>

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "features/account/account_controller.h"
#include "features/profiles/profile.h"
#include "features/subscriptions/subscription.h"
#include "services/xray/xray_core_rules.h"
#include "state/app_state.h"

namespace norv {

// What the servers list is drawn from: the application state and the
// account link at one moment.
struct ServersSnapshot {
    struct Group {
        Subscription subscription;
        QList<Profile> profiles;
        bool fromAccount = false;
        // The account key's country row, when the key can move.
        std::optional<QString> location;
        std::optional<QString> country;
    };

    QList<Group> groups;
    QList<Profile> standalone;
    QString selectedId;
    QString selectedSubscriptionId;
    bool autoSelect = false;
    QHash<QString, int> latencies;
    QSet<QString> probing;
    QDateTime now;

    static ServersSnapshot of(const AppState& state, const AccountController* account, QDateTime now);
};

// The rows of the servers screen, one list for every subscription group and
// the standalone keys. Rows keep their identity (a key per row) across
// updates, so a change moves, inserts, removes or redraws only the rows it
// touches. In compact mode they are the desktop panel's denser list: per
// group its header, the Auto row and the servers, then the standalone keys
// under theirs; no meta lines, country rows, empty rows or footer.
class ServersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(norv::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(norv::AccountController* account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(int profileCount READ profileCount NOTIFY countsChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    // Compact mode's line above the list: "Title · until …" of the selected
    // server's subscription, else of the first one; empty without any.
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)

public:
    enum class Kind {
        GroupHeader, // title, meta line, error line, the more button
        CountryRow,  // the account key's country
        AutoRow,
        ServerRow,
        EmptyGroupRow, // "No supported servers"
        KeysHeader,    // "Individual keys"
        KeyRow,        // a standalone key, swipe to delete
        KeysFooter,
    };
    Q_ENUM(Kind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole, // stable identity of the row
        TitleRole,
        SubtitleRole,
        WarningRole,  // subtitle (or meta line) in the error colour
        AccentRole,   // title in the accent colour
        CodeRole,     // country chip
        SelectedRole, // check mark
        LatencyRole,  // ms, -1 no answer, undefined unknown
        UnusableRole, // why the installed core would refuse the server; empty when usable
        ProbingRole,
        ProfileIdRole,
        SubscriptionIdRole,
        ErrorLineRole,  // "Update failed: ..." of a group header
        GapBeforeRole,  // 24 pixels above this row
        CardTopRole,    // first row of a list card
        CardBottomRole, // last row of a list card
    };
    Q_ENUM(Role)

    struct Row {
        Kind kind = Kind::ServerRow;
        QString key;
        QString title;
        QString subtitle;
        bool warning = false;
        bool accent = false;
        QString code;
        bool selected = false;
        std::optional<int> latency;
        QString unusable;
        bool probing = false;
        QString profileId;
        QString subscriptionId;
        QString errorLine;
        bool gapBefore = false;
        bool cardTop = false;
        bool cardBottom = false;

        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit ServersModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    AppState* appState() const { return m_state; }
    void setAppState(AppState* state);
    AccountController* account() const { return m_account; }
    void setAccount(AccountController* account);
    int profileCount() const { return m_profileCount; }
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    QString summary() const { return m_summary; }

    // What a row shows of a profile that changes only with the profile
    // itself; kept between updates so that a notification does not redo the
    // text work for thousands of servers.
    struct ProfileLook {
        QString name;
        QString host;
        ProfileProtocol protocol = ProfileProtocol::vless;
        QString rawKey;
        std::optional<XrayRefusal> refusal;
        QString key;
        QString title;
        QString protocolLabel;
        QString code;
    };
    using Looks = QHash<QString, ProfileLook>;

    const QList<Row>& rows() const { return m_rows; }
    // The rows a snapshot gives, in screen order; `looks` keeps the profiles'
    // texts from one call to the next.
    static QList<Row> rowsFor(const ServersSnapshot& snapshot, Looks* looks = nullptr);
    static QList<Row> compactRowsFor(const ServersSnapshot& snapshot, Looks* looks = nullptr);
    static QString summaryFor(const ServersSnapshot& snapshot);
    // "Title · until …" (the date part in lower case, only with a known expiry).
    static QString summaryText(const QString& title, const std::optional<QDateTime>& expiresAt, const QDateTime& now);
    // Brings the rows to those of `snapshot`, announcing only what changed.
    void update(const ServersSnapshot& snapshot);
    // Redraws the latency and probing mark of these profiles' rows alone:
    // probing thousands of servers must not rebuild every row per answer.
    void updateLatencies(const QStringList& profileIds, const QHash<QString, int>& latencies,
                         const QSet<QString>& probing);
    // Reads the state and the account again.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void appStateChanged();
    void accountChanged();
    void countsChanged();
    void compactChanged();
    void summaryChanged();

private:
    void apply(QList<Row> next);
    void onLatencies(const QStringList& profileIds);

    QPointer<AppState> m_state;
    QPointer<AccountController> m_account;
    QList<Row> m_rows;
    // Profile id -> its row; rebuilt when rows come or go.
    QHash<QString, qsizetype> m_profileRows;
    bool m_profileRowsStale = true;
    Looks m_looks;
    int m_profileCount = 0;
    bool m_compact = false;
    QString m_summary;
};

} // namespace norv
