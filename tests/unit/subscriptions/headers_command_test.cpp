/*
 * Runs norvctl headers with a JSON object of subscription headers on stdin and checks the printed
 * metadata object, or the exit code for bad input.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../profiles/norvctl_process.h"

using namespace Qt::StringLiterals;
using testsupport::runNorvctl;
using Json = nlohmann::ordered_json;

namespace {

TEST(HeadersCommand, PrintsTheMetadata)
{
    // The two title keys differ only in case, and the later one supplies the title. Fields without
    // a header print as null, and upload is taken from the userinfo pair.
    const auto run = runNorvctl({u"headers"_s}, R"({"Profile-Title":"base64:0JzQvtGP","profile-title":"later wins",)"
                                                R"("subscription-userinfo":"upload=1; total=0","Hide-Url":"yes"})");
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
              R"({"title":"later wins","description":null,"updateIntervalHours":null,"expiresAt":null,)"
              R"("uploadBytes":1,"downloadBytes":null,"totalBytes":null,"supportUrl":null,"supportEmail":null,)"
              R"("webPageUrl":null,"announce":null,"announceUrl":null,"banner":null,"routing":null,)"
              R"("routingEnabled":true,"autoroutingUrl":null,"sortOrder":null,"hideUrl":true,"perAppProxy":null})"
              "\n");
}

TEST(HeadersCommand, HugeExpiryAndBadInput)
{
    // An expire value too large to represent fails with code 1 and an "out of range" message on
    // stderr, printing nothing.
    const auto huge = runNorvctl({u"headers"_s}, R"({"subscription-userinfo":"expire=99999999999999"})");
    EXPECT_EQ(huge.code, 1);
    EXPECT_TRUE(huge.out.isEmpty());
    EXPECT_TRUE(huge.err.contains("out of range")) << huge.err.toStdString();

    // An array, a non-string member, unparseable input and an extra argument all exit with code 2.
    for (const QByteArray& input : {QByteArray("[]"), QByteArray("{\"a\":1}"), QByteArray("not json")})
        EXPECT_EQ(runNorvctl({u"headers"_s}, input).code, 2) << input.toStdString();
    EXPECT_EQ(runNorvctl({u"headers"_s, u"extra"_s}, "{}").code, 2);
}

} // namespace
