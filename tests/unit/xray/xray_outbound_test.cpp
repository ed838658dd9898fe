#include <gtest/gtest.h>

#include "services/xray/xray_outbound.h"
#include "utils/exception.h"

using namespace Qt::StringLiterals;
using norv::XrayOutbound;

namespace {

QString vmessLink(const std::string& json)
{
    return u"vmess://"_s + QString::fromLatin1(QByteArray::fromStdString(json).toBase64());
}

constexpr const char* kNone = "null";
constexpr const char* kRaises = "raises";

struct Case {
    const char* name;
    QString link;
    const char* expected; // the outbound as compact JSON, kNone or kRaises
};

std::string build(const QString& link)
{
    try {
        const auto outbound = XrayOutbound::fromLink(link, u"t"_s);
        return outbound ? outbound->dump() : kNone;
    } catch (const norv::Exception&) {
        return kRaises;
    }
}

void expectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(build(c.link), c.expected) << c.name << "\n  " << c.link.toStdString();
}

} // namespace

TEST(XrayOutbound, Vless)
{
    expectCases({
        {"REALITY defaults; scheme and host lower-cased; blanks around trimmed",
         u"\u00a0\ufeffVLESS://uuid@NL.Example.COM?security=reality&pbk=KEY&sid=ab&type=tcp#x\u00a0"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"nl.example.com","port":443,"users":[{"id":"uuid","encryption":"none"}]}]},"streamSettings":{"network":"raw","security":"reality","realitySettings":{"serverName":"","fingerprint":"chrome","publicKey":"KEY","shortId":"ab"}}})"},
        {"REALITY in full over gRPC; empty encryption; user part percent-decoded, + kept",
         u"vless://a+b%41@h:8443?security=REALITY&sni=sni.example&fp=safari&pbk=K&sid=&spx=%2Fsp&pqv=PQ&flow=xtls-rprx-vision&encryption=&type=grpc&serviceName=svc&authority=auth&mode=multi"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":8443,"users":[{"id":"a+bA","encryption":"none","flow":"xtls-rprx-vision"}]}]},"streamSettings":{"network":"grpc","security":"reality","realitySettings":{"serverName":"sni.example","fingerprint":"safari","publicKey":"K","shortId":"","spiderX":"/sp","mldsa65Verify":"PQ"},"grpcSettings":{"serviceName":"svc","authority":"auth","multiMode":true}}})"},
        {"encryption given", u"vless://u@h?encryption=aes&flow="_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"aes"}]}]},"streamSettings":{"network":"raw"}})"},
        {"TLS: peer as server name, alpn; insecure keeps the normal checks; + in a query value is a blank",
         u"vless://u@h?security=tls&peer=peer.example&alpn=h2&insecure=true&allowInsecure=0&type=httpupgrade&path=/a+b&host=cdn"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"httpupgrade","security":"tls","tlsSettings":{"serverName":"peer.example","alpn":["h2"]},"httpupgradeSettings":{"path":"/a b","host":"cdn"}}})"},
        {"TLS without sni or peer uses the host; gRPC service from the path",
         u"vless://u@h?security=tls&fp=&allowInsecure=false&type=grpc&path=/g&mode=gun"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"grpc","security":"tls","tlsSettings":{"serverName":"h"},"grpcSettings":{"serviceName":"/g"}}})"},
        {"TLS with an empty sni falls back to the host",
         u"vless://u@h?security=tls&sni=&peer=p&fp=chrome&alpn=h2,http/1.1&allowInsecure=1"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"raw","security":"tls","tlsSettings":{"serverName":"h","fingerprint":"chrome","alpn":["h2","http/1.1"]}}})"},
        {"gRPC: an empty serviceName is used as it is", u"vless://u@h?type=grpc&service_name=legacy&serviceName="_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"grpc","grpcSettings":{"serviceName":""}}})"},
        {"gRPC: service_name", u"vless://u@h?type=grpc&service_name=legacy"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"grpc","grpcSettings":{"serviceName":"legacy"}}})"},
        {"h2 becomes XHTTP with path /", u"vless://u@h?type=h2"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"xhttp","xhttpSettings":{"path":"/"}}})"},
        {"http becomes XHTTP", u"vless://u@h?type=http&host=cdn"_s, R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"xhttp","xhttpSettings":{"path":"/","host":"cdn"}}})"},
        {"splithttp in full; extra keeps its member order",
         u"vless://u@h?type=splithttp&path=/x&host=cdn&mode=packet-up&extra=%7B%22b%22%3A1%2C%22a%22%3A2%7D"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"xhttp","xhttpSettings":{"path":"/x","host":"cdn","mode":"packet-up","extra":{"b":1,"a":2}}}})"},
        {"extra that is not a JSON object is ignored", u"vless://u@h?type=xhttp&extra=%5B1%5D"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"xhttp","xhttpSettings":{"path":"/"}}})"},
        {"raw with an HTTP header", u"vless://u@h?type=tcp&headerType=http&path=/r&host=example.com"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"raw","rawSettings":{"header":{"type":"http","request":{"path":["/r"],"headers":{"Host":["example.com"]}}}}}})"},
        {"raw with an HTTP header and nothing to put in it", u"vless://u@h?headerType=http"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"raw","rawSettings":{"header":{"type":"http","request":{}}}}})"},
        {"an empty type is used as it is", u"vless://u@h?type="_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":""}})"},
        {"the last of a repeated parameter counts; unknown security adds nothing",
         u"vless://u@h?type=grpc&type=WS&security=xtls"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"ws","wsSettings":{}}})"},
        {"IPv6 literal without brackets", u"vless://u@[2001:DB8::1]:2053?type=ws&path=/w"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"2001:db8::1","port":2053,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"ws","wsSettings":{"path":"/w"}}})"},
        {"other networks pass unchanged without settings", u"vless://u@h?type=kcp&security=none"_s,
         R"({"tag":"t","protocol":"vless","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"kcp"}})"},
        {"broken escape in the user part", u"vless://%zz@h"_s, kRaises},
        {"broken escape in the query", u"vless://u@h?path=%zz"_s, kRaises},
        {"not a URI", u"vless://a@[::1"_s, kRaises},
        {"port out of range", u"vless://u@h:99999"_s, kRaises},
    });
}

