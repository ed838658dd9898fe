// Saved tunnel configurations: the file, its permissions, damaged content,
// and the same configurations seen from a second process.
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "test_support.h"
#include "tunnel_error.h"
#include "tunnel_manager.h"
#include "tunnel_session.h"
#include "tunnel_test_environment.h"

using namespace corelink;
using testsupport::TunnelTestEnvironment;
using Json = nlohmann::ordered_json;

namespace {

// Opening with WriteOnly truncates the file, so the content replaces whatever was there. The
// ASSERT_TRUE only returns from this helper on failure, and the calling test carries on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing or unreadable file gives an empty array, so a comparison with expected content fails
// instead of throwing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the command-line tool and waits up to 15 seconds. On a timeout or a nonzero exit it returns
// "failed: " plus stderr, which callers detect with startsWith. Otherwise it returns stdout with
// surrounding whitespace trimmed.
QString runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(TunnelTestEnvironment::toolExecutable(), arguments);
    if (!tool.waitForFinished(15000) || tool.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(tool.readAllStandardError());
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Member order matters: the environment is built first, so its preferencesFile() path is ready
// when preferences is constructed from it.
class TunnelPreferencesTest : public ::testing::Test {
protected:
    TunnelTestEnvironment environment;
    TunnelPreferences preferences{environment.preferencesFile()};

    // Only the id varies between records, so any two records with different ids differ only in
    // that field. The provider configuration holds a configJson string.
    TunnelRecord record(const QString& id) const
    {
        return TunnelRecord{id, QStringLiteral("Norv VPN"), true,
                            TunnelProtocol{QStringLiteral("com.norvvpn.app.preview.tunnel"), QStringLiteral("Norv VPN"),
                                           Json{{"configJson", "{\"log\":{}}"}}}};
    }
};

} // namespace

TEST_F(TunnelPreferencesTest, NoFileMeansNoConfigurations)
{
    EXPECT_TRUE(preferences.load().empty());
}

TEST_F(TunnelPreferencesTest, StoreReplacesByIdAndKeepsOrder)
{
    TunnelRecord first = record(QStringLiteral("a"));
    TunnelRecord second = record(QStringLiteral("b"));
    // Dropping the provider configuration on the second record lets the round trip cover a
    // protocol without one.
    second.protocol->providerConfiguration.reset();
    preferences.store(first);
    preferences.store(second);
    first.localizedDescription = QStringLiteral("Renamed");
    first.enabled = false;
    // Storing id "a" again replaces the first entry in place instead of appending, so load still
    // yields a then b with a's new description and enabled flag.
    preferences.store(first);

    EXPECT_EQ(preferences.load(), (std::vector<TunnelRecord>{first, second}));
    // The saved file must be owner-only (0600), and so must its directory (0700).
    EXPECT_EQ(testsupport::fileMode(environment.preferencesFile()), 0600);
    EXPECT_EQ(testsupport::fileMode(QFileInfo(environment.preferencesFile()).absolutePath()), 0700);

    preferences.remove(QStringLiteral("a"));
    EXPECT_EQ(preferences.load(), std::vector<TunnelRecord>{second});
    // Removing an id that is no longer stored is an error, not a no-op.
    EXPECT_THROW(preferences.remove(QStringLiteral("a")), TunnelError);
}

TEST_F(TunnelPreferencesTest, DamagedContentIsReportedOnceAndSetAside)
{
    // Each case breaks a different level of the format: the JSON syntax, the top-level type, the
    // version, the tunnels list, a member type, and a nested provider configuration.
    const std::pair<const char*, QByteArray> cases[] = {
        {"not JSON", "{\"version\": 1, \"tunnels\": ["},
        {"not an object", "[]"},
        {"no version", "{\"tunnels\": []}"},
        {"tunnels not a list", "{\"version\": 1, \"tunnels\": {}}"},
        {"wrong member type", "{\"version\": 1, \"tunnels\": [{\"id\": \"a\", \"localizedDescription\": 5, "
                              "\"enabled\": true, \"protocol\": null}]}"},
        {"provider configuration not an object",
         "{\"version\": 1, \"tunnels\": [{\"id\": \"a\", \"localizedDescription\": \"x\", \"enabled\": true, "
         "\"protocol\": {\"providerBundleIdentifier\": \"p\", \"serverAddress\": \"s\", "
         "\"providerConfiguration\": \"text\"}}]}"},
    };
    const QString file = environment.preferencesFile();
    for (const auto& [name, content] : cases) {
        // A valid store before each case ensures a file exists again, because the previous case's
        // damaged file was set aside.
        preferences.store(record(QStringLiteral("keep")));
        writeFile(file, content);
        try {
            // The first load must throw a "damaged" error and move the bad content to the
            // ".broken" file. The second load then finds no file and returns nothing.
            preferences.load();
            ADD_FAILURE() << name << ": loaded";
        } catch (const TunnelError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("damaged"))) << name << ": " << error.what();
        }
        EXPECT_EQ(readFile(file + QStringLiteral(".broken")), content) << name;
        EXPECT_TRUE(preferences.load().empty()) << name;
    }
}

