#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include "features/account/account_controller.h"
#include "features/servers/key_import.h"
#include "features/servers/location_sheet_model.h"
#include "features/servers/subscription_sheet_model.h"
#include "features/shell/desktop_tray.h"
#include "features/update/update_controller.h"

namespace norvtest {

// Registers the stand-ins below as the QML module "NorvTest".
void registerQmlFakes();

// Reaches process-wide things QML cannot: the VPN log and the clipboard.
class Testing : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Appends an entry with `message` as its full text; level "info" or "error".
    Q_INVOKABLE void log(const QString& level, const QString& message);
    Q_INVOKABLE void clearLog();
    Q_INVOKABLE int logSize() const;
    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE void setClipboardText(const QString& text);
    // Puts a picture of QR codes of `texts`, side by side, on the clipboard.
    Q_INVOKABLE void setClipboardQrCodes(const QStringList& texts);
    // Saves such a picture in a folder that lives as long as the process;
    // answers its URL.
    Q_INVOKABLE QUrl saveQrCodes(const QStringList& texts, const QString& name);
    // Puts up a notice that waits for the user to dismiss it.
    Q_INVOKABLE void showStayingNotice(const QString& text);
    // The text stored under `key` in the settings store; empty when none.
    Q_INVOKABLE QString stored(const QString& key) const;
    // The shape of the mouse cursor over the window that shows `item`.
    Q_INVOKABLE int cursorShape(QQuickItem* item) const;
};

// A tray hook without a window or tray that counts what its exit does.
class FakeTrayHook : public QObject {
    Q_OBJECT
    Q_PROPERTY(norv::DesktopTray* tray READ tray CONSTANT)
    Q_PROPERTY(int stops MEMBER m_stops NOTIFY changed)
    Q_PROPERTY(int destroyed MEMBER m_destroyed NOTIFY changed)

public:
    explicit FakeTrayHook(QObject* parent = nullptr);
    norv::DesktopTray* tray() const { return m_tray; }
    // A close of the window without a tray while the VPN is on.
    Q_INVOKABLE void askToClose() { Q_EMIT m_tray->closeQuestionRequested(); }

Q_SIGNALS:
    void changed();

private:
    norv::DesktopTray* m_tray;
    int m_stops = 0;
    int m_destroyed = 0;
};

// Answers the tunnel bridge's "coreLog" on the plug-in side of the
// process-wide messenger while `present`.
class FakeCorelink : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString coreLog MEMBER m_coreLog NOTIFY changed)
    Q_PROPERTY(bool present READ present WRITE setPresent NOTIFY changed)
    Q_PROPERTY(int calls READ calls NOTIFY changed)

public:
    explicit FakeCorelink(QObject* parent = nullptr);
    ~FakeCorelink() override;

    bool present() const { return m_present; }
    void setPresent(bool present);
    int calls() const { return m_calls; }

Q_SIGNALS:
    void changed();

private:
    void install();

    QString m_coreLog;
    bool m_present = true;
    int m_calls = 0;
};

// An update controller whose state QML sets directly and whose check and
// update only record the call (a check takes `checkDelay` milliseconds and
// ends as `checkOutcome` says: "failed", "latest", "update" or "mandatory").
class ScriptedUpdateController : public norv::UpdateController {
    Q_OBJECT
    Q_PROPERTY(QString checkOutcome MEMBER m_checkOutcome NOTIFY changed)
    Q_PROPERTY(int checkDelay MEMBER m_checkDelay NOTIFY changed)
    Q_PROPERTY(int checks MEMBER m_checks NOTIFY changed)
    Q_PROPERTY(int updates MEMBER m_updates NOTIFY changed)

public:
    explicit ScriptedUpdateController(QObject* parent = nullptr);

    // Keys: channel ("site", "play", "store", "windows", "desktopLink",
    // "none"), phase (UpdatePhase name), progress (number or null), busy,
    // error (text or null), settingsOpened, playAvailable, storeName, and
    // info (null, or {latest, notes, mandatory, updateAvailable}).
    Q_INVOKABLE void set(const QVariantMap& state);

    QCoro::Task<void> check(bool force = false) override;
    QCoro::Task<void> update() override;
    std::optional<QString> storeName() const override { return m_storeName; }

private:
    QString m_checkOutcome = QStringLiteral("latest");
    int m_checkDelay = 0;
    int m_checks = 0;
    int m_updates = 0;
    std::optional<QString> m_storeName;
};