TEST(XrayOutbound, Vmess)
{
    expectCases({
        {"TLS over WebSocket: the address is the server name; empty scy is auto",
         vmessLink(
             R"({"v":"2","ps":"n","add":"VM.Example.com","port":"443","id":"uid","aid":"0","scy":"","net":"ws","type":"none","host":"cdn.example.com","path":"/p","tls":"tls"})"),
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"vm.example.com","port":443,"users":[{"id":"uid","security":"auto"}]}]},"streamSettings":{"network":"ws","security":"tls","tlsSettings":{"serverName":"vm.example.com"},"wsSettings":{"path":"/p","host":"cdn.example.com"}}})"},
        {"numeric port, gRPC, no TLS; IPv6 address without brackets",
         vmessLink(
             R"({"add":"[2001:db8::1]","port":8443,"id":"uid","net":"grpc","serviceName":"svc","tls":"","sni":"s.example.com","alpn":"h2","fp":"ios","scy":"aes-128-gcm"})"),
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"2001:db8::1","port":8443,"users":[{"id":"uid","security":"aes-128-gcm"}]}]},"streamSettings":{"network":"grpc","grpcSettings":{"serviceName":"svc"}}})"},
        {"TLS with sni, fingerprint and alpn; no net is raw",
         vmessLink(R"({"add":"h","port":"443","id":"uid","tls":"tls","sni":"s","fp":"ios","alpn":"h2,h3"})"),
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"uid","security":"auto"}]}]},"streamSettings":{"network":"raw","security":"tls","tlsSettings":{"serverName":"s","fingerprint":"ios","alpn":["h2","h3"]}}})"},
        {"URL-safe Base64 without padding, with a line break inside",
         u"vmess://eyJhZGQiOiJoIiwicG9y\r\ndCI6IjQ0MyIsImlkIjoiPz8-PiJ9 "_s,
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"??>>","security":"auto"}]}]},"streamSettings":{"network":"raw"}})"},
        {"a port text with a sign", vmessLink(R"({"add":"h","port":"+443"})"),
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"","security":"auto"}]}]},"streamSettings":{"network":"raw"}})"},
        {"a port text with a blank", vmessLink(R"({"add":"h","port":" 443"})"), kNone},
        {"no port", vmessLink(R"({"add":"h","id":"uid"})"), kNone},
        {"port 0", vmessLink(R"({"add":"h","port":"0","id":"uid"})"), kNone},
        {"fractional port", vmessLink(R"({"add":"h","port":443.0})"), kNone},
        {"only host, no add", vmessLink(R"({"host":"h","port":"443","id":"uid"})"), kNone},
        {"JSON that is not an object", vmessLink("[1]"), kNone},
        {"a member nested 300,000 deep (written back as text it would overflow the stack)",
         vmessLink(R"({"add":"h","port":"443","host":)" + std::string(300000, '[') + std::string(300000, ']') + "}"),
         kNone},
        {"values that are not texts are written as JSON writes them",
         vmessLink(R"({"add":"h","port":443,"id":-0,"scy":12345678901234567890123})"),
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"0","security":"1.2345678901234568e+22"}]}]},"streamSettings":{"network":"raw"}})"},
        {"a fraction, a flag and an object as texts",
         vmessLink(R"({"add":"h","port":"443","id":1.50,"scy":true,"net":"ws","path":{"a":[1]}})"),
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"1.5","security":"true"}]}]},"streamSettings":{"network":"ws","wsSettings":{"path":"{\"a\":[1]}"}}})"},
        {"a repeated member: the last one counts, null included",
         vmessLink(R"({"add":"x","port":"443","add":"h","id":"a","id":null,"tls":"tls","tls":false})"),
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"","security":"auto"}]}]},"streamSettings":{"network":"raw"}})"},
        {"a byte-order mark before the object",
         vmessLink("\xEF\xBB\xBF"
                   R"({"add":"h","port":"443","id":"uid"})"),
         R"({"tag":"t","protocol":"vmess","settings":{"vnext":[{"address":"h","port":443,"users":[{"id":"uid","security":"auto"}]}]},"streamSettings":{"network":"raw"}})"},
        {"not Base64", u"vmess://%%%"_s, kNone},
        {"nothing after the scheme", u"vmess://"_s, kNone},
    });
}