TEST_F(TunnelPreferencesTest, ANewerFormatIsLeftAloneAndNotOverwritten)
{
    preferences.store(record(QStringLiteral("a")));
    // A higher version is treated differently from damage: load and store both refuse, the file
    // keeps its bytes, and nothing is moved to ".broken".
    const QByteArray newer = "{\"version\": 2, \"tunnels\": [], \"more\": true}";
    writeFile(environment.preferencesFile(), newer);
    EXPECT_THROW(preferences.load(), TunnelError);
    EXPECT_THROW(preferences.store(record(QStringLiteral("b"))), TunnelError);
    EXPECT_EQ(readFile(environment.preferencesFile()), newer);
    EXPECT_FALSE(QFile::exists(environment.preferencesFile() + QStringLiteral(".broken")));
}

TEST_F(TunnelPreferencesTest, ManagersSaveLoadAndRemove)
{
    auto manager = TunnelManager::create(preferences);
    EXPECT_EQ(manager->connection()->status(), VpnStatus::invalid);
    // A manager without a protocol configuration reports invalid and cannot be saved.
    EXPECT_THROW(testsupport::runTask(manager->saveToPreferences()), TunnelError) << "no protocol yet";

    manager->setProtocolConfiguration(record({}).protocol);
    manager->setLocalizedDescription(QStringLiteral("Norv VPN"));
    manager->setEnabled(true);
    testsupport::runTask(manager->saveToPreferences());
    // Saving turns the connection's status from invalid to disconnected.
    EXPECT_EQ(manager->connection()->status(), VpnStatus::disconnected);

    // The same saved configuration comes back as the same object while held.
    auto loaded = testsupport::runTask(TunnelManager::loadAllFromPreferences(preferences));
    ASSERT_EQ(loaded.size(), 1u);
    // Equality of the shared pointers shows the loader hands back the live manager for an id it
    // already holds.
    EXPECT_EQ(loaded[0], manager);

    manager->setLocalizedDescription(QStringLiteral("unsaved change"));
    // Loading overwrites the in-memory description with the saved one, discarding the unsaved
    // edit.
    testsupport::runTask(manager->loadFromPreferences());
    EXPECT_EQ(manager->localizedDescription(), QStringLiteral("Norv VPN"));

    testsupport::runTask(manager->removeFromPreferences());
    // Removing the configuration puts the connection back to invalid.
    EXPECT_EQ(manager->connection()->status(), VpnStatus::invalid);
    EXPECT_TRUE(testsupport::runTask(TunnelManager::loadAllFromPreferences(preferences)).empty());
}

TEST_F(TunnelPreferencesTest, ConfigurationsCrossProcesses)
{
    const QString savedByTool = runTool({QStringLiteral("save"), QStringLiteral("From tool"), QStringLiteral("p.one")});
    ASSERT_FALSE(savedByTool.startsWith(QStringLiteral("failed"))) << savedByTool.toStdString();

    // Called without arguments, so the file the tool wrote must be the same one this process reads
    // by default.
    auto managers = testsupport::runTask(TunnelManager::loadAllFromPreferences());
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(QStringLiteral("\"%1\"").arg(managers[0]->configurationId()), savedByTool);
    EXPECT_EQ(managers[0]->localizedDescription(), QStringLiteral("From tool"));
    EXPECT_EQ(managers[0]->protocolConfiguration()->providerBundleIdentifier, QStringLiteral("p.one"));

    // This manager never calls setEnabled, which is why the listing below expects enabled false
    // for it.
    auto mine = TunnelManager::create();
    mine->setProtocolConfiguration(
        TunnelProtocol{QStringLiteral("p.two"), QStringLiteral("Norv VPN"), Json{{"configJson", "{}"}}});
    testsupport::runTask(mine->saveToPreferences());

    // Parsing with exceptions off yields a discarded value on bad output, so the is_array
    // assertion reports it instead of the parse throwing. Entries come back in save order, the
    // tool's first.
    const Json listed = Json::parse(runTool({QStringLiteral("list")}).toStdString(), nullptr, false);
    ASSERT_TRUE(listed.is_array()) << listed.dump();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["description"], "From tool");
    EXPECT_EQ(listed[1]["provider"], "p.two");
    EXPECT_EQ(listed[1]["enabled"], false);
    EXPECT_EQ(listed[1]["status"], static_cast<int>(VpnStatus::disconnected));
}
