/*
 * Runs the norvctl executable built beside the test binary with its legacy-read command and checks
 * the exit code and stdout. A readable store prints a JSON object of base64 raw values; a missing
 * one prints null with code 1; a wrong argument count gives code 2 and no output.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "mmkv_image.h"

using namespace Qt::StringLiterals;
using namespace mmkvimage;

namespace {

struct CliRun {
    int code;
    QByteArray out;
};

CliRun norvctl(const QStringList& args)
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + u"/norvctl"_s, args);
    // A process that does not finish within 10 seconds reports code -1 and no output, so the test
    // fails instead of hanging.
    if (!process.waitForFinished(10000))
        return {-1, {}};
    return {process.exitCode(), process.readAllStandardOutput()};
}

} // namespace

TEST(LegacyReadCommand, PrintsRawValuesInReaderOrder)
{
    QTemporaryDir dir;
    // b is set to "x" and later to the text; the output keeps b in first place with the later
    // value. Values are the raw record bytes in base64.
    writeStore(dir.path() + u"/store"_s,
               dataFile(record("b", text(u"x"_s)) + record("a", varint(1)) + record("b", text(u"привет"_s))));
    writeStore(dir.path() + u"/empty"_s, le32(0));

    const QByteArray b = text(u"привет"_s).toBase64();
    const QByteArray a = varint(1).toBase64();
    const std::vector<std::pair<QStringList, CliRun>> cases{
        {{u"legacy-read"_s, dir.path() + u"/store"_s}, {0, "{\"b\":\"" + b + "\",\"a\":\"" + a + "\"}\n"}},
        {{u"legacy-read"_s, dir.path() + u"/empty"_s}, {0, "{}\n"}},
        {{u"legacy-read"_s, dir.path() + u"/missing"_s}, {1, "null\n"}},
        {{u"legacy-read"_s}, {2, ""}},
        {{u"legacy-read"_s, u"a"_s, u"b"_s}, {2, ""}},
    };
    for (const auto& [args, expected] : cases) {
        const CliRun run = norvctl(args);
        EXPECT_EQ(run.code, expected.code) << args.join(u' ').toStdString();
        EXPECT_EQ(run.out, expected.out) << args.join(u' ').toStdString();
    }
}
