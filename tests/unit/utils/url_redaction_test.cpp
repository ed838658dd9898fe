#include <gtest/gtest.h>

#include "utils/url_redaction.h"

using namespace norv;
using namespace Qt::StringLiterals;

TEST(UrlRedaction, KeepsOnlySchemeAndHost)
{
    const std::pair<QString, QString> cases[] = {
        {u"Error transferring https://sub.example.com/api/sub/SECRET?token=abc - server replied: Not Found"_s,
         u"Error transferring https://sub.example.com - server replied: Not Found"_s},
        {u"https://user:pass@Sub.Example.com:8443/x#frag"_s, u"https://sub.example.com"_s},
        {u"at \"http://[::1]:8080/secret\" and ftp://h/p"_s, u"at \"http://[::1]\" and ftp://h"_s},
        {u"https://h.example?only=query"_s, u"https://h.example"_s},
        {u"Connection refused"_s, u"Connection refused"_s},
        {u"nested https://a.example/s?u=https://b.example/t ok"_s, u"nested https://a.example ok"_s},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(redactUrls(text), expected) << text.toStdString();
}
