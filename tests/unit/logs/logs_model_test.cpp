#include <memory>
#include <optional>
#include <stdexcept>

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <gtest/gtest.h>

#include "dispatcher.h"
#include "features/logs/logs_model.h"
#include "platform_exception.h"
#include "test_support.h"

using namespace Qt::StringLiterals;
using norv::LogsModel;
using norv::vpnLogBuffer;
using norv::VpnLogEntry;
using norv::VpnLogLevel;
using testsupport::waitUntil;

namespace {

// A core log that answers when the test says so.
class CoreLogGate : public QObject {
    Q_OBJECT
public:
    std::optional<QString> text;
    bool fail = false;
    bool held = false;
    int calls = 0;

    LogsModel::CoreLogSource source()
    {
        return [this]() -> QCoro::Task<std::optional<QString>> {
            ++calls;
            if (held)
                co_await qCoro(this, &CoreLogGate::released);
            if (fail)
                throw toolkit::MissingPluginException("coreLog", u"corelink"_s);
            // A copy: g++ 12 moves from a member named in co_return.
            std::optional<QString> answer = text;
            co_return answer;
        };
    }
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

QString numberedLines(int first, int last)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines << u"2026/12/17 01:00:00 [Info] line %1"_s.arg(i);
    return lines.join(u'\n');
}

class LogsModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vpnLogBuffer().clear();
        toolkit::setUncaughtErrorHandler([this](std::exception_ptr, const QString&) { ++uncaught; });
    }
    void TearDown() override
    {
        toolkit::setUncaughtErrorHandler({});
        vpnLogBuffer().clear();
    }

    std::unique_ptr<LogsModel> opened()
    {
        auto model = std::make_unique<LogsModel>();
        model->setCoreLogSource(gate.source());
        model->open();
        return model;
    }

    QStringList messages(const LogsModel& model)
    {
        QStringList out;
        for (const VpnLogEntry& entry : model.entries())
            out << entry.message;
        return out;
    }

    CoreLogGate gate;
    int uncaught = 0;
};

TEST_F(LogsModelTest, KeepsTheLast200NonBlankCoreLinesAfterTheApplicationEntries)
{
    norv::logVpnInfo(u"first"_s);
    norv::logVpnError(u"second"_s);
    // Blank lines in between do not count towards the 200.
    gate.text = numberedLines(1, 200) + u"\n\n   \n\t\n"_s + numberedLines(201, 450) + u"\n"_s;
    auto model = opened();

    ASSERT_TRUE(waitUntil([&] { return model->count() == 202; }));
    const QStringList shown = messages(*model);
    EXPECT_EQ(shown.at(0), u"ℹ first"_s);
    EXPECT_EQ(shown.at(1), u"✗ second"_s);
    EXPECT_EQ(shown.at(2), u"ядро: 2026/12/17 01:00:00 [Info] line 251"_s);
    EXPECT_EQ(shown.last(), u"ядро: 2026/12/17 01:00:00 [Info] line 450"_s);
}

TEST_F(LogsModelTest, CoreLinesKeepTheirOwnSpacing)
{
    const auto entries = LogsModel::coreEntriesOf(u"  indented  \n \n\r\nlast"_s, QDateTime::currentDateTime());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].message, u"ядро:   indented  "_s);
    EXPECT_EQ(entries[1].message, u"ядро: last"_s);
    EXPECT_TRUE(LogsModel::coreEntriesOf(QString(), QDateTime::currentDateTime()).isEmpty());
}

// Ids hold a link's user part: the app's lines and the core's name the
// profile by its display name and a tag instead, wherever the id stands.
TEST_F(LogsModelTest, ProfileIdsBecomeTheirNamesInEveryLine)
{
    const QString vless = u"s0a1b2c3d41-vless-host.example-443-11111111-2222-3333-4444-555555555555-tls"_s;
    const QString trojan = u"k-trojan-host.example-443-Zq8pT2vN-tls"_s;
    const QString longer = trojan + u"x"_s; // one id the start of another
    norv::setLoggedProfiles({{vless, u"Alpha"_s}, {trojan, u"Bravo"_s}, {longer, u"Charlie"_s}});
    const QString alpha = norv::profileLogName(u"Alpha"_s, vless);
    EXPECT_TRUE(alpha.startsWith(u"Alpha #"_s));
    EXPECT_EQ(alpha.size(), 15);

    norv::logVpnInfo(u"startSession: 2 серверов, выбран=%1, режим=subscription"_s.arg(vless));
    norv::logVpnInfo(u"selectServer: %1"_s.arg(longer));
    norv::logVpnInfo(u"%1 %2, not-an-id-%1"_s.arg(trojan, vless));
    gate.text = u"[Info] [%1] proxy/trojan: tunnelling to %2\n"_s.arg(trojan, vless);
    auto model = opened();
    ASSERT_TRUE(waitUntil([&] { return model->count() == 4; }));
    const QString bravo = norv::profileLogName(u"Bravo"_s, trojan);
    EXPECT_EQ(messages(*model), (QStringList{
                                    u"ℹ startSession: 2 серверов, выбран=%1, режим=subscription"_s.arg(alpha),
                                    u"ℹ selectServer: %1"_s.arg(norv::profileLogName(u"Charlie"_s, longer)),
                                    u"ℹ %1 %2, not-an-id-%1"_s.arg(bravo, alpha),
                                    u"ядро: [Info] [%1] proxy/trojan: tunnelling to %2"_s.arg(bravo, alpha),
                                }));
    norv::setLoggedProfiles({});
}

