// norvctl parse: classify key text from standard input and build its profiles.
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "cli_command.h"
#include "features/keys/key_parser.h"
#include "features/profiles/profile_factory.h"
#include "l10n/l10n.h"
#include "storage/kv_store.h"
#include "utils/json/iso_date_time.h"

using namespace Qt::StringLiterals;

namespace {

// Printed after readOptions' own one-line reason whenever it rejects the arguments.
constexpr auto kUsage = "usage: norvctl parse [--lang en|ru] [--expires ISO] [--subscription-id ID] "
                        "[--subscription-url URL] < keys.txt\n";

// language stays empty without --lang, which selects resolve() instead of setLanguage() below.
// origin gathers the expiry and subscription fields handed to ProfileFactory.
struct ParseOptions {
    std::optional<norv::AppLanguage> language;
    norv::ProfileOrigin origin;
};

// Reads "--name value" and "--name=value"; none on a usage error.
std::optional<ParseOptions> readOptions(const QStringList& args, QTextStream& err)
{
    ParseOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        std::optional<QString> value;
        // The inline form applies only to arguments starting with "--" that contain '='. For
        // example, "--lang=ru" becomes name "--lang" and value "ru".
        if (const qsizetype equals = name.indexOf(u'='); name.startsWith(u"--"_s) && equals > 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        if (!value) {
            err << "norvctl parse: " << name << " needs a value\n";
            return std::nullopt;
        }
        if (name == u"--lang") {
            // Only these two names reach appLanguageFromName; any other value is a usage error.
            if (*value != u"en" && *value != u"ru") {
                err << "norvctl parse: --lang takes en or ru\n";
                return std::nullopt;
            }
            options.language = norv::appLanguageFromName(*value);
        } else if (name == u"--expires") {
            // Each branch overwrites what it stored before, so a repeated option keeps its last
            // value.
            options.origin.expiresAt = norv::parseIsoDateTime(*value);
            if (!options.origin.expiresAt) {
                err << "norvctl parse: --expires is not an ISO-8601 date-time\n";
                return std::nullopt;
            }
        } else if (name == u"--subscription-id") {
            // The id and URL are stored as given, with no check, and may be empty as in
            // "--subscription-id=".
            options.origin.subscriptionId = *value;
        } else if (name == u"--subscription-url") {
            options.origin.subscriptionUrl = *value;
        } else {
            err << "norvctl parse: unknown option " << name << '\n';
            return std::nullopt;
        }
    }
    return options;
}

NORV_CLI_COMMAND({u"parse"_s,
                  u"[--lang en|ru] [--expires ISO] [--subscription-id ID] [--subscription-url URL] < KEYS"_s,
                  [](QStringList args, cli::CliIo io) -> QCoro::Task<int> {
                      const auto options = readOptions(args, io.err);
                      if (!options) {
                          io.err << kUsage;
                          co_return cli::UsageError;
                      }
                      // Choosing a language saves it; a throw-away store keeps the user's
                      // settings out of this.
                      QTemporaryDir scratch;
                      // The scratch store is installed before setLanguage so that the language it
                      // saves lands in the temporary directory. That directory is removed when the
                      // coroutine's frame ends.
                      if (options->language) {
                          norv::KvStore::setInstance(norv::KvStore::open(scratch.filePath(u"norv_store.json"_s), {}));
                          norv::L10n::instance().setLanguage(*options->language);
                      } else {
                          norv::L10n::instance().resolve();
                      }

                      const QString text = cli::readStandardInput();
                      // Classification and profile building both read the same whole text
                      // independently; "type" and "text" come from the first, "profiles" from the
                      // second.
                      const norv::ParsedKey parsed = norv::KeyParser::parse(text);
                      const QList<norv::Profile> profiles = norv::ProfileFactory::fromAllKeys(text, options->origin);

                      nlohmann::ordered_json result = nlohmann::ordered_json::object();
                      result["type"] = norv::keyTypeName(parsed.type).toStdString();
                      result["text"] = parsed.text.toStdString();
                      result["profiles"] = nlohmann::ordered_json::array();
                      for (const auto& profile : profiles)
                          result["profiles"].push_back(profile.toJson());
                      io.out << QString::fromStdString(result.dump()) << '\n';
                      // Runs in both branches, so no global store points into the scratch
                      // directory once it is removed.
                      norv::KvStore::setInstance(nullptr);
                      // The JSON is printed even when no profile was built, for example
                      // {"type":…,"text":…,"profiles":[]}, but the exit code is then NothingFound.
                      co_return profiles.isEmpty() ? cli::NothingFound : cli::Success;
                  },
                  u"Classifies key text from standard input and prints the profiles it builds."_s});

} // namespace
