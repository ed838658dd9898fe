#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include "storage/kv_store.h"
#include "utils/json/json_records.h"

namespace norv {

// The list stored under `key`, every record that reads. When some do not,
// the stored text is kept beside the store and then replaced by what was
// read, so that it is kept once, not at every start. `what` names the list
// in the log.
template <typename Record>
QList<Record> loadStoredList(KvStore& storage, QLatin1StringView key, const QString& what)
{
    const QString text = storage.getString(key).value_or(QString());
    PartialList<Record> read = readJsonListPartly<Record>(text);
    if (read.unreadable == 0)
        return std::move(read.records);
    const QString damage = QStringLiteral("%1: не читаются %2 записей, прочитано %3")
                               .arg(what)
                               .arg(read.unreadable)
                               .arg(read.records.size());
    if (storage.keepAside(damage, text.toUtf8())) {
        try {
            storage.setString(key, writeJsonList(read.records));
        } catch (const StoreWriteError&) {
            // The store logged it; the next save writes the list.
        }
    }
    return std::move(read.records);
}

} // namespace norv
