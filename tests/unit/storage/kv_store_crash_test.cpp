/*
 * Checks that KvStore survives a crash in the middle of a write by running a separate writer
 * process that saves numbered states, killing it at random moments and reopening the store after
 * each kill. confirmedWrites collects the numbers the writer printed, each of which stands for a
 * write that had returned. After a kill, the reopened store must hold the last confirmed number or
 * the next one, with no damage reported and no temporary file left.
 */
#include <iostream>
#include <random>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "storage/kv_store.h"
#include "store_writer.h"

using namespace Qt::StringLiterals;
using norv::KvStore;

namespace {

// The numbers the writer printed, each one a write that had returned.
QList<qint64> confirmedWrites(QProcess& writer, qsizetype atLeast)
{
    QList<qint64> numbers;
    // Stops early if the writer prints nothing for ten seconds, so a stalled writer cannot hang
    // the test.
    while (numbers.size() < atLeast) {
        if (!writer.canReadLine() && !writer.waitForReadyRead(10'000))
            break;
        while (writer.canReadLine())
            numbers << writer.readLine().trimmed().toLongLong();
    }
    return numbers;
}

} // namespace

// A writer saving state after state is killed at random moments; every time,
// the store opens to the last state it confirmed or the one it was writing,
// complete, with nothing set aside as broken.
TEST(KvStoreCrashSafety, AWriterKilledAtRandomMomentsLeavesACompleteState)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + u"/support/norv_store.json"_s;
    // The seed is printed with any failure, so a failing run can be replayed with the same kill
    // timings.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);

    constexpr int kRounds = 30;
    qint64 stored = 0;
    int writes = 0;
    int killedMidWrite = 0;
    for (int round = 0; round < kRounds; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(NORV_STORE_WRITER), {file, u"100000"_s});
        ASSERT_TRUE(writer.waitForStarted());
        // Waits for 1 to 30 confirmed writes, then up to 3000 microseconds more, so kills land at
        // different points of a write.
        QList<qint64> confirmed = confirmedWrites(writer, std::uniform_int_distribution<int>(1, 30)(random));
        ASSERT_FALSE(confirmed.isEmpty()) << "the writer confirmed no write";
        QThread::usleep(std::uniform_int_distribution<unsigned long>(0, 3000)(random));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10'000));
        // Lines printed before the kill are read too, so that last is the final write the writer
        // confirmed.
        while (writer.canReadLine())
            confirmed << writer.readLine().trimmed().toLongLong();
        const qint64 last = confirmed.constLast();
        // Each new writer must start from the number the previous round left stored.
        ASSERT_EQ(confirmed.constFirst(), stored + 1) << "the writer continues from the stored state";
        writes += int(confirmed.size());
        const QDir folder = QFileInfo(file).absoluteDir();
        // Matches the store name followed by a six-character suffix, the temporary files a write
        // leaves when it is interrupted.
        const auto temporaries = [&folder] { return folder.entryList({u"norv_store.json.??????"_s}, QDir::Files); };
        if (!temporaries().isEmpty())
            ++killedMidWrite;

        const auto store = KvStore::open(file, {});
        ASSERT_TRUE(store->damage().isEmpty()) << "round " << round;
        ASSERT_TRUE(temporaries().isEmpty()) << "a killed write's temporary file is removed";
        const auto state = store->getString(u"state"_s);
        ASSERT_TRUE(state) << "round " << round;
        const auto number = storewriter::number(*state);
        ASSERT_TRUE(number) << "a torn state in round " << round;
        // The in-flight write may or may not have landed, so either the last confirmed number or
        // the one after it is complete.
        EXPECT_TRUE(*number == last || *number == last + 1) << "stored " << *number << ", confirmed " << last;
        // A key the writer never changes must survive every kill.
        EXPECT_EQ(store->getString(u"fixed"_s), u"kept"_s);
        stored = *number;
    }
    EXPECT_GE(writes, kRounds);
    std::cout << writes << " writes, " << killedMidWrite << " of " << kRounds << " kills during a write\n";
}
