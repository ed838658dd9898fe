// norvctl fetch URL: downloads a subscription the way the app imports it and
// prints its format word, metadata and the profiles it builds.
#include <nlohmann/json.hpp>

#include "cli_command.h"
#include "control_client.h"
#include "features/keys/key_resolver.h"
#include "features/profiles/profile_factory.h"
#include "features/subscriptions/subscription.h"
#include "l10n/l10n.h"
#include "utils/exception.h"

using namespace Qt::StringLiterals;

namespace {

int usage(cli::CliIo io)
{
    io.err << "usage: norvctl fetch URL [--lang en|ru]\n";
    return cli::UsageError;
}

} // namespace

NORV_CLI_COMMAND({u"fetch"_s, u"URL [--lang en|ru]"_s,
                  [](QStringList args, cli::CliIo io) -> QCoro::Task<int> {
                      QString language;
                      // The --lang flag may stand anywhere. value() gives an empty string when
                      // nothing follows it, so "fetch URL --lang" fails the check and prints
                      // usage.
                      const qsizetype langAt = args.indexOf(u"--lang"_s);
                      if (langAt >= 0) {
                          language = args.value(langAt + 1);
                          if (language != u"en" && language != u"ru")
                              co_return usage(io);
                          // Removes the flag and its value, leaving only the URL.
                          args.remove(langAt, 2);
                      }
                      // Rejects any other flag, and rejects zero URLs or more than one.
                      if (args.size() != 1 || args.first().startsWith(u"--"_s))
                          co_return usage(io);
                      const QString url = args.first();

                      // The app's own store, so that the server sees the app's device identity.
                      co_await cli::openStoreWithDeviceId();
                      // Loaded before the override, so the override replaces the stored choice for
                      // this run.
                      norv::L10n::instance().load();
                      // For this run only; the saved choice stays.
                      norv::L10n::instance().overrideLocale(language);
                      // Problems found while opening the store go to the error stream and do not
                      // stop the fetch.
                      cli::reportStoreDamage(io.err);
                      const norv::AppLocalizations& s = norv::L10n::instance().s();

                      std::optional<norv::ResolvedKey> resolved;
                      try {
                          // Any failure during download or resolution is caught. It is printed in
                          // the chosen language and the command exits with code 1.
                          resolved = co_await norv::KeyResolver().fetchSubscription(url);
                      } catch (...) {
                          io.err << s.importSubscriptionLoadError(norv::messageOf(std::current_exception())) << '\n';
                          co_return cli::NothingFound;
                      }
                      // Each profile receives the subscription's expiry, an id derived from the
                      // URL, and the URL itself, as on import in the app.
                      const QList<norv::Profile> profiles = norv::ProfileFactory::fromAllKeys(
                          resolved->body, {resolved->meta.expiresAt, norv::Subscription::idForUrl(url), url});
                      // A body that was fetched but builds no profiles is explained from the
                      // resolved result instead of printed as an empty list.
                      if (profiles.isEmpty()) {
                          io.err << norv::describeImportFailure(*resolved) << '\n';
                          co_return cli::NothingFound;
                      }
                      nlohmann::ordered_json built = nlohmann::ordered_json::array();
                      for (const norv::Profile& profile : profiles)
                          built.push_back(profile.toJson());
                      // The ordered JSON type keeps format, meta and profiles in this order in the
                      // output.
                      const nlohmann::ordered_json result{
                          {"format", resolved->format.toStdString()},
                          {"meta", resolved->meta.toJson()},
                          {"profiles", std::move(built)},
                      };
                      io.out << QString::fromStdString(result.dump()) << '\n';
                      co_return cli::Success;
                  },
                  u"Downloads a subscription as the app imports it and prints what it builds."_s});
