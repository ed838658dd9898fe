// Servers the installed core would refuse stay out of the configuration, and
// what can be mended is mended, so one odd server never fails a session.
#include <QUrl>
#include <gtest/gtest.h>

#include "l10n/l10n.h"
#include "services/xray/xray_config_builder.h"
#include "services/xray/xray_core_rules.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using norv::XrayConfigBuilder;
using Json = XrayConfigBuilder::Json;

namespace {

// A REALITY link that the core accepts. It is built beside every link under test, so each session
// keeps one usable server and build() does not throw for lack of servers. The third test shows
// that it would throw otherwise.
const QString kGood = u"vless://good-user@good.example?security=reality&pbk=k&sid=ab&fp=firefox"_s;

// The name is "Server " followed by the id, so id "x" yields "Server x", which is the name the log
// assertions search for.
norv::Profile server(const QString& id, const QString& rawKey)
{
    norv::Profile profile;
    profile.id = id;
    profile.name = u"Server "_s + id;
    profile.rawKey = rawKey;
    return profile;
}

// Joins every message in the VPN log buffer with newlines, so a single contains() call can match
// text from any entry logged since the last clear.
QString logText()
{
    QStringList lines;
    for (const auto& entry : norv::vpnLogBuffer().entries())
        lines.append(entry.message);
    return lines.join(u'\n');
}

// Builds a session of the good server and `link`; answers the outbound built
// for `link`, if any.
std::optional<Json> buildWith(const QString& link)
{
    // Clearing first limits the log to this build. Without it, a message from an earlier case
    // could satisfy a later case's check.
    norv::vpnLogBuffer().clear();
    XrayConfigBuilder builder({server(u"good"_s, kGood), server(u"x"_s, link)}, std::nullopt, std::nullopt, {});
    const Json document = builder.build();
    // Outbounds are matched on the tag, which carries the profile id. A server that was left out
    // produces no outbound tagged "x", so the function falls through to nullopt.
    for (const Json& outbound : document["outbounds"])
        if (outbound["tag"] == "x")
            return outbound;
    return std::nullopt;
}

// Percent-encodes JSON text so that it can sit in an fm= query value. For example, {"udp":[]}
// becomes %7B%22udp%22%3A%5B%5D.
QString fm(const char* json)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(json)));
}

} // namespace