TEST(XrayOutbound, Trojan)
{
    expectCases({
        {"TLS unless told otherwise", u"trojan://pw@h"_s,
         R"({"tag":"t","protocol":"trojan","settings":{"servers":[{"address":"h","port":443,"password":"pw"}]},"streamSettings":{"network":"raw","security":"tls","tlsSettings":{"serverName":"h"}}})"},
        {"security none", u"trojan://pw@h:8443?security=none&type=ws&path=/t"_s,
         R"({"tag":"t","protocol":"trojan","settings":{"servers":[{"address":"h","port":8443,"password":"pw"}]},"streamSettings":{"network":"ws","wsSettings":{"path":"/t"}}})"},
        {"an empty security counts as given; password percent-decoded", u"trojan://p%3Aw@h?type=ws&security="_s,
         R"({"tag":"t","protocol":"trojan","settings":{"servers":[{"address":"h","port":443,"password":"p:w"}]},"streamSettings":{"network":"ws","wsSettings":{}}})"},
        {"REALITY", u"trojan://pw@T.example:8443?security=reality&sni=s&pbk=k"_s,
         R"({"tag":"t","protocol":"trojan","settings":{"servers":[{"address":"t.example","port":8443,"password":"pw"}]},"streamSettings":{"network":"raw","security":"reality","realitySettings":{"serverName":"s","fingerprint":"chrome","publicKey":"k","shortId":""}}})"},
        {"broken escape", u"trojan://p%@h"_s, kRaises},
    });
}

