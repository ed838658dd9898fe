#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "features/account/account_api.h"
#include "services/latency_probe.h"

namespace norv {

// What the location sheet shows and does for one account key: fetches the
// locations the key can move to, measures each country's test host, points
// out the fastest and performs the change.
class LocationSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showLocationSheet")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool probing READ probing NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString choosing READ choosingKey NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantMap fastestRow READ fastestRow NOTIFY changed)

public:
    using Measure
        = std::function<QCoro::Task<void>(QList<LatencyProbe::Target> targets, LatencyProbe::ResultCallback onResult)>;
    struct Services {
        std::function<QCoro::Task<QList<Location>>()> locations;
        std::function<QCoro::Task<void>(qint64 keyId, QString locationKey)> changeLocation;
        std::function<QCoro::Task<void>(QString subscriptionId)> refreshSubscription;
        // LatencyProbe::tcpMany when left empty.
        Measure measure;
    };

    // Measured from the test host's HTTPS port.
    static constexpr int kProbePort = 443;

    LocationSheetModel(AccountKey key, QString subscriptionId, Services services, QObject* parent = nullptr);
    ~LocationSheetModel() override;

    bool loading() const { return m_loading; }
    bool probing() const { return m_probing; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<QString>& choosing() const { return m_choosing; }
    QString choosingKey() const { return m_choosing.value_or(QString()); }
    const QList<Location>& locationList() const { return m_locations; }
    const QHash<QString, int>& latencies() const { return m_latencies; }

    // The first of the quickest answering locations; none when none answered.
    std::optional<Location> fastest() const;

    QCoro::Task<void> load();
    QCoro::Task<void> probe();
    QCoro::Task<void> choose(Location location);

    // For QML: one map per location (key, name, code, current, latency,
    // probing, choosing) and the fastest row (name, choosing, probing, tappable).
    QVariantList rows() const;
    QVariantMap fastestRow() const;

    // The sheet has been drawn: fetch and measure.
    Q_INVOKABLE void start();
    Q_INVOKABLE void chooseAt(int index);
    Q_INVOKABLE void chooseFastest();
    // The sheet has closed: running work finishes without touching the
    // screen. The model deletes itself once nothing runs any more.
    Q_INVOKABLE void release();

    // The label, or the country when the label is empty.
    static QString displayName(const Location& location);
    // The flag of a flag-shaped key, else the flag inside the country text.
    static QString chipCode(const Location& location);

Q_SIGNALS:
    void changed();
    // The sheet should close.
    void closeRequested();

private:
    void detachTracked(QCoro::Task<void> task);
    void closeSheet();

    AccountKey m_key;
    QString m_subscriptionId;
    Services m_services;
    QList<Location> m_locations;
    QHash<QString, int> m_latencies;
    bool m_loading = true;
    bool m_probing = false;
    std::optional<QString> m_error;
    std::optional<QString> m_choosing;
    bool m_shown = true;
    int m_running = 0;
    // Turned false on destruction: running operations stop touching the model.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace norv
