#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "utils/logger.h"

namespace norv {

// What the logs screen shows: a snapshot of the VPN log followed by the
// newest lines of the proxy core's own log. The snapshot changes only on
// opening, after a core log fetch, on refresh and on clear, so that the list
// holds still while the user reads it.
class LogsModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class Level { Info, Warn, Error };
    Q_ENUM(Level)

    enum Role { TimeRole = Qt::UserRole + 1, LevelRole, MessageRole };

    static constexpr qsizetype kCoreLines = 200;
    static inline const QString kCorePrefix = QStringLiteral("ядро: ");

    using CoreLogSource = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit LogsModel(QObject* parent = nullptr);
    ~LogsModel() override;

    // Tests hand in their own core log; the default asks the tunnel bridge.
    void setCoreLogSource(CoreLogSource source) { m_coreLogSource = std::move(source); }

    static Level levelOf(const VpnLogEntry& entry);
    // The newest kCoreLines non-blank lines of `text` as entries made at `now`.
    static QList<VpnLogEntry> coreEntriesOf(const QString& text, const QDateTime& now);

    int count() const { return int(m_entries.size()); }
    const QList<VpnLogEntry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the snapshot and starts fetching the core log. QML calls it on
    // completion.
    void open();
    // Fetches the core log again; failures keep what is shown.
    QCoro::Task<void> loadCoreLog();
    Q_INVOKABLE void refresh();
    // Empties the application's log itself, not just the view.
    Q_INVOKABLE void clear();
    // One "[hh:mm:ss] message" line per shown entry.
    Q_INVOKABLE QString allText() const;
    // Puts allText() on the clipboard.
    Q_INVOKABLE void copyAll() const;

    void classBegin() override {}
    void componentComplete() override { open(); }

Q_SIGNALS:
    void countChanged();

private:
    void show(QList<VpnLogEntry> entries);

    CoreLogSource m_coreLogSource;
    QList<VpnLogEntry> m_entries;
    QList<VpnLogEntry> m_coreEntries;
    // Bumped by clear: a fetch started before it must not bring lines back.
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace norv
