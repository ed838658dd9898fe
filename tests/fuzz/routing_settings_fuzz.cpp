// The stored routing settings.
#include "features/routing/routing_settings.h"
#include "fuzz_support.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // No exception is caught here, so any text the reader throws on counts as a crash.
    const norv::RoutingSettings settings = norv::RoutingSettings::fromStoredText(text(data, size));
    check(!settings.apps.contains(QString()), "the split list holds no empty name");
    check(norv::RoutingSettings::fromJson(settings.toJson()) == settings, "the settings read back as stored");
    // The same settings reached through text: the JSON dumped to a string and read back as stored
    // text must compare equal.
    check(norv::RoutingSettings::fromStoredText(QString::fromStdString(settings.toJson().dump())) == settings,
          "the stored text reads back");
    return 0;
}
