/*
 * Checks how norv::deepLinkAction sorts an incoming link against the app's own web host. Each
 * table row gives a link, the expected action kind and the expected key text, and the loop
 * compares both for every row. The rows cover signin and import links in the app schemes,
 * percent-decoded url values, https links under the host's /to/ path, and links that must be
 * ignored.
 */
#include <gtest/gtest.h>

#include "deep_link.h"

using namespace Qt::StringLiterals;
using norv::DeepLinkAction;
using Kind = DeepLinkAction::Kind;

TEST(DeepLink, Table)
{
    // https links count only when their host matches this one, compared without regard to case.
    // The mixed-case row shows that the key text comes back with the host lowercased and the path
    // and query kept.
    const QString host = u"connect.example.com"_s;
    // An import needs a non-empty url parameter, and another parameter name such as key is
    // ignored. A signin link gives no key text even when it carries a url. An ss key sent
    // unescaped keeps its plus sign. A bare /to path, another path, another host or an unknown
    // scheme gives ignore.
    const struct {
        const char* link;
        Kind kind;
        const char* keyText;
    } cases[] = {
        {"norv://signin", Kind::signIn, ""},
        {"norv://signin?url=vless%3A%2F%2Fu%40h%3A443", Kind::signIn, ""},
        {"tandravpn://signin?token=x", Kind::signIn, ""},
        {"norv://import?url=vless%3A%2F%2Fu%40h%3A443%3Ftype%3Dws%26security%3Dtls%23Berlin", Kind::importKey,
         "vless://u@h:443?type=ws&security=tls#Berlin"},
        {"tandravpn://add?url=https%3A%2F%2Fsub.example.com%2Fs%2Fabc", Kind::importKey,
         "https://sub.example.com/s/abc"},
        {"norv://import?url=ss%3A%2F%2FYWVz%2BMTI4%3Dx%40h%3A1", Kind::importKey, "ss://YWVz+MTI4=x@h:1"},
        {"norv://import?url=ss://YWVz+MTI4@h:1", Kind::importKey, "ss://YWVz+MTI4@h:1"},
        {"norv://import", Kind::ignore, ""},
        {"norv://import?url=", Kind::ignore, ""},
        {"norv://import?key=vless%3A%2F%2Fu%40h", Kind::ignore, ""},
        {"https://connect.example.com/to/abc", Kind::importKey, "https://connect.example.com/to/abc"},
        {"https://Connect.Example.com/to/abc/def?x=1", Kind::importKey, "https://connect.example.com/to/abc/def?x=1"},
        {"https://connect.example.com/to", Kind::ignore, ""},
        {"https://connect.example.com/from/abc", Kind::ignore, ""},
        {"https://other.example.com/to/abc", Kind::ignore, ""},
        {"otherclient://import?url=vless%3A%2F%2Fu%40h%3A443", Kind::ignore, ""},
        {"otherclient://signin", Kind::ignore, ""},
    };
    for (const auto& c : cases) {
        const DeepLinkAction action = norv::deepLinkAction(QUrl(QString::fromUtf8(c.link)), host);
        EXPECT_EQ(action.kind, c.kind) << c.link;
        EXPECT_EQ(action.keyText.toStdString(), c.keyText) << c.link;
    }
}
