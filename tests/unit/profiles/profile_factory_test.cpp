#include <gtest/gtest.h>

#include "features/profiles/profile_factory.h"
#include "interface_language.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

QString base64(const QString& text, QByteArray::Base64Options options = QByteArray::Base64Encoding)
{
    return QString::fromLatin1(text.toUtf8().toBase64(options));
}

QString vmessLink(const QString& json, QByteArray::Base64Options options = QByteArray::Base64Encoding)
{
    return u"vmess://"_s + base64(json, options);
}

std::optional<Profile> single(const QString& text, const ProfileFactory::Origin& origin = {})
{
    const auto profiles = ProfileFactory::fromAllKeys(text, origin);
    if (profiles.size() > 1)
        ADD_FAILURE() << "more than one profile";
    return profiles.isEmpty() ? std::nullopt : std::optional(profiles.first());
}

// ---- Links of every form: the endpoint, name and id they build ----

struct LinkCase {
    const char* label;
    QString link;
    ProfileProtocol protocol;
    QString host;
    int port;
    std::optional<QString> userId;
    QString name; // empty: the default name
    QString id;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.label;
}

class LinkForms : public ::testing::TestWithParam<LinkCase> {
protected:
    testsupport::InterfaceLanguage english{AppLanguage::en};
};

TEST_P(LinkForms, BuildOneProfile)
{
    const auto& c = GetParam();
    const auto profile = single(u"  "_s + c.link + u"\r\n"_s);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profileProtocolName(profile->protocol), profileProtocolName(c.protocol));
    EXPECT_EQ(profile->host, c.host);
    EXPECT_EQ(profile->port, c.port);
    EXPECT_EQ(profile->userId, c.userId);
    const QString name = c.name.isEmpty() ? u"New profile"_s : c.name;
    EXPECT_EQ(profile->name, name);
    EXPECT_EQ(profile->serverName, name);
    EXPECT_EQ(profile->id, c.id);
    EXPECT_EQ(profile->rawKey, c.link);
    EXPECT_TRUE(profile->tlsEnabled);
}

const QString kNonBmp = u"\U0001F600"_s; // 😀, two UTF-16 code units
const QString kFullwidthA = u"\uFF21"_s; // Ａ, one code unit above the surrogates