TEST(XrayOutbound, Shadowsocks)
{
    const char* sameServer
        = R"({"tag":"t","protocol":"shadowsocks","settings":{"servers":[{"address":"1.2.3.4","port":8388,"method":"aes-256-gcm","password":"pass"}]}})";
    expectCases({
        {"Base64 credentials before a clear host; plug-in options ignored",
         u"ss://YWVzLTI1Ni1nY206cGFzcw@1.2.3.4:8388?plugin=obfs-local#n"_s, sameServer},
        {"the legacy form, all Base64", u"ss://YWVzLTI1Ni1nY206cGFzc0AxLjIuMy40OjgzODg#n"_s, sameServer},
        {"the legacy form with a line break in its Base64", u"ss://YWVzLTI1Ni1n\nY206cGFzc0AxLjIuMy40OjgzODg"_s,
         sameServer},
        {"clear credentials, percent-decoded, split at the first colon", u"ss://aes-128-gcm:pa%3Ass@H:1"_s,
         R"({"tag":"t","protocol":"shadowsocks","settings":{"servers":[{"address":"h","port":1,"method":"aes-128-gcm","password":"pa:ss"}]}})"},
        {"legacy form is not percent-decoded", u"ss://"_s + QString::fromLatin1(QByteArray("m:p%41@h:2").toBase64()),
         R"({"tag":"t","protocol":"shadowsocks","settings":{"servers":[{"address":"h","port":2,"method":"m","password":"p%41"}]}})"},
        {"no method", u"ss://:pass@h:1"_s, kNone},
        {"Base64 credentials without a colon", u"ss://bm9jb2xvbg@h:1"_s, kNone},
        {"legacy form without a port", u"ss://"_s + QString::fromLatin1(QByteArray("m:p@h").toBase64()), kNone},
        {"no port and no Base64", u"ss://method:pw@h"_s, kNone},
        {"garbage", u"ss://!!!"_s, kNone},
        {"broken escape in clear credentials", u"ss://%zz@h:1"_s, kRaises},
    });
}

TEST(XrayOutbound, Hysteria2)
{
    expectCases({
        {"sni, alpn list; insecure keeps the normal checks; fm wins over obfs",
         u"hysteria2://auth@H.example:8443?sni=s.example&alpn=h3,h2&insecure=1&obfs=salamander&obfs-password=pw&fm=%7B%22udp%22%3A%5B%5D%2C%22a%22%3A1%7D"_s,
         R"({"tag":"t","protocol":"hysteria","settings":{"version":2,"address":"h.example","port":8443},"streamSettings":{"network":"hysteria","hysteriaSettings":{"version":2,"auth":"auth"},"security":"tls","tlsSettings":{"serverName":"s.example","alpn":["h3","h2"]},"finalmask":{"udp":[],"a":1}}})"},
        {"hy2 alias; salamander when fm is not JSON; defaults for sni and alpn",
         u"HY2://a%20b@h?obfs=salamander&obfs-password=pw&fm=bad&allowInsecure=true"_s,
         R"({"tag":"t","protocol":"hysteria","settings":{"version":2,"address":"h","port":443},"streamSettings":{"network":"hysteria","hysteriaSettings":{"version":2,"auth":"a b"},"security":"tls","tlsSettings":{"serverName":"h","alpn":["h3"]},"finalmask":{"udp":[{"type":"salamander","settings":{"password":"pw"}}]}}})"},
        {"salamander without a password: no finalmask; empty sni and alpn used as they are",
         u"hy2://auth@h?obfs=salamander&obfs-password=&sni=&alpn=&insecure=yes"_s,
         R"({"tag":"t","protocol":"hysteria","settings":{"version":2,"address":"h","port":443},"streamSettings":{"network":"hysteria","hysteriaSettings":{"version":2,"auth":"auth"},"security":"tls","tlsSettings":{"serverName":"","alpn":[""]}}})"},
        {"broken escape", u"hy2://a%zz@h"_s, kRaises},
    });
}

TEST(XrayOutbound, UnsupportedSchemes)
{
    expectCases({
        {"tuic is not a core protocol", u"tuic://u:p@h:1"_s, kNone},
        {"http", u"http://h"_s, kNone},
        {"no scheme separator", u"vless:u@h"_s, kNone},
        {"empty", u""_s, kNone},
    });
}
