// norvctl routing-profile: the routing profile a subscription's routing
// header value (read from standard input) describes.
#include "cli_command.h"
#include "features/routing/routing_profile.h"

using namespace Qt::StringLiterals;

// Any argument is a usage error, and all of standard input is passed as the header value. When
// parseHeader yields nothing, JSON null is printed with NothingFound, so standard output always
// carries one JSON value.
NORV_CLI_COMMAND({u"routing-profile"_s, u"< HEADER-VALUE"_s,
                  [](QStringList args, cli::CliIo io) -> QCoro::Task<int> {
                      if (!args.isEmpty()) {
                          io.err << "usage: norvctl routing-profile < HEADER-VALUE\n";
                          co_return cli::UsageError;
                      }
                      const std::optional<norv::RoutingProfile> profile = norv::RoutingProfile::parseHeader(
                          cli::readStandardInput());
                      if (!profile) {
                          io.out << "null\n";
                          co_return cli::NothingFound;
                      }
                      io.out << QString::fromStdString(profile->toJson().dump()) << '\n';
                      co_return cli::Success;
                  },
                  u"Prints the routing profile a routing header value describes."_s});
