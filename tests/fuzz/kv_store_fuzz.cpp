// The store file as found on disk: whatever it holds, the store opens, and
// what it kept is written and read back unchanged.
#include <algorithm>

#include <QDir>
#include <QFile>

#include "fuzz_support.h"
#include "storage/kv_store.h"

using namespace fuzzsupport;
using norv::KvStore;

namespace {

using Snapshot = QList<std::pair<QString, KvStore::Value>>;

Snapshot snapshot(const KvStore& store)
{
    Snapshot values;
    for (const QString& key : store.keys()) {
        if (const auto text = store.getString(key))
            values.emplace_back(key, *text);
        else
            values.emplace_back(key, store.getBool(key));
    }
    return values;
}

// Copies of damaged files from earlier inputs.
void removeKeptCopies()
{
    QDir scratch(scratchDir());
    for (const QString& name :
         scratch.entryList({QStringLiteral("norv_store.json.*")}, QDir::AllEntries | QDir::NoDotAndDotDot))
        QFile::remove(scratch.filePath(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = scratchDir() + QStringLiteral("/norv_store.json");
    removeKeptCopies();
    writeFile(file, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));

    const QString markerKey = QStringLiteral("fuzz \"marker\"\n");
    const QString markerValue = QStringLiteral("\\x\u0001");
    Snapshot expected;
    {
        const auto store = KvStore::open(file, {});
        expected = snapshot(*store);
        // A change rewrites the whole file from what was kept; a key set
        // again keeps its place.
        store->setString(markerKey, markerValue);
        const auto found = std::find_if(expected.begin(), expected.end(),
                                        [&](const auto& entry) { return entry.first == markerKey; });
        if (found != expected.end())
            found->second = markerValue;
        else
            expected.emplace_back(markerKey, markerValue);
    }
    const auto reopened = KvStore::open(file, {});
    check(reopened->damage().isEmpty(), "the store reads its own file");
    check(snapshot(*reopened) == expected, "the store reads back what it wrote");
    return 0;
}
