// norvctl config [--pin] < SESSION: the core configuration of a session given
// as {"servers": [PROFILE...], "selectedId": ID|null, "routingProfile":
// HEADER|null, "routing": ROUTING_SETTINGS}; --pin resolves server names first.
#include <nlohmann/json.hpp>

#include "cli_command.h"
#include "services/xray/xray_config_builder.h"
#include "services/xray/xray_outbound.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A member that may be absent or null.
const Json* member(const Json& object, const char* key)
{
    // A key that is missing and one set to null both give nullptr, so callers treat them alike.
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

QString text(const Json& value)
{
    // A value that is not a string throws, which the command reports as an unreadable session.
    return QString::fromStdString(value.get<std::string>());
}

norv::XrayConfigBuilder readSession(const Json& session)
{
    if (!session.is_object())
        throw std::invalid_argument("the session is not a JSON object");
    QList<norv::Profile> servers;
    if (const Json* list = member(session, "servers")) {
        // A servers value that is not an array throws. An absent or null one leaves the list
        // empty.
        for (const Json& server : list->get_ref<const Json::array_t&>())
            servers.append(norv::Profile::fromJson(server));
    }
    std::optional<QString> selectedId;
    if (const Json* id = member(session, "selectedId"))
        selectedId = text(*id);
    std::optional<norv::RoutingProfile> routingProfile;
    if (const Json* header = member(session, "routingProfile"))
        routingProfile = norv::RoutingProfile::parseHeader(text(*header));
    // Without a routing member, the builder gets the default settings.
    norv::RoutingSettings routing = norv::RoutingSettings::defaults();
    if (const Json* settings = member(session, "routing"))
        routing = norv::RoutingSettings::fromJson(*settings);
    return norv::XrayConfigBuilder(std::move(servers), std::move(selectedId), std::move(routingProfile),
                                   std::move(routing));
}

} // namespace

NORV_CLI_COMMAND({u"config"_s, u"[--pin] < SESSION"_s,
                  [](QStringList args, cli::CliIo io) -> QCoro::Task<int> {
                      // Only the single argument --pin turns pinning on. Anything else, such as
                      // --pin given twice, is a usage error.
                      const bool pin = args == QStringList{u"--pin"_s};
                      if (!args.isEmpty() && !pin) {
                          io.err << "usage: norvctl config [--pin] < SESSION\n";
                          co_return cli::UsageError;
                      }
                      // Left empty so it can be assigned inside the try block and used after it.
                      std::optional<norv::XrayConfigBuilder> builder;
                      try {
                          // Reading or parsing failures end with exit code 2 here, while a failure
                          // in build below ends with 1, so a bad input can be told from a session
                          // that yields no configuration.
                          builder = readSession(Json::parse(cli::readStandardInput().toStdString()));
                      } catch (const std::exception& error) {
                          io.err << "norvctl config: unreadable session: " << QString::fromUtf8(error.what()) << '\n';
                          co_return cli::UsageError;
                      }
                      Json document;
                      try {
                          document = builder->build();
                      } catch (const std::exception& error) {
                          io.err << QString::fromUtf8(error.what()) << '\n';
                          co_return cli::NothingFound;
                      }
                      // Pinning rewrites the outbounds in place after building, so the printed
                      // document holds the resolved addresses.
                      if (pin)
                          co_await norv::XrayOutbound::pinAddresses(document["outbounds"]);
                      io.out << QString::fromStdString(document.dump()) << '\n';
                      co_return cli::Success;
                  },
                  u"Prints the core configuration the app builds for a session (JSON on standard input)."_s});
