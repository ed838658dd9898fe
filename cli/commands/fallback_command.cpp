// norvctl fallback < {"current": PROFILE, "candidates": [PROFILE...], "delays": {ID: MS}}:
// the id of the server automatic fallback would move to, or null.
#include <nlohmann/json.hpp>

#include "cli_command.h"
#include "services/auto_fallback.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

NORV_CLI_COMMAND({u"fallback"_s, u"< SESSION"_s,
                  [](QStringList args, cli::CliIo io) -> QCoro::Task<int> {
                      // Takes no arguments. The whole input comes on standard input.
                      if (!args.isEmpty()) {
                          io.err << "usage: norvctl fallback < {\"current\":…,\"candidates\":[…],\"delays\":{…}}\n";
                          co_return cli::UsageError;
                      }
                      norv::Profile current;
                      QList<norv::Profile> candidates;
                      QHash<QString, int> delays;
                      try {
                          const Json input = Json::parse(cli::readStandardInput().toStdString());
                          // at() throws when a key is missing, so current, candidates and delays
                          // are all required.
                          current = norv::Profile::fromJson(input.at("current"));
                          for (const Json& candidate : input.at("candidates").get_ref<const Json::array_t&>())
                              candidates.append(norv::Profile::fromJson(candidate));
                          // Delays must be an object whose values are numbers. A value that is not
                          // a number throws and becomes a usage error.
                          for (const auto& [id, delay] : input.at("delays").get_ref<const Json::object_t&>())
                              delays.insert(QString::fromStdString(id), delay.get<int>());
                      } catch (const std::exception& error) {
                          io.err << "norvctl fallback: unreadable input: " << QString::fromUtf8(error.what()) << '\n';
                          co_return cli::UsageError;
                      }
                      // When there is no pick, the output is the JSON literal null with exit code
                      // 1, so scripts can tell the two outcomes apart by either.
                      const auto picked = norv::pickFallback(current, candidates, delays);
                      if (!picked) {
                          io.out << "null\n";
                          co_return cli::NothingFound;
                      }
                      // The id is encoded as a JSON string, so server-3 prints as "server-3" with
                      // quotes and any escaping.
                      io.out << QString::fromStdString(Json(picked->id.toStdString()).dump()) << '\n';
                      co_return cli::Success;
                  },
                  u"Prints the server automatic fallback would move to (JSON on standard input)."_s});
