/*
 * Feeds the logs screen a list of VPN log entries followed by the newest core log lines. open and
 * refresh show the buffer at once, then start loadCoreLog without waiting. When the fetch ends,
 * loadCoreLog replaces m_coreEntries and shows the list again. A shared alive flag and a
 * generation counter let a fetch that ends after destruction or after clear drop its result. show
 * resets the whole model and emits countChanged only when the row count changes.
 */
#include "logs_model.h"

#include <QClipboard>
#include <QGuiApplication>

#include "dispatcher.h"
#include "services/corelink.h"

using namespace Qt::StringLiterals;

namespace norv {

LogsModel::LogsModel(QObject* parent) : QAbstractListModel(parent), m_coreLogSource(&Corelink::coreLog) {}

// Pending fetches hold this flag, so they stop before touching a destroyed model.
LogsModel::~LogsModel()
{
    *m_alive = false;
}

LogsModel::Level LogsModel::levelOf(const VpnLogEntry& entry)
{
    // "[Warning]" in the text wins over the stored level; coreEntriesOf stores such lines as
    // errors.
    if (entry.message.contains(u"[Warning]"_s))
        return Level::Warn;
    return entry.level == VpnLogLevel::error ? Level::Error : Level::Info;
}

QList<VpnLogEntry> LogsModel::coreEntriesOf(const QString& text, const QDateTime& now)
{
    QList<QStringView> kept;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            kept.append(line);
    }
    // Keeps the newest lines: 250 non-blank lines drop the first 50.
    if (kept.size() > kCoreLines)
        kept.remove(0, kept.size() - kCoreLines);

    QList<VpnLogEntry> entries;
    entries.reserve(kept.size());
    for (const QStringView line : std::as_const(kept)) {
        const bool bad = line.contains(u"[Error]"_s) || line.contains(u"[Warning]"_s);
        entries.append(VpnLogEntry(bad ? VpnLogLevel::error : VpnLogLevel::info,
                                   QString(kCorePrefix).append(redactLogLine(line.toString())), now));
    }
    return entries;
}

int LogsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LogsModel::data(const QModelIndex& index, int role) const
{
    // Refuses an invalid index and any child index.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VpnLogEntry& entry = m_entries.at(index.row());
    switch (role) {
    case TimeRole: return entry.timeStr();
    case LevelRole: return QVariant::fromValue(levelOf(entry));
    case MessageRole:
    case Qt::DisplayRole: return entry.message;
    default: return {};
    }
}

QHash<int, QByteArray> LogsModel::roleNames() const
{
    return {{TimeRole, "time"}, {LevelRole, "level"}, {MessageRole, "message"}};
}

void LogsModel::show(QList<VpnLogEntry> entries)
{
    // Compared before the move empties `entries`.
    const bool countChanges = entries.size() != m_entries.size();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void LogsModel::open()
{
    show(vpnLogBuffer().entries());
    toolkit::detach(loadCoreLog());
}

QCoro::Task<void> LogsModel::loadCoreLog()
{
    // Copied before the suspension, since after it the model may be gone; the member generation is
    // read only once alive is true.
    const auto alive = m_alive;
    const quint64 generation = m_generation;
    // The call may outlive the model; its source must live as long as the call.
    const CoreLogSource source = m_coreLogSource;
    std::optional<QString> text;
    try {
        text = co_await source();
    } catch (...) {
        // No bridge, or it failed: keep what is shown.
        co_return;
    }
    if (!*alive || generation != m_generation)
        co_return;
    // A source that yields none empties the core part.
    m_coreEntries = coreEntriesOf(text.value_or(QString()), QDateTime::currentDateTime());
    show(vpnLogBuffer().entries() + m_coreEntries);
}

void LogsModel::refresh()
{
    show(vpnLogBuffer().entries() + m_coreEntries);
    toolkit::detach(loadCoreLog());
}

void LogsModel::clear()
{
    // Bumped before clearing, so a fetch in flight drops its lines.
    ++m_generation;
    vpnLogBuffer().clear();
    m_coreEntries.clear();
    show({});
}

QString LogsModel::allText() const
{
    QStringList lines;
    lines.reserve(m_entries.size());
    for (const VpnLogEntry& entry : m_entries)
        lines.append(entry.toString());
    return lines.join(u'\n');
}

void LogsModel::copyAll() const
{
    // The clipboard may be null, and then nothing is copied.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(allText());
}

} // namespace norv
