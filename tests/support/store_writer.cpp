// store_writer FILE COUNT: opens the settings store in FILE and saves COUNT
// states one after another, continuing from the state found there, printing
// each number once its write has returned. The crash-safety test kills it.
#include <cstdio>
#include <cstdlib>

#include <QString>

#include "storage/kv_store.h"
#include "store_writer.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: store_writer FILE COUNT\n");
        return 2;
    }
    const auto store = norv::KvStore::open(QString::fromLocal8Bit(argv[1]), {});
    const qint64 count = std::atoll(argv[2]);
    const auto found = store->getString(QStringLiteral("state"));
    qint64 n = found ? storewriter::number(*found).value_or(-1) : 0;
    if (n < 0) {
        std::fprintf(stderr, "store_writer: the store holds a torn state\n");
        return 1;
    }
    if (!store->contains(QStringLiteral("fixed")))
        store->setString(QStringLiteral("fixed"), QStringLiteral("kept"));
    for (qint64 i = 0; i < count; ++i) {
        store->setString(QStringLiteral("state"), storewriter::state(++n));
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
    return 0;
}
