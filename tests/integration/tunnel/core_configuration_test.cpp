// What the extension changes in the configuration it hands the core.
#include <gtest/gtest.h>

#include "core_configuration.h"

using namespace norv::tunnel;
using Json = nlohmann::ordered_json;

// Three rules of configurationForCore: only the tun inbound's device name is replaced, its mtu and
// the other inbounds stay, and every outbound gets the mark in streamSettings.sockopt, including
// "direct", which has no streamSettings, and "odd", whose streamSettings is a string.
TEST(CoreConfiguration, NamesOurDeviceAndMarksEveryOutbound)
{
    const Json app = Json::parse(R"({
        "inbounds": [{"tag": "tun-in", "protocol": "tun", "settings": {"name": "utun", "mtu": 1400}},
                     {"tag": "probe-0", "protocol": "http", "port": 10900}],
        "outbounds": [{"tag": "server-0", "protocol": "vless",
                       "streamSettings": {"network": "tcp", "sockopt": {"tcpFastOpen": true}}},
                      {"tag": "direct", "protocol": "freedom"},
                      {"tag": "odd", "protocol": "freedom", "streamSettings": "not an object"}]
    })");
    const Json core = configurationForCore(app, QStringLiteral("norv1"), 0x7710);
    EXPECT_EQ(core["inbounds"][0]["settings"]["name"], "norv1");
    EXPECT_EQ(core["inbounds"][0]["settings"]["mtu"], 1400);
    EXPECT_FALSE(core["inbounds"][1].contains("settings")) << "other inbounds stay as they are";
    // nlohmann's non-const operator[] would add keys; core is const, so a missing mark cannot be
    // created here.
    for (const Json& outbound : core["outbounds"])
        EXPECT_EQ(outbound["streamSettings"]["sockopt"]["mark"], 0x7710) << outbound["tag"];
    EXPECT_EQ(core["outbounds"][0]["streamSettings"]["network"], "tcp");
    // tcpFastOpen survives next to the added mark, so sockopt is merged into, not overwritten.
    EXPECT_EQ(core["outbounds"][0]["streamSettings"]["sockopt"]["tcpFastOpen"], true) << "merged, not replaced";
}

// Both "mtu" and "MTU" are read; a value of 12 falls back to 1500 just as a missing one does, and
// hasTunnelInbound is true only when an inbound has protocol "tun".
TEST(CoreConfiguration, TakesTheMtuOfTheTunInbound)
{
    const struct {
        const char* configuration;
        int mtu;
        bool tun;
    } cases[] = {
        {R"({"inbounds": [{"protocol": "tun", "settings": {"mtu": 1280}}]})", 1280, true},
        {R"({"inbounds": [{"protocol": "tun", "settings": {"MTU": 9000}}]})", 9000, true},
        {R"({"inbounds": [{"protocol": "tun", "settings": {"mtu": 12}}]})", 1500, true},
        {R"({"inbounds": [{"protocol": "tun"}]})", 1500, true},
        {R"({"inbounds": [{"protocol": "http"}]})", 1500, false},
        {R"({})", 1500, false},
    };
    for (const auto& c : cases) {
        const Json configuration = Json::parse(c.configuration);
        EXPECT_EQ(tunnelMtu(configuration), c.mtu) << c.configuration;
        EXPECT_EQ(hasTunnelInbound(configuration), c.tun) << c.configuration;
    }
}