// Each refused link must yield no outbound. It must also log the server's name with a reason, keep
// its user part out of the log, and give the same refusal from refusalFor. Each link in the second
// loop must build, with no refusal.
TEST(XrayCoreRules, LeavesOutWhatTheCoreRefusesAndSaysWhy)
{
    // A finalmask whose udp list holds a mask of type "wrapper", which the core rules refuse as
    // XrayRefusal::finalmask.
    const QString mask = u"hysteria2://secret-auth@h.example?fm="_s + fm(R"({"udp":[{"type":"wrapper"}]})");
    // Pairs each link with a fragment of the logged reason, written in Russian as the log is here,
    // and with the refusal kind that refusalFor must report.
    const struct {
        QString link;
        const char* logged;
        norv::XrayRefusal refusal;
    } cases[] = {
        {u"vless://secret-user@h.example?security=reality&sid=ab"_s, "пустой publicKey", norv::XrayRefusal::realityKey},
        {u"vless://secret-user@h.example?security=reality&pbk=k&type=ws"_s, "REALITY поверх ws",
         norv::XrayRefusal::realityTransport},
        {u"vless://secret-user@h.example?security=reality&pbk=k&type=httpupgrade"_s, "REALITY поверх httpupgrade",
         norv::XrayRefusal::realityTransport},
        {u"vless://secret-user@h.example?security=reality&pbk=k&sid=0123456789abcdef01"_s, "shortId",
         norv::XrayRefusal::realityShortId},
        {u"vless://secret-user@h.example?security=reality&pbk=k&sid=zz"_s, "shortId",
         norv::XrayRefusal::realityShortId},
        {u"vless://secret-user@h.example?security=reality&pbk=k&pqv=abc"_s, "mldsa65Verify",
         norv::XrayRefusal::realityVerifyKey},
        {u"trojan://secret-user@h.example?type=quic"_s, "транспорт quic", norv::XrayRefusal::transport},
        {u"trojan://secret-user@h.example?type=h3"_s, "транспорт h3", norv::XrayRefusal::transport},
        {u"vless://secret-user@h.example?security=tls&flow=xtls-rprx-direct"_s, "flow VLESS «xtls-rprx-direct»",
         norv::XrayRefusal::vlessFlow},
        {u"vless://secret-user@h.example?security=tls&encryption=aes-128-gcm"_s, "шифрование VLESS",
         norv::XrayRefusal::vlessEncryption},
        {u"ss://none:secret-user@h.example:1"_s, "Shadowsocks «none»", norv::XrayRefusal::shadowsocksMethod},
        {u"ss://plain:secret-user@h.example:1"_s, "Shadowsocks «plain»", norv::XrayRefusal::shadowsocksMethod},
        {u"ss://aes-256-cfb:secret-user@h.example:1"_s, "Shadowsocks «aes-256-cfb»",
         norv::XrayRefusal::shadowsocksMethod},
        {u"ss://rc4-md5:secret-user@h.example:1"_s, "Shadowsocks «rc4-md5»", norv::XrayRefusal::shadowsocksMethod},
        {mask, "маскировку «wrapper»", norv::XrayRefusal::finalmask},
    };
    for (const auto& c : cases) {
        const std::string name = c.link.toStdString();
        EXPECT_FALSE(buildWith(c.link)) << name;
        const QString log = logText();
        EXPECT_TRUE(log.contains(u"Сервер «Server x» пропущен: ядро его не примет"_s)
                    && log.contains(QString::fromUtf8(c.logged)))
            << name << "\n"
            << log.toStdString();
        // Every refused link carries "secret" in its user part, so this checks that credentials
        // are not echoed into the log.
        EXPECT_FALSE(log.contains(u"secret"_s)) << name;
        EXPECT_EQ(norv::XrayCoreRules::refusalFor(c.link), c.refusal) << name;
    }
    // What the core takes.
    for (const QString& link :
         {kGood, u"vless://u@h.example?security=reality&pbk=k&type=grpc&flow=xtls-rprx-vision-udp443"_s,
          u"vless://u@h.example?encryption=mlkem768x25519plus.native.0rtt.key&security=tls"_s,
          u"ss://2022-blake3-aes-256-gcm:p@h.example:1"_s, u"ss://CHACHA20-IETF-POLY1305:p@h.example:1"_s,
          u"hysteria2://a@h.example?obfs=salamander&obfs-password=x"_s}) {
        // On failure, the log is printed as well, to show why the link was left out.
        EXPECT_TRUE(buildWith(link)) << link.toStdString() << "\n" << logText().toStdString();
        EXPECT_FALSE(norv::XrayCoreRules::refusalFor(link).has_value()) << link.toStdString();
    }
}