TEST_F(LogsModelTest, DisplayLevels)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        VpnLogEntry entry;
        LogsModel::Level level;
    };
    const auto core = [&](const QString& line) { return LogsModel::coreEntriesOf(line, now).constFirst(); };
    const Case cases[] = {
        {core(u"01:00 [Warning] slow handshake"_s), LogsModel::Level::Warn},
        {core(u"01:00 [Error] dial failed"_s), LogsModel::Level::Error},
        {core(u"01:00 [Info] accepted"_s), LogsModel::Level::Info},
        {VpnLogEntry(VpnLogLevel::error, u"✗ Ошибка подключения"_s), LogsModel::Level::Error},
        {VpnLogEntry(VpnLogLevel::info, u"ℹ ядро сообщило [Warning]"_s), LogsModel::Level::Warn},
        {VpnLogEntry(VpnLogLevel::info, u"ℹ Подключено"_s), LogsModel::Level::Info},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogsModel::levelOf(c.entry), c.level) << c.entry.message.toStdString();
    // Core warnings are stored as errors; only the display says WARN.
    EXPECT_EQ(cases[0].entry.level, VpnLogLevel::error);
}

TEST_F(LogsModelTest, WithoutABridgeShowsTheApplicationLogAndReportsNothing)
{
    norv::logVpnInfo(u"only"_s);
    gate.fail = true;
    auto model = opened();
    ASSERT_TRUE(waitUntil([&] { return gate.calls == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages(*model), QStringList{u"ℹ only"_s});
    EXPECT_EQ(uncaught, 0);
}

TEST_F(LogsModelTest, ShowsASnapshotUntilRefresh)
{
    norv::logVpnInfo(u"before"_s);
    auto model = opened();
    ASSERT_TRUE(waitUntil([&] { return gate.calls == 1; }));
    norv::logVpnInfo(u"after"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->count(), 1);

    // Refresh shows the fresh log at once, before the core answers.
    gate.held = true;
    gate.text = u"core"_s;
    model->refresh();
    EXPECT_EQ(messages(*model), (QStringList{u"ℹ before"_s, u"ℹ after"_s}));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return model->count() == 3; }));
}

TEST_F(LogsModelTest, ClearEmptiesTheApplicationLogAndRefreshBringsBackOnlyCoreLines)
{
    norv::logVpnInfo(u"app"_s);
    gate.text = u"a\nb"_s;
    auto model = opened();
    ASSERT_TRUE(waitUntil([&] { return model->count() == 3; }));

    model->clear();
    EXPECT_EQ(model->count(), 0);
    EXPECT_TRUE(vpnLogBuffer().isEmpty());

    gate.held = true;
    model->refresh();
    EXPECT_EQ(model->count(), 0);
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return model->count() == 2; }));
    EXPECT_EQ(messages(*model), (QStringList{u"ядро: a"_s, u"ядро: b"_s}));
}

TEST_F(LogsModelTest, AFetchThatEndsAfterClearOrCloseChangesNothing)
{
    gate.text = u"late"_s;
    gate.held = true;
    auto model = opened();
    model->clear();
    gate.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->count(), 0);

    auto closed = opened();
    closed.reset();
    gate.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(uncaught, 0);
}

TEST_F(LogsModelTest, CopyAllGivesOneBracketedLinePerEntry)
{
    norv::logVpnInfo(u"one"_s);
    norv::logVpnError(u"two"_s, u"boom"_s);
    gate.text = u"three"_s;
    auto model = opened();
    ASSERT_TRUE(waitUntil([&] { return model->count() == 3; }));

    model->copyAll();
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression bracketedTime(u"^\\[\\d\\d:\\d\\d:\\d\\d\\] "_s);
    for (const QString& line : lines)
        EXPECT_TRUE(bracketedTime.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[1].endsWith(u"] ✗ two: boom"_s));
    EXPECT_TRUE(lines[2].endsWith(u"] ядро: three"_s));
}

} // namespace

#include "logs_model_test.moc"
