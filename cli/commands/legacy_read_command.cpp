// norvctl legacy-read DIR: the legacy store in DIR as one JSON object, each
// key (in the reader's order) mapped to the Base64 of its raw value bytes.
#include <nlohmann/json.hpp>

#include "cli_command.h"
#include "storage/legacy_mmkv.h"

using namespace Qt::StringLiterals;

NORV_CLI_COMMAND({u"legacy-read"_s, u"DIR"_s,
                  [](QStringList args, cli::CliIo io) -> QCoro::Task<int> {
                      if (args.size() != 1) {
                          io.err << "usage: norvctl legacy-read DIR\n";
                          co_return cli::UsageError;
                      }
                      const auto entries = norv::LegacyMmkv::read(args.first());
                      if (!entries) {
                          io.out << "null\n";
                          co_return cli::NothingFound;
                      }
                      nlohmann::ordered_json object = nlohmann::ordered_json::object();
                      for (const auto& [key, value] : *entries)
                          object[key.toStdString()] = value.toBase64().toStdString();
                      io.out << QString::fromStdString(object.dump()) << '\n';
                      co_return cli::Success;
                  },
                  u"Prints the legacy store in a directory as JSON."_s});