// Each link is kept, but one value is rewritten, removed or passed through. The pointer locates
// that value, a null expected value means the key must be absent, and an empty logged text means
// nothing may be logged about the server.
TEST(XrayCoreRules, MendsWhatCanBeMended)
{
    const struct {
        QString link;
        const char* pointer;
        Json expected; // null: the key is absent
        const char* logged;
    } cases[] = {
        {u"vless://u@h.example?security=tls&fp=netscape"_s, "/streamSettings/tlsSettings/fingerprint", "chrome",
         "отпечаток uTLS «netscape» ядру неизвестен, взят chrome"},
        {u"vless://u@h.example?security=reality&pbk=k&fp=netscape"_s, "/streamSettings/realitySettings/fingerprint",
         "chrome", "отпечаток uTLS «netscape»"},
        {u"vless://u@h.example?security=tls&fp=HelloChrome_Auto"_s, "/streamSettings/tlsSettings/fingerprint",
         "HelloChrome_Auto", ""},
        {u"trojan://p@h.example?type=xhttp&mode=multi"_s, "/streamSettings/xhttpSettings/mode", "auto",
         "режим XHTTP «multi» ядру неизвестен, взят auto"},
        {u"trojan://p@h.example?type=xhttp&mode=stream-one"_s, "/streamSettings/xhttpSettings/mode", "stream-one", ""},
        {u"vless://u@h.example?security=reality&pbk=k&spx=abc"_s, "/streamSettings/realitySettings/spiderX", nullptr,
         "spiderX REALITY не начинается с «/», убран"},
        {u"vless://u@h.example?security=reality&pbk=k&spx=%2Fpath"_s, "/streamSettings/realitySettings/spiderX",
         "/path", ""},
        {u"trojan://p@h.example?allowInsecure=1"_s, "/streamSettings/tlsSettings/allowInsecure", nullptr,
         "ядро больше этого не умеет: проверка обычная"},
        {u"hy2://a@h.example?insecure=1"_s, "/streamSettings/tlsSettings/allowInsecure", nullptr,
         "ядро больше этого не умеет"},
        {u"trojan://p@h.example?insecure=1&pcs=AB12,CD34"_s, "/streamSettings/tlsSettings/pinnedPeerCertSha256",
         "AB12,CD34", ""},
        {u"vless://u@h.example?security=tls&vcn=cert.example"_s, "/streamSettings/tlsSettings/verifyPeerCertByName",
         "cert.example", ""},
        {u"hy2://a@h.example?pcs=AB12&insecure=1"_s, "/streamSettings/tlsSettings/pinnedPeerCertSha256", "AB12", ""},
    };
    for (const auto& c : cases) {
        const std::string name = c.link.toStdString();
        const std::optional<Json> outbound = buildWith(c.link);
        ASSERT_TRUE(outbound) << name << "\n" << logText().toStdString();
        // The pointer walks nested objects, such as /streamSettings/tlsSettings/fingerprint.
        // value() answers null when the path is missing, so a missing key fails any non-null
        // expectation.
        const Json::json_pointer pointer(c.pointer);
        if (c.expected.is_null())
            EXPECT_FALSE(outbound->contains(pointer)) << name;
        else
            EXPECT_EQ(outbound->value(pointer, Json()), c.expected) << name;
        const QString log = logText();
        // Testing the first character picks the cases with an empty logged text. Those take the
        // branch that requires silence about "Server x".
        if (*c.logged)
            EXPECT_TRUE(log.contains(u"Сервер «Server x»: "_s) && log.contains(QString::fromUtf8(c.logged)))
                << name << "\n"
                << log.toStdString();
        else
            EXPECT_FALSE(log.contains(u"Сервер «Server x»"_s)) << name << "\n" << log.toStdString();
        // Whatever the link asks for, including insecure=1 and allowInsecure=1, the written
        // outbound never contains allowInsecure.
        EXPECT_FALSE(QString::fromStdString(outbound->dump()).contains(u"allowInsecure"_s)) << name;
    }
}

// Both servers are refused: a for the "none" cipher and b for a REALITY link without pbk. So
// build() must throw a norv::Exception whose message follows the overridden locale. The expected
// text names only Server a and its reason.
TEST(XrayCoreRules, NoUsableServerIsAnErrorInTheInterfaceLanguage)
{
    const QList<norv::Profile> servers{server(u"a"_s, u"ss://none:p@a.example:1"_s),
                                       server(u"b"_s, u"vless://u@b.example?security=reality"_s)};
    const struct {
        const char* locale;
        QString message;
    } cases[] = {
        {"en", u"None of the servers can be used with the installed core (Server a: Cipher not supported)"_s},
        {"ru", u"Ни один сервер не подходит для установленного ядра (Server a: Шифр не поддерживается)"_s},
    };
    for (const auto& c : cases) {
        // Switching the locale before the builder runs makes the thrown message come out in that
        // language.
        norv::L10n::instance().overrideLocale(QString::fromLatin1(c.locale));
        XrayConfigBuilder builder(servers, std::nullopt, std::nullopt, {});
        try {
            builder.build();
            // Reached only if build() returned instead of throwing, which counts as a failure for
            // this locale.
            ADD_FAILURE() << c.locale;
        } catch (const norv::Exception& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Restores ru, the language in which the other tests' expected log texts are written.
    norv::L10n::instance().overrideLocale(u"ru"_s);
}
