// Subscription bodies no honest server sends, taken the way an import takes
// them: fetched by KeyResolver, turned into profiles by ProfileFactory.
// How fast that goes is measured in bench/; here it must end sanely.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/keys/key_resolver.h"
#include "features/profiles/profile_factory.h"
#include "scripted_http_server.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace norv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::ScriptedHttpServer;

namespace {

// Not a Shadowsocks link: their names are never read.
const QByteArray kKey = "trojan://secret@203.0.113.7:443#Good";

// Builds `times` copies of line after reserving the whole size up front. The million-copy junk
// case below comes to about 17 MB (17 bytes times 1,000,000).
QByteArray repeated(const QByteArray& line, int times)
{
    QByteArray text;
    text.reserve(line.size() * times);
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

} // namespace

TEST(HostileSubscription, IsImportedWithinReasonOrRefused)
{
    QTemporaryDir dir;
    // KeyResolver needs the store for the device id, so a store in a temporary folder is installed
    // here and removed at the end.
    KvStore::setInstance(KvStore::open(dir.filePath(u"norv_store.json"_s), {}));
    const struct {
        const char* name;
        QByteArray body;
        int profiles; // -1: the fetch is refused
    } cases[] = {
        {"a million lines of junk", repeated("not a key at all\n", 1'000'000), 0},
        {"one key after a million blank and junk lines", repeated("\n \t#\n", 1'000'000) + kKey, 1},
        {"JSON nested a million deep", QByteArray(1'000'000, '[') + QByteArray(1'000'000, ']'), 0},
        {"an object nested a million deep", repeated("{\"a\":", 1'000'000) + "1" + QByteArray(1'000'000, '}'), 0},
        {"invalid UTF-8 around a key", "\xff\xfe\xc3\n" + kKey + "\n\xed\xa0\x80\xc0\xaf", 1},
        {"a million keys' worth of one huge line", repeated("ss://", 2'000'000), 0},
        {"over the size limit", QByteArray(33 * 1024 * 1024, 'A'), -1},
    };
    // One server serves every case, and its handler is replaced per case. The handler captures c
    // by reference, which holds because each fetch finishes within its own loop pass.
    ScriptedHttpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied per case so the SECRET check below only sees this fetch's entries.
        vpnLogBuffer().clear();
        server.setHandler([&](const ScriptedHttpServer::Request&) {
            ScriptedHttpServer::Reply reply;
            reply.body = c.body;
            return reply;
        });
        // The path and query carry SECRET so the checks can see whether any error or log line
        // repeats the URL.
        const QString url = server.base() + u"/sub/SECRET-TOKEN?key=SECRET-KEY"_s;
        try {
            const ResolvedKey resolved = testsupport::runTask(KeyResolver().fetchSubscription(url), 60s);
            // The one good key must come through with its host and with the name from its
            // fragment.
            const QList<Profile> profiles = ProfileFactory::fromAllKeys(resolved.body, {});
            EXPECT_EQ(profiles.size(), c.profiles);
            if (!profiles.isEmpty()) {
                EXPECT_EQ(profiles[0].host, u"203.0.113.7"_s);
                EXPECT_EQ(profiles[0].name, u"Good"_s);
            }
        } catch (const Exception& error) {
            // Only the -1 case may throw: the 33 MiB body, which is over the default 32 MiB cap.
            EXPECT_EQ(c.profiles, -1) << error.message().toStdString();
            // A refusal message must not repeat the URL's secret path or query.
            EXPECT_FALSE(error.message().contains(u"SECRET"_s)) << error.message().toStdString();
        }
        // No log line written during the case may contain them either.
        for (const auto& entry : vpnLogBuffer().entries())
            EXPECT_FALSE(entry.message.contains(u"SECRET"_s)) << entry.message.toStdString();
    }
    // The global store is cleared so later tests do not reach into this test's temporary folder.
    KvStore::setInstance(nullptr);
}