// A key import whose imports wait until the test answers them: `answer`
// settles the waiting ones and every later one the same way, `hold` makes
// later ones wait again. `imported` records the texts, `probes` the probes
// of every server after a success.
class ScriptedKeyImport : public norv::KeyImport {
    Q_OBJECT
    Q_PROPERTY(QStringList imported MEMBER m_imported NOTIFY changed)
    Q_PROPERTY(int probes MEMBER m_probes NOTIFY changed)

public:
    explicit ScriptedKeyImport(QObject* parent = nullptr);

    // {ok, message} for an import's result, {error} for a failure.
    Q_INVOKABLE void answer(const QVariantMap& outcome);
    Q_INVOKABLE void hold();
    // Shows a state as it is, for pictures of the screens.
    Q_INVOKABLE void pose(bool busy, const QString& error);
    // What a look at the screen finds: QR codes of `texts`.
    Q_INVOKABLE void showOnScreen(const QStringList& texts);

Q_SIGNALS:
    void changed();
    void answered();

private:
    QCoro::Task<norv::ImportResult> import(QString text);

    QStringList m_imported;
    int m_probes = 0;
    std::optional<QVariantMap> m_outcome;
    QStringList m_onScreen;
};

// A subscription sheet's model that shows `shown` (a view as
// ServerSheets.describeSubscription gives it, or null) and records the
// actions asked of it by subscription id, or by address for a site.
class ScriptedSubscription : public norv::SubscriptionSheetModel {
    Q_OBJECT
    Q_PROPERTY(QVariant shown READ shown WRITE setShown NOTIFY changed)
    Q_PROPERTY(QStringList refreshed MEMBER m_refreshed NOTIFY changed)
    Q_PROPERTY(QStringList removed MEMBER m_removed NOTIFY changed)
    Q_PROPERTY(QStringList opened MEMBER m_opened NOTIFY changed)

public:
    using SubscriptionSheetModel::SubscriptionSheetModel;

    QVariant shown() const { return m_shown; }
    void setShown(const QVariant& view);

Q_SIGNALS:
    void changed();

protected:
    QVariant describe() const override { return m_shown; }
    void startRefresh(const QString& subscriptionId) override;
    void startRemove(const QString& subscriptionId) override;
    void openUrl(const QString& url) override;

private:
    QVariant m_shown;
    QStringList m_refreshed;
    QStringList m_removed;
    QStringList m_opened;
};

// A signed-out account controller over an empty library, for an
// AccountScope: `opened` records the web pages it opens.
class ScriptedAccount : public QObject {
    Q_OBJECT
    Q_PROPERTY(norv::AccountController* controller READ controller CONSTANT)
    Q_PROPERTY(QStringList opened MEMBER m_opened NOTIFY changed)

public:
    explicit ScriptedAccount(QObject* parent = nullptr);
    ~ScriptedAccount() override;

    norv::AccountController* controller() const { return m_controller.get(); }

Q_SIGNALS:
    void changed();

private:
    class Library;

    std::unique_ptr<Library> m_library;
    std::unique_ptr<norv::AccountController> m_controller;
    QStringList m_opened;
};

// Location sheet models over a scripted account: `locations` are maps
// (key, label, country, pingHost, switchable, latency: the measured
// milliseconds, -1 no answer); a change ends as `changeOutcome` says: "ok",
// "unauthorized" or any other text, a failure with that text. `calls`
// records "change <key id> <location key>" and "refresh <subscription id>".
class ScriptedLocations : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList locations MEMBER m_locations NOTIFY changed)
    Q_PROPERTY(QString changeOutcome MEMBER m_changeOutcome NOTIFY changed)
    Q_PROPERTY(QStringList calls MEMBER m_calls NOTIFY changed)

public:
    using QObject::QObject;

    // A model for the key with `keyId` whose current country is `locationKey`.
    Q_INVOKABLE norv::LocationSheetModel* model(int keyId, const QString& locationKey, const QString& subscriptionId);

Q_SIGNALS:
    void changed();

private:
    QVariantList m_locations;
    QString m_changeOutcome = QStringLiteral("ok");
    QStringList m_calls;
};

} // namespace norvtest
