#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct CliRun {
    int code;
    QByteArray out;
    QByteArray err;
};

CliRun norvctl(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + u"/norvctl"_s, args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return {-1, {}, {}};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

struct Case {
    QStringList args;
    QByteArray input;
    int code;
    QByteArray out;
    QByteArray err = {}; // start of standard error; not checked when empty
};

void expectRuns(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const CliRun run = norvctl(c.args, c.input);
        const std::string name = c.args.join(u' ').toStdString() + " < " + c.input.toStdString();
        EXPECT_EQ(run.code, c.code) << name;
        EXPECT_EQ(run.out, c.out) << name;
        if (!c.err.isEmpty())
            EXPECT_TRUE(run.err.startsWith(c.err)) << name << "\n  stderr: " << run.err.toStdString();
    }
}

} // namespace

TEST(XrayCommands, Outbound)
{
    expectRuns({
        {{u"outbound"_s, u"ss://m:p@h:1"_s}, {}, 0,
         R"({"tag":"proxy","protocol":"shadowsocks","settings":{"servers":[{"address":"h","port":1,"method":"m","password":"p"}]}})"
         "\n"},
        {{u"outbound"_s, u"--tag"_s, u"srv-1"_s, u"trojan://p@h?security=none"_s}, {}, 0,
         R"({"tag":"srv-1","protocol":"trojan","settings":{"servers":[{"address":"h","port":443,"password":"p"}]},"streamSettings":{"network":"raw"}})"
         "\n"},
        {{u"outbound"_s, u"tuic://u:p@h:1"_s}, {}, 1, "null\n"},
        {{u"outbound"_s, u"vless://%zz@h"_s}, {}, 3, "", "Exception: "},
        {{u"outbound"_s}, {}, 2, ""},
        {{u"outbound"_s, u"--tag"_s, u"x"_s}, {}, 2, ""},
    });
}

TEST(XrayCommands, Fallback)
{
    const QByteArray session =
        R"({"current":{"id":"a","host":"h","protocol":"vless"},)"
        R"("candidates":[{"id":"a","host":"h"},{"id":"b","host":"h","protocol":"trojan"},{"id":"c","host":"x"}],)";
    expectRuns({
        {{u"fallback"_s}, session + R"("delays":{"a":1,"b":300,"c":10}})", 0, "\"b\"\n"},
        {{u"fallback"_s}, session + R"("delays":{"a":1,"b":-1,"c":10}})", 0, "\"c\"\n"},
        {{u"fallback"_s}, session + R"("delays":{"a":1}})", 1, "null\n"},
        {{u"fallback"_s}, session + R"("delays":{"b":"fast"}})", 2, ""},
        {{u"fallback"_s}, "not json", 2, ""},
        {{u"fallback"_s, u"extra"_s}, {}, 2, ""},
    });
}
