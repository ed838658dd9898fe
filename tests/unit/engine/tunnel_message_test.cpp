/*
 * Checks that tunnelMessage turns the structured failure texts built by failureMessage into
 * catalogue text in the current L10n language, and that failureAt attaches a moment of failure to
 * them. Failures are built once, before the locale is switched, so the same text is rendered first
 * in Russian and then in English. Unknown kinds, plain texts and malformed failures fall back to
 * their own words. The fixture resets the locale to English after each test.
 */
#include <gtest/gtest.h>

#include "l10n/l10n.h"
#include "services/tunnel_message.h"
#include "tunnel_failure.h"

using namespace Qt::StringLiterals;
using norv::L10n;
using norv::tunnelMessage;
using norv::tunnel::failureAt;
using norv::tunnel::failureMessage;

namespace {

class TunnelMessageTest : public ::testing::Test {
protected:
    // Restores English so that a locale switched inside a test does not leak into later tests
    // sharing the L10n singleton.
    void TearDown() override { L10n::instance().overrideLocale(u"en"_s); }
};

TEST_F(TunnelMessageTest, FailuresAreSaidFromTheCatalogueInTheInterfaceLanguage)
{
    // The argument list fills the catalogue template in order; the last argument is the fallback
    // text shown when the kind is not in the catalogue.
    const QString missing = failureMessage(u"CORE_MISSING"_s,
                                           {u"xray"_s, u"/home/u/.config/norv-vpn/norv-tunnel.conf"_s},
                                           u"The proxy core \"xray\" is not installed."_s);
    const QString approval = failureMessage(u"NEEDS_APPROVAL"_s, {u"/opt/norv/norv-tunnel"_s},
                                            u"Allow the system extension"_s);
    const QString crash = failureMessage(u"CORE_FAILED"_s, {u"[Error] bad outbound"_s}, u"[Error] bad outbound"_s);

    L10n::instance().overrideLocale(u"ru"_s);
    EXPECT_EQ(tunnelMessage(missing).text,
              u"Прокси-ядро не найдено: xray. Установите Xray-core (программа «xray») из архива его выпуска или "
              u"укажите путь к нему как «core» в /home/u/.config/norv-vpn/norv-tunnel.conf."_s);
    // A missing core asks the user to act, while a core's own crash text does not.
    EXPECT_TRUE(tunnelMessage(missing).asksAction);
    EXPECT_EQ(tunnelMessage(approval).text, u"Разрешите системное расширение Norv VPN: выполните «sudo setcap "
                                            u"cap_net_admin+ep /opt/norv/norv-tunnel», затем подключитесь снова."_s);
    // The core's own words stay as they are; a prefix before the failure stays too.
    EXPECT_EQ(tunnelMessage(u"Exception: "_s + crash).text, u"Exception: Прокси-ядро сообщило: [Error] bad outbound"_s);
    EXPECT_FALSE(tunnelMessage(crash).asksAction);

    L10n::instance().overrideLocale(u"en"_s);
    EXPECT_EQ(tunnelMessage(approval).text,
              u"Allow the Norv VPN system extension: run “sudo setcap cap_net_admin+ep /opt/norv/norv-tunnel”, then "
              u"connect again."_s);
}

TEST_F(TunnelMessageTest, UnknownKindsOtherTextsAndTheMomentOfTheDrop)
{
    L10n::instance().overrideLocale(u"en"_s);
    // An unknown kind yields its fallback text rather than an error.
    EXPECT_EQ(tunnelMessage(failureMessage(u"FROM_THE_FUTURE"_s, {u"1"_s}, u"Something new"_s)).text,
              u"Something new"_s);
    EXPECT_EQ(tunnelMessage(u"plain words"_s).text, u"plain words"_s);
    // Text that begins like a failure but does not parse is shown unchanged.
    EXPECT_EQ(tunnelMessage(u"{\"failure\": broken"_s).text, u"{\"failure\": broken"_s);

    // This is the moment that failureAt embeds and tunnelMessage reads back into at.
    const QDateTime at = QDateTime::fromString(u"2026-05-01T10:20:30.000Z"_s, Qt::ISODateWithMs);
    const auto stamped = tunnelMessage(failureAt(failureMessage(u"CORE_CRASHED"_s, {}, u"crashed"_s), at));
    EXPECT_EQ(stamped.text, u"The proxy core crashed"_s);
    EXPECT_EQ(stamped.at, at);
    // A moment already there stays; a text that is no failure is kept as its message.
    EXPECT_EQ(tunnelMessage(failureAt(failureAt(u"gone"_s, at), at.addSecs(60))).at, at);
    EXPECT_EQ(tunnelMessage(failureAt(u"gone"_s, at)).text, u"gone"_s);
}

} // namespace
