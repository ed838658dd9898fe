#include "default_names.h"

namespace norv {
namespace {

bool russianInForce()
{
    return true; // replaced by the language in force once L10n is in place
}

} // namespace

QString untitledProfileName()
{
    return russianInForce() ? QStringLiteral("Без имени") : QStringLiteral("Untitled");
}

QString newProfileName()
{
    return russianInForce() ? QStringLiteral("Новый профиль") : QStringLiteral("New profile");
}

QString untitledSubscriptionTitle()
{
    return russianInForce() ? QStringLiteral("Подписка") : QStringLiteral("Subscription");
}

} // namespace norv
