#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include "storage/kv_store.h"
#include "utils/json/json_records.h"

namespace norv {

// The list a store text holds, every record that reads. Touches no store,
// so that another thread may read a list the store handed out.
template <typename Record>
PartialList<Record> readStoredList(const std::optional<KvStore::EncodedText>& stored)
{
    return stored ? readEncodedJsonListPartly<Record>(stored->text()) : PartialList<Record>();
}

// The records `read` from the list stored under `key`. When some did not
// read, the stored text is kept beside the store and then replaced by what
// was read, so that it is kept once, not at every start. `what` names the
// list in the log.
template <typename Record>
QList<Record> acceptStoredList(KvStore& storage, QLatin1StringView key, const QString& what, PartialList<Record> read)
{
    if (read.unreadable == 0)
        return std::move(read.records);
    const QString damage = QStringLiteral("%1: не читаются %2 записей, прочитано %3")
                               .arg(what)
                               .arg(read.unreadable)
                               .arg(read.records.size());
    if (storage.keepAside(damage, storage.getString(key).value_or(QString()).toUtf8())) {
        try {
            storage.setString(key, writeJsonList(read.records));
        } catch (const StoreWriteError&) {
            // The store logged it; the next save writes the list.
        }
    }
    return std::move(read.records);
}

template <typename Record>
QList<Record> loadStoredList(KvStore& storage, QLatin1StringView key, const QString& what)
{
    return acceptStoredList(storage, key, what, readStoredList<Record>(storage.encodedText(key)));
}

} // namespace norv
