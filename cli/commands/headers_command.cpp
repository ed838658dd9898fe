// norvctl headers: subscription metadata from response headers.
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "cli_command.h"
#include "features/subscriptions/subscription_headers.h"

namespace {

using Json = nlohmann::ordered_json;

// Takes no arguments and reads a JSON object of header name to text value from standard input. It
// prints the metadata JSON on one line. It exits with UsageError for extra arguments, input that
// is not an object, or a value that is not text. A std::range_error from building or printing the
// metadata is printed as its message and exits with NothingFound.
NORV_CLI_COMMAND({QStringLiteral("headers"), QStringLiteral("< HEADERS-JSON"),
                  [](QStringList args, cli::CliIo io) -> QCoro::Task<int> {
                      if (!args.isEmpty()) {
                          io.err << "usage: norvctl headers < headers.json\n";
                          co_return cli::UsageError;
                      }
                      // The parse runs with exceptions off, so malformed or empty input gives a
                      // discarded value instead of throwing, and the is_object check below turns
                      // it into a usage error.
                      const Json input = Json::parse(cli::readStandardInput().toStdString(), nullptr, false);
                      if (!input.is_object()) {
                          io.err << "norvctl headers: standard input is not a JSON object\n";
                          co_return cli::UsageError;
                      }
                      norv::SubscriptionHeaders headers;
                      // ordered_json keeps the input's key order, so the headers are handed to
                      // fromHeaders in the order they were written.
                      for (const auto& [name, value] : input.items()) {
                          if (!value.is_string()) {
                              io.err << "norvctl headers: the value of \"" << QString::fromStdString(name)
                                     << "\" is not a text\n";
                              co_return cli::UsageError;
                          }
                          headers.emplace_back(QString::fromStdString(name),
                                               QString::fromStdString(value.get<std::string>()));
                      }
                      try {
                          // Only std::range_error is caught here; any other exception leaves the
                          // command for the caller to handle.
                          io.out << QString::fromStdString(norv::SubscriptionMeta::fromHeaders(headers).toJson().dump())
                                 << '\n';
                      } catch (const std::range_error& e) {
                          io.err << e.what() << '\n';
                          co_return cli::NothingFound;
                      }
                      co_return cli::Success;
                  },
                  QStringLiteral("Reads subscription metadata from response headers on standard input.")});

} // namespace
