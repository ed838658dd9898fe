/*
 * Checks the VPN log buffer and the functions that fill it. logVpnInfo and logVpnError add a level
 * mark and join an optional error text, and the buffer keeps the newest 500 entries and signals
 * each change. Entries format their local time, and one redaction applies both to buffer lines and
 * to Qt messages once installLogRedaction has run.
 */
#include <stdexcept>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "utils/logger.h"

using namespace Qt::StringLiterals;
using norv::VpnLogBuffer;
using norv::VpnLogEntry;
using norv::VpnLogLevel;

namespace {

class LoggerTest : public ::testing::Test {
protected:
    // vpnLogBuffer() returns the same buffer on every call, so each test clears whatever earlier
    // tests left in it.
    void SetUp() override { norv::vpnLogBuffer().clear(); }
    VpnLogBuffer& buffer() { return norv::vpnLogBuffer(); }
};

} // namespace

TEST_F(LoggerTest, LinesCarryTheirMarks)
{
    // The message for an exception_ptr comes from what() of the stored exception.
    const std::exception_ptr stored = std::make_exception_ptr(std::runtime_error("Exception: timed out"));
    norv::logVpnInfo(u"Подключено"_s);
    norv::logVpnError(u"Ошибка"_s);
    norv::logVpnError(u"Ошибка"_s, u"нет сети"_s);
    norv::logVpnError(u"Ошибка"_s, std::runtime_error("boom"));
    norv::logVpnError(u"Ошибка"_s, stored);
    // An empty error text still adds the colon and space, unlike the overload that takes no error.
    norv::logVpnError(u"Ошибка"_s, u""_s);

    const std::vector<std::pair<VpnLogLevel, QString>> expected{
        {VpnLogLevel::info, u"ℹ Подключено"_s},
        {VpnLogLevel::error, u"✗ Ошибка"_s}, // no trailing colon without an error
        {VpnLogLevel::error, u"✗ Ошибка: нет сети"_s},
        {VpnLogLevel::error, u"✗ Ошибка: boom"_s},
        {VpnLogLevel::error, u"✗ Ошибка: Exception: timed out"_s},
        {VpnLogLevel::error, u"✗ Ошибка: "_s},
    };
    ASSERT_EQ(buffer().size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(buffer().entries()[qsizetype(i)].level, expected[i].first);
        EXPECT_EQ(buffer().entries()[qsizetype(i)].message, expected[i].second);
    }
}

TEST_F(LoggerTest, KeepsTheNewest500)
{
    QSignalSpy appended(&buffer(), &VpnLogBuffer::appended);
    QSignalSpy dropped(&buffer(), &VpnLogBuffer::oldestDropped);
    QSignalSpy changed(&buffer(), &VpnLogBuffer::changed);
    for (int i = 1; i <= 501; ++i)
        norv::logVpnInfo(QString::number(i));
    EXPECT_EQ(buffer().size(), 500);
    EXPECT_EQ(buffer().entries().first().message, u"ℹ 2"_s);
    EXPECT_EQ(buffer().entries().last().message, u"ℹ 501"_s);
    EXPECT_EQ(appended.count(), 501);
    EXPECT_EQ(dropped.count(), 1);
    // changed fires once for each append, including the one that also dropped the oldest entry.
    EXPECT_EQ(changed.count(), 501);

    QSignalSpy cleared(&buffer(), &VpnLogBuffer::cleared);
    buffer().clear();
    EXPECT_TRUE(buffer().isEmpty());
    EXPECT_EQ(cleared.count(), 1);
    buffer().clear(); // nothing left to clear: no signal
    EXPECT_EQ(cleared.count(), 1);
}

TEST_F(LoggerTest, EntriesShowTheirLocalTime)
{
    // Fixed times check that hour, minute and second are padded to two digits.
    const VpnLogEntry morning(VpnLogLevel::info, u"ℹ Старт"_s, QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3)));
    EXPECT_EQ(morning.timeStr(), u"09:05:03"_s);
    EXPECT_EQ(morning.toString(), u"[09:05:03] ℹ Старт"_s);

    const VpnLogEntry evening(VpnLogLevel::error, u"✗ x"_s, QDateTime(QDate(2025, 3, 7), QTime(23, 59, 59)));
    EXPECT_EQ(evening.toString(), u"[23:59:59] ✗ x"_s);

    const QDateTime before = QDateTime::currentDateTime();
    // With no time given, the entry takes the current time, which must fall between the two reads
    // around it.
    const VpnLogEntry now(VpnLogLevel::info, u"ℹ now"_s);
    EXPECT_GE(now.time, before.addMSecs(-1));
    EXPECT_LE(now.time, QDateTime::currentDateTime());
}

// The VPN log and Qt's messages go through the same redaction: profile ids
// become their log names, URLs keep their scheme and host.
TEST_F(LoggerTest, OneRedactionForTheLogAndQtMessages)
{
    // The id holds a password-like part, so it must be replaced by the profile's log name wherever
    // it appears.
    const QString id = u"k-trojan-host.example-443-SECRETPASS-tls"_s;
    norv::setLoggedProfiles({{id, u"Alpha"_s}});
    const QString line = u"selectServer: "_s + id + u" via https://sub.example/api/SECRET-TOKEN?k=1"_s;
    const QString expected = u"selectServer: "_s + norv::profileLogName(u"Alpha"_s, id) + u" via https://sub.example"_s;
    EXPECT_EQ(norv::redactLogLine(line), expected);

    norv::logVpnInfo(line);
    EXPECT_EQ(buffer().entries().last().message, u"ℹ "_s + expected);

    // Static for the same reason as in the HTTP logging test: only a lambda with no captures
    // converts to QtMessageHandler.
    static QStringList printed;
    printed.clear();
    const QtMessageHandler original = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { printed.append(message); });
    norv::installLogRedaction();
    // A second install must not redact twice or wrap the handler again, as the two identical lines
    // below show.
    norv::installLogRedaction(); // a second call changes nothing
    qWarning().noquote() << line;
    qDebug().noquote() << line;
    qInstallMessageHandler(original);
    // Clearing the profiles keeps this mapping out of later tests.
    norv::setLoggedProfiles({});
    // Both the warning and the debug line reach the handler that was current when redaction was
    // installed, and both arrive already redacted.
    EXPECT_EQ(printed, QStringList({expected, expected}));
}
