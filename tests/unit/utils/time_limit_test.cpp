#include <memory>

#include <QObject>

#include <gtest/gtest.h>

#include "dispatcher.h"
#include "test_support.h"
#include "utils/time_limit.h"

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> sleepThenMark(const QObject* owner, std::chrono::milliseconds duration, std::shared_ptr<bool> woke)
{
    co_await norv::sleepWhileAlive(owner, duration);
    *woke = true;
}

} // namespace

TEST(SleepWhileAlive, EndsWhenTheTimePassesOrTheOwnerGoesWhicheverIsFirst)
{
    // The time passes first; the owner going later wakes nothing twice.
    auto owner = std::make_unique<QObject>();
    auto woke = std::make_shared<bool>(false);
    toolkit::detach(sleepThenMark(owner.get(), 50ms, woke));
    EXPECT_FALSE(*woke);
    ASSERT_TRUE(testsupport::waitUntil([&] { return *woke; }));
    owner.reset();

    // The owner goes first: the sleeper wakes as it is destroyed, not an hour later.
    owner = std::make_unique<QObject>();
    *woke = false;
    toolkit::detach(sleepThenMark(owner.get(), 1h, woke));
    EXPECT_FALSE(*woke);
    owner.reset();
    EXPECT_TRUE(*woke);
}
