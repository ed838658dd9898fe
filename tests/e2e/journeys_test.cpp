// Journeys of a user through the real app: Norv_VPN offscreen, driven through
// its interface, with norv-tunnel and the fake core behind it and a loopback
// subscription server in front.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "journey_environment.h"
#include "vpn_stack.h"

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

TEST(Journey, FirstStartWithNoData)
{
    JourneyEnvironment world;
    auto app = world.startApp();
    app->waitFor(u"the product name"_s, [&] { return app->texts().contains(u"Norv VPN"_s); });
    EXPECT_EQ(runningExtensionPid(), 0) << "nothing is connected on a first start";
}

} // namespace
