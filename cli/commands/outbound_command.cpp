// norvctl outbound [--tag T] LINK: the core outbound object a share link
// builds (tag "proxy" unless given); null when the link builds none.
#include "cli_command.h"
#include "services/xray/xray_outbound.h"

using namespace Qt::StringLiterals;

namespace {

// Exit code returned when fromLink throws on the link, as opposed to returning no outbound.
constexpr int kLinkUnreadable = 3;

} // namespace

NORV_CLI_COMMAND({u"outbound"_s, u"[--tag T] LINK"_s,
                  [](QStringList args, cli::CliIo io) -> QCoro::Task<int> {
                      QString tag = u"proxy"_s;
                      // --tag is recognised only as the first argument and only when exactly three
                      // are given. "--tag out LINK" sets tag "out" and leaves ["LINK"], while
                      // "LINK --tag out" keeps three arguments and fails the size check below.
                      if (args.size() == 3 && args.first() == u"--tag"_s) {
                          tag = args.at(1);
                          args = args.mid(2);
                      }
                      if (args.size() != 1) {
                          io.err << "usage: norvctl outbound [--tag T] LINK\n";
                          co_return cli::UsageError;
                      }
                      std::optional<norv::XrayOutbound::Json> outbound;
                      // Any std::exception from fromLink means the link could not be read, so its
                      // message goes to standard error with exit 3. An empty result instead prints
                      // JSON null with NothingFound.
                      try {
                          outbound = norv::XrayOutbound::fromLink(args.first(), tag);
                      } catch (const std::exception& error) {
                          io.err << QString::fromUtf8(error.what()) << '\n';
                          co_return kLinkUnreadable;
                      }
                      if (!outbound) {
                          io.out << "null\n";
                          co_return cli::NothingFound;
                      }
                      io.out << QString::fromStdString(outbound->dump()) << '\n';
                      co_return cli::Success;
                  },
                  u"Prints the core outbound a share link builds."_s});