INSTANTIATE_TEST_SUITE_P(
    Table, LinkForms,
    ::testing::Values(
        LinkCase{"vless", u"vless://uuid-1@Host.Example:443?security=tls&sni=a.example&type=ws#My%20Server"_s,
                 ProfileProtocol::vless, u"host.example"_s, 443, u"uuid-1"_s, u"My Server"_s,
                 u"k-vless-host-example-443-uuid-1-security-tls-sni-a-example-type-ws"_s},
        LinkCase{"query signature sorts names and lists repeated values in order",
                 u"trojan://pw@h:8443?sni=s&alpn=h2&alpn=http%2F1.1&fp=chrome"_s,
                 ProfileProtocol::trojan,
                 u"h"_s,
                 8443,
                 u"pw"_s,
                 {},
                 u"k-trojan-h-8443-pw-alpn-h2-http-1-1-fp-chrome-sni-s"_s},
        LinkCase{"query names and values are form-decoded each on its own before sorting",
                 u"vless://u@h:1?b%2Bx=c+d&a+b=g%20h&a=&z#N"_s, ProfileProtocol::vless, u"h"_s, 1, u"u"_s, u"N"_s,
                 u"k-vless-h-1-u-a--a-b-g-h-b-x-c-d-z-"_s},
        LinkCase{"user-info stays percent-encoded, fragment keeps its plus", u"vless://a%40b@h:1#A+B%2BC"_s,
                 ProfileProtocol::vless, u"h"_s, 1, u"a%40b"_s, u"A+B+C"_s, u"k-vless-h-1-a-40b-"_s},
        LinkCase{"no user-info",
                 u"trojan://h:2"_s,
                 ProfileProtocol::trojan,
                 u"h"_s,
                 2,
                 std::nullopt,
                 {},
                 u"k-trojan-h-2--"_s},
        LinkCase{"hy2 builds a hysteria2 profile",
                 u"hy2://secret@hy.example:8443?obfs=salamander"_s,
                 ProfileProtocol::hysteria2,
                 u"hy.example"_s,
                 8443,
                 u"secret"_s,
                 {},
                 u"k-hysteria2-hy-example-8443-secret-obfs-salamander"_s},
        LinkCase{"tuic", u"tuic://uuid:pass@t.example:443?congestion_control=bbr#T"_s, ProfileProtocol::tuic,
                 u"t.example"_s, 443, u"uuid:pass"_s, u"T"_s,
                 u"k-tuic-t-example-443-uuid-pass-congestion_control-bbr"_s},
        LinkCase{"IPv6 host without brackets",
                 u"vless://u@[2001:DB8::1]:443"_s,
                 ProfileProtocol::vless,
                 u"2001:db8::1"_s,
                 443,
                 u"u"_s,
                 {},
                 u"k-vless-2001-db8--1-443-u-"_s},
        LinkCase{"a character outside the BMP becomes two hyphens",
                 u"vless://u@h:1?x=%F0%9F%98%80"_s,
                 ProfileProtocol::vless,
                 u"h"_s,
                 1,
                 u"u"_s,
                 {},
                 u"k-vless-h-1-u-x---"_s},
        LinkCase{"names sort by UTF-16 code units",
                 u"vless://u@h:1?%EF%BC%A1=2&%F0%9F%98%80=1"_s,
                 ProfileProtocol::vless,
                 u"h"_s,
                 1,
                 u"u"_s,
                 {},
                 u"k-vless-h-1-u----1---2"_s},
        LinkCase{
            "vmess: JSON port, address in add",
            vmessLink(
                uR"({"v":"2","ps":"VM 1","add":"VM.Example","port":443,"id":"abc","aid":"0","net":"ws","path":"/p","tls":"tls","sni":"s.example"})"_s),
            ProfileProtocol::vmess, u"vm.example"_s, 443, u"abc"_s, u"VM 1"_s,
            u"k-vmess-vm-example-443-abc-id-abc-path--p-security-tls-sni-s-example-type-ws"_s},
        LinkCase{"vmess: port as text, URL-safe Base64 without padding",
                 vmessLink(uR"({"add":"v.example","port":"8080","id":"i>>","net":"tcp"})"_s,
                           QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
                 ProfileProtocol::vmess,
                 u"v.example"_s,
                 8080,
                 u"i>>"_s,
                 {},
                 u"k-vmess-v-example-8080-i---id-i---type-tcp"_s},
        LinkCase{"vmess: signed port text",
                 vmessLink(uR"({"add":"v","port":"+443","id":"i"})"_s),
                 ProfileProtocol::vmess,
                 u"v"_s,
                 443,
                 u"i"_s,
                 {},
                 u"k-vmess-v-443-i-id-i-type-tcp"_s},
        LinkCase{"vmess: host member when add is null, type when net is missing, other tls",
                 vmessLink(uR"({"add":null,"host":"h.example","port":1,"type":"grpc","tls":"xtls"})"_s),
                 ProfileProtocol::vmess,
                 u"h.example"_s,
                 1,
                 u""_s,
                 {},
                 u"k-vmess-h-example-1--security-none-type-grpc"_s},
        LinkCase{"vmess: an empty net is used as it is",
                 vmessLink(uR"({"add":"v","port":1,"net":"","type":"ws"})"_s),
                 ProfileProtocol::vmess,
                 u"v"_s,
                 1,
                 u""_s,
                 {},
                 u"k-vmess-v-1--"_s},
        LinkCase{"vmess: ps and query values come back unchanged",
                 vmessLink(uR"({"add":"v","port":1,"ps":"a+b %41#x","path":"/a+b?c"})"_s), ProfileProtocol::vmess,
                 u"v"_s, 1, u""_s, u"a+b %41#x"_s, u"k-vmess-v-1--path--a-b-c-type-tcp"_s},
        LinkCase{"ss: method and password written plainly", u"ss://aes-128-gcm:pa%3Ass@ss.example:8388#Named"_s,
                 ProfileProtocol::shadowsocks, u"ss.example"_s, 8388, u"aes-128-gcm"_s, u"Named"_s,
                 u"k-shadowsocks-ss-example-8388-aes-128-gcm-method-aes-128-gcm"_s},
        LinkCase{"ss: Base64 user-info",
                 u"ss://"_s + base64(u"chacha20-ietf-poly1305:p:w"_s) + u"@1.2.3.4:443#N%C3%BCrnberg%201"_s,
                 ProfileProtocol::shadowsocks, u"1.2.3.4"_s, 443, u"chacha20-ietf-poly1305"_s, u"Nürnberg 1"_s,
                 u"k-shadowsocks-1-2-3-4-443-chacha20-ietf-poly1305-method-chacha20-ietf-poly1305"_s},
        LinkCase{"ss: URL-safe Base64 user-info without padding",
                 u"ss://"_s
                     + base64(u"aes-256-gcm:>>?"_s, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                     + u"@h:1"_s,
                 ProfileProtocol::shadowsocks,
                 u"h"_s,
                 1,
                 u"aes-256-gcm"_s,
                 {},
                 u"k-shadowsocks-h-1-aes-256-gcm-method-aes-256-gcm"_s},
        LinkCase{"ss: everything in one Base64 block",
                 u"ss://"_s + base64(u"aes-256-gcm:pa:ss@SS.Example:8388"_s) + u"#Name"_s, ProfileProtocol::shadowsocks,
                 u"ss.example"_s, 8388, u"aes-256-gcm"_s, u"Name"_s,
                 u"k-shadowsocks-ss-example-8388-aes-256-gcm-method-aes-256-gcm"_s},
        LinkCase{"ss: user-info without credentials",
                 u"ss://"_s + base64(u"nocolon"_s) + u"@h:1"_s,
                 ProfileProtocol::shadowsocks,
                 u"h"_s,
                 1,
                 std::nullopt,
                 {},
                 u"k-shadowsocks-h-1--"_s},
        LinkCase{"ss: an empty method is no query but still the user id",
                 u"ss://:pw@h:1"_s,
                 ProfileProtocol::shadowsocks,
                 u"h"_s,
                 1,
                 u""_s,
                 {},
                 u"k-shadowsocks-h-1--"_s}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// ---- Links that build nothing ----

class RejectedLinks : public ::testing::TestWithParam<QString> {};

TEST_P(RejectedLinks, BuildNoProfile)
{
    EXPECT_TRUE(ProfileFactory::fromAllKeys(GetParam()).isEmpty()) << GetParam().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RejectedLinks,
    ::testing::Values(u"vless://uuid@host.example?security=tls"_s,       // no explicit port, even with a known default
                      u"vless://uuid@host.example:0"_s,                  // port 0
                      u"trojan://pw@:443"_s,                             // no host
                      u"vless://u@ho st:443"_s,                          // not a URI
                      u"vless://u@h:99999"_s,                            // port out of range
                      u"vless://u@[::zz]:443"_s,                         // broken IPv6 literal
                      u"https://sub.example/path"_s,                     // not a share link
                      vmessLink(uR"({"add":"v","port":0})"_s),           // port 0
                      vmessLink(uR"({"add":"v","port":443.0})"_s),       // fractional port
                      vmessLink(uR"({"add":"v","port":" 443"})"_s),      // port text with a blank
                      vmessLink(uR"({"add":"","host":"h","port":1})"_s), // present but empty address
                      vmessLink(uR"({"port":1})"_s),                     // no address at all
                      vmessLink(uR"(["add","v"])"_s),                    // not an object
                      u"vmess://"_s + base64(uR"({"add":"v","port":1})"_s).insert(8, u' '), // blank inside the Base64
                      u"vmess://not base64!"_s,
                      u"ss://"_s + base64(u"aes-256-gcm:pw@h"_s), // whole-Base64 form without a port
                      u"ss://aes-128-gcm:pw@h"_s,                 // plain form without a port
                      u"ss://%%%"_s));

TEST(VmessMembers, HostileNestingIsRefusedWithoutExhaustingTheStack)
{
    const QString deep = QString(300'000, u'[') + QString(300'000, u']');
    EXPECT_FALSE(single(vmessLink(uR"({"add":"v","port":1,"path":)"_s + deep + u"}"_s)));
}

// ---- Bodies: lines, Base64 blocks and where the links came from ----

const QString kBody = u"vless://a@one.example:443#One\r\n"
                      "# a comment line\n"
                      "\n"
                      "   trojan://b@two.example:443#Two   \n"
                      "not-a-link\n"
                      "hy2://c@three.example:443#Three"_s;

QStringList names(const QList<Profile>& profiles)
{
    QStringList result;
    for (const auto& profile : profiles)
        result.append(profile.name);
    return result;
}

TEST(ProfileFactoryBodies, LinesKeepTheirOrderAndTheRestIsSkipped)
{
    const auto profiles = ProfileFactory::fromAllKeys(kBody);
    EXPECT_EQ(names(profiles), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
    EXPECT_EQ(profiles[1].rawKey, u"trojan://b@two.example:443#Two"_s);
}

TEST(ProfileFactoryBodies, Base64BlockWrappedAt76CharactersDecodes)
{
    const QString block = QString::fromLatin1(kBody.toUtf8().toBase64());
    ASSERT_GT(block.size(), 76);
    QString wrapped;
    for (qsizetype i = 0; i < block.size(); i += 76)
        wrapped += block.mid(i, 76) + u"\r\n"_s;
    EXPECT_EQ(names(ProfileFactory::fromAllKeys(wrapped)), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
}

TEST(ProfileFactoryBodies, UrlSafeBase64WithoutPaddingDecodes)
{
    testsupport::InterfaceLanguage english(AppLanguage::en);
    const QString body = u"vless://a@h:1#>>>\nvless://b@h:2"_s;
    const QString block = QString::fromLatin1(
        body.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    ASSERT_TRUE(block.contains(u'-') || block.contains(u'_'));
    EXPECT_EQ(names(ProfileFactory::fromAllKeys(block)), (QStringList{u">>>"_s, u"New profile"_s}));
}

TEST(ProfileFactoryBodies, ShortOrForeignBlocksGiveNothing)
{
    // Seven characters are below the length a block needs; they could not
    // hold a whole link either.
    EXPECT_TRUE(ProfileFactory::fromAllKeys(u"c3M6Ly8"_s).isEmpty());
    // Decodes, but not to UTF-8 text.
    EXPECT_TRUE(
        ProfileFactory::fromAllKeys(QString::fromLatin1(QByteArray("\xff\xfevless://a@h:1").toBase64())).isEmpty());
    // Decodes to text without links.
    EXPECT_TRUE(ProfileFactory::fromAllKeys(QString::fromLatin1(QByteArray("hello there").toBase64())).isEmpty());
    EXPECT_TRUE(ProfileFactory::fromAllKeys(u"not base64 at all!"_s).isEmpty());
    EXPECT_TRUE(ProfileFactory::fromAllKeys(QString()).isEmpty());
}

TEST(ProfileFactoryBodies, IdenticalLinksGiveTwoProfilesWithOneId)
{
    const auto profiles = ProfileFactory::fromAllKeys(u"vless://a@h:1\nvless://a@h:1"_s);
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].id, profiles[1].id);
}

TEST(ProfileFactoryBodies, OriginIsStampedAndPrefixesTheId)
{
    const QString link = u"vless://a@h:1"_s;
    const auto standalone = single(link);
    ASSERT_TRUE(standalone);
    EXPECT_TRUE(standalone->id.startsWith(u"k-"_s));
    EXPECT_FALSE(standalone->subscriptionId);
    EXPECT_FALSE(standalone->subscriptionUrl);
    EXPECT_FALSE(standalone->expiresAt);

    const QDateTime expires(QDate(2030, 1, 2), QTime(3, 4, 5));
    const auto subscribed = single(
        link, {.expiresAt = expires, .subscriptionId = u"s1a47e90b3"_s, .subscriptionUrl = u"https://s.example/x"_s});
    ASSERT_TRUE(subscribed);
    EXPECT_EQ(subscribed->id, u"s1a47e90b3-vless-h-1-a-"_s);
    EXPECT_EQ(subscribed->subscriptionId, u"s1a47e90b3"_s);
    EXPECT_EQ(subscribed->subscriptionUrl, u"https://s.example/x"_s);
    EXPECT_EQ(subscribed->expiresAt, expires);

    // An empty id is used as it is; only a missing one becomes "k".
    ProfileFactory::Origin emptySubscriptionId;
    emptySubscriptionId.subscriptionId = QString();
    const auto emptyId = single(link, emptySubscriptionId);
    ASSERT_TRUE(emptyId);
    EXPECT_EQ(emptyId->id, u"-vless-h-1-a-"_s);
}

TEST(ProfileFactoryNames, DefaultNameFollowsTheLanguageInForce)
{
    // A named shadowsocks server keeps its link's name in every language.
    const QString links = u"vless://a@h:1\nss://aes-128-gcm:pw@h:2\nss://aes-128-gcm:pw@h:3#Named"_s;
    {
        testsupport::InterfaceLanguage russian(AppLanguage::ru);
        EXPECT_EQ(names(ProfileFactory::fromAllKeys(links)),
                  (QStringList{u"Новый профиль"_s, u"Новый профиль"_s, u"Named"_s}));
    }
    testsupport::InterfaceLanguage english(AppLanguage::en);
    EXPECT_EQ(names(ProfileFactory::fromAllKeys(links)), (QStringList{u"New profile"_s, u"New profile"_s, u"Named"_s}));
}

} // namespace
