/*
 * Runs the norvctl tool's routing-profile command through runNorvctl and checks its exit code and
 * standard output. A header in the base64: form is printed as the profile's JSON form. Unreadable
 * input prints null with code 1, and an extra argument gives code 2 with no output.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../profiles/norvctl_process.h"

using namespace Qt::StringLiterals;
using testsupport::runNorvctl;
using Json = nlohmann::ordered_json;

TEST(RoutingProfileCommand, PrintsTheParsedProfile)
{
    // URL-safe Base64 without padding after a lowercase base64: prefix is one of the header forms
    // RoutingProfile::parseHeader accepts.
    const QByteArray header = "base64:"
                              + QByteArray(R"({"Name":"R","RouteOrder":"direct","DirectSites":"a,b",)"
                                           R"("RemoteDNSIP":"1.1.1.1","DnsHosts":{"h":["1.2.3.4"]}})")
                                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const auto run = runNorvctl({u"routing-profile"_s}, header + "\n");
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The output shows the conversions: the comma text of DirectSites becomes a list, RouteOrder
    // "direct" becomes a one-item list, and missing members take their defaults. The host's
    // address array becomes its first address, and RemoteDNSIP alone gives a DNS entry with a null
    // domain.
    EXPECT_EQ(run.out, R"({"name":"R","lastUpdated":null,"globalProxy":true,"directSites":["a","b"],"directIp":[],)"
                       R"("proxySites":[],"proxyIp":[],"blockSites":[],"blockIp":[],"routeOrder":["direct"],)"
                       R"("domainStrategy":"AsIs","remoteDns":{"ip":"1.1.1.1","domain":null},"domesticDns":null,)"
                       R"("hosts":{"h":"1.2.3.4"}})"
                       "\n");
}

TEST(RoutingProfileCommand, NothingOrUsage)
{
    // An array, empty text and non-Base64 text each print null and exit with 1.
    for (const QByteArray& input : {QByteArray("[1, 2]"), QByteArray(""), QByteArray("not base64!")}) {
        const auto run = runNorvctl({u"routing-profile"_s}, input);
        EXPECT_EQ(run.code, 1) << input.toStdString();
        EXPECT_EQ(run.out, "null\n");
    }
    const auto usage = runNorvctl({u"routing-profile"_s, u"extra"_s}, "{}");
    EXPECT_EQ(usage.code, 2);
    EXPECT_TRUE(usage.out.isEmpty());
}
