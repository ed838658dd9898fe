// Which core a privileged extension may run, and what connecting needs.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "control_protocol.h"
#include "core_readiness.h"
#include "extension_activation.h"
#include "test_support.h"
#include "trusted_path.h"
#include "tunnel_test_environment.h"

using namespace norv::tunnel;
using testsupport::TunnelTestEnvironment;

namespace {

// Writes a shell script made of a `#!/bin/sh` line followed by `body`, then sets it to owner read,
// write and execute only. The ASSERT_TRUE returns from this helper alone if the open fails, and
// the test goes on.
void writeScript(const QString& path, const QByteArray& body)
{
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body);
    script.close();
    // The permissions are set after closing, so the finished script can run as a program. Only the
    // owner may change or run it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A core that prints this version, with or without its geo files beside it.
QString stubCore(const QTemporaryDir& directory, const char* version, bool geoFiles)
{
    // The stub is named `xray` inside its own temporary directory, so that any geo files made
    // below land beside it.
    const QString path = directory.filePath(QStringLiteral("xray"));
    // The stub prints one line in the form coreVersion reads: a leading word, then the version as
    // the second word, then free text. The version is the only part the cases vary.
    writeScript(path, QByteArray("echo 'Xray ") + version
                          + " (Xray, Penetrates Everything.) 0000000 (go1.24 linux/amd64)'\n");
    // Each geo file is created empty by opening it for writing. The temporary QFile closes it at
    // the end of the statement. The readiness check below passes with these empty files, so they
    // only need to exist.
    if (geoFiles)
        for (const char* name : {"geoip.dat", "geosite.dat"})
            QFile(directory.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
    return path;
}

} // namespace

// untrustedReason is given a lookup that reads from the case's map instead of the disk. This lets
// each case describe the owner and mode of "/", "/usr" and "/usr/xray" exactly. A reason of
// nullopt means the path is accepted. Every other case expects the exact message for the first
// failing path.
TEST(TrustedPath, OnlyAChainThatNobodyButRootCanChangeIsTrusted)
{
    // Each entry holds an owner uid and a full st_mode value. The file-type bits are part of the
    // mode, so links, folders and plain files can be told apart.
    struct Entry {
        uid_t owner;
        mode_t mode;
    };
    // Worked outcomes: 0775 on /usr fails on the group-write bit. 01777 still fails, because the
    // sticky bit does not excuse others' write bit. A root-owned link with mode 0777 passes, so
    // link modes are ignored, but a link owned by uid 1000 still fails on its owner.
    const struct {
        const char* name;
        std::map<std::string, Entry> tree;
        std::optional<QString> reason;
    } cases[] = {
        {"root's alone",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {0, S_IFDIR | 0755}}, {"/usr/xray", {0, S_IFREG | 0755}}},
         std::nullopt},
        {"read-only for everyone",
         {{"/", {0, S_IFDIR | 0555}}, {"/usr", {0, S_IFDIR | 0555}}, {"/usr/xray", {0, S_IFREG | 0555}}},
         std::nullopt},
        {"the file is a user's",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {0, S_IFDIR | 0755}}, {"/usr/xray", {1000, S_IFREG | 0755}}},
         QStringLiteral("/usr/xray is owned by uid 1000, not by root")},
        {"a folder above is a user's",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {1000, S_IFDIR | 0755}}, {"/usr/xray", {0, S_IFREG | 0755}}},
         QStringLiteral("/usr is owned by uid 1000, not by root")},
        {"a group-writable folder above",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {0, S_IFDIR | 0775}}, {"/usr/xray", {0, S_IFREG | 0755}}},
         QStringLiteral("/usr is writable by its group")},
        {"a world-writable file",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {0, S_IFDIR | 0755}}, {"/usr/xray", {0, S_IFREG | 0757}}},
         QStringLiteral("/usr/xray is writable by others")},
        {"a sticky world-writable folder (/tmp)",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {0, S_IFDIR | 01777}}, {"/usr/xray", {0, S_IFREG | 0755}}},
         QStringLiteral("/usr is writable by others")},
        {"root's link (its mode means nothing)",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {0, S_IFDIR | 0755}}, {"/usr/xray", {0, S_IFLNK | 0777}}},
         std::nullopt},
        {"a user's link",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {0, S_IFDIR | 0755}}, {"/usr/xray", {1000, S_IFLNK | 0777}}},
         QStringLiteral("/usr/xray is owned by uid 1000, not by root")},
        {"missing",
         {{"/", {0, S_IFDIR | 0755}}, {"/usr", {0, S_IFDIR | 0755}}},
         QStringLiteral("/usr/xray does not exist")},
    };
    for (const auto& c : cases) {
        // Any path missing from the map makes the lookup return nullopt. untrustedReason reports
        // that as "does not exist", as in the last case.
        const auto lookup = [&](const QString& path) -> std::optional<PathOwnership> {
            const auto found = c.tree.find(path.toStdString());
            if (found == c.tree.end())
                return std::nullopt;
            return PathOwnership{found->second.owner, found->second.mode};
        };
        // The case name is streamed so that a failure says which row broke.
        EXPECT_EQ(untrustedReason(QStringLiteral("/usr/xray"), lookup), c.reason) << c.name;
    }
    // A bare name with no leading slash gets a reason even with the real lookUpOwnership, so
    // relative paths are refused.
    EXPECT_TRUE(untrustedReason(QStringLiteral("xray"), lookUpOwnership).has_value()) << "a relative path";
}

TEST(TrustedPath, OnTheRealFileSystem)
{
    QTemporaryDir directory;
    // The one-argument form inspects the real disk. The stub lives in a fresh temporary directory,
    // which the message expects to sit below the shared, world-writable /tmp.
    EXPECT_TRUE(untrustedReason(stubCore(directory, "26.6.27", false)).has_value()) << "below the shared /tmp";
    // /usr/bin/env is expected to be owned by root along its whole chain, with no group or other
    // write bits.
    EXPECT_EQ(untrustedReason(QStringLiteral("/usr/bin/env")), std::nullopt) << "a system program is root's alone";
}

TEST(CoreReadiness, SaysWhatConnectingLacks)
{
    // The environment's root() is a directory where nonexistent names like `no-tun` and `no-xray`
    // are built.
    TunnelTestEnvironment environment;
    QTemporaryDir oldCore, noGeo, recent;
    // The environment's fake core is the baseline that should need nothing more.
    const CoreCommand fake{TunnelTestEnvironment::fakeCoreExecutable()};
    // If the geo files are installed in either system folder, missingForConnecting finds them
    // there. In that case, the stub without geo files beside it counts as ready, and its expected
    // problem and text become null.
    const bool systemGeoFiles = QFile::exists(QStringLiteral("/usr/local/share/xray/geoip.dat"))
                                || QFile::exists(QStringLiteral("/usr/share/xray/geoip.dat"));
    const struct {
        const char* name;
        CoreCommand core;
        QString tunDevice;
        const char* problem;
        const char* says;
    } cases[] = {
        {"ready", fake, QStringLiteral("/dev/null"), nullptr, nullptr},
        {"no TUN device", fake, environment.root() + QStringLiteral("/no-tun"), problem::tunUnusable,
         "cannot be opened"},
        {"no core", CoreCommand{environment.root() + QStringLiteral("/no-xray")}, QStringLiteral("/dev/null"),
         problem::coreMissing, "Install Xray-core 26.6.27 or later"},
        {"a core too old", CoreCommand{stubCore(oldCore, "26.1.0", true)}, QStringLiteral("/dev/null"),
         problem::coreTooOld, "is version 26.1.0; Norv VPN needs Xray-core 26.6.27 or later"},
        {"no geo files", CoreCommand{stubCore(noGeo, "26.6.27", false)}, QStringLiteral("/dev/null"),
         systemGeoFiles ? nullptr : problem::geoFilesMissing, systemGeoFiles ? nullptr : "geoip.dat and geosite.dat"},
        {"a newer core", CoreCommand{stubCore(recent, "27.0.1", true)}, QStringLiteral("/dev/null"), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto missing = missingForConnecting(c.core, c.tunDevice);
        // ASSERT stops the loop on a mismatch before `missing` is dereferenced. The message is
        // printed when there is one, to explain an unexpected problem.
        ASSERT_EQ(missing.has_value(), c.problem != nullptr)
            << c.name << ": " << (missing ? missing->message.toStdString() : "");
        if (!missing)
            continue;
        // Here both `missing` and the expected problem are set. EXPECT_STREQ compares the code's
        // text, not the pointers.
        EXPECT_STREQ(missing->code, c.problem) << c.name;
        // `says` only has to appear somewhere in the message, not match it whole.
        EXPECT_TRUE(missing->message.contains(QLatin1String(c.says)))
            << c.name << ": " << missing->message.toStdString();
    }
}

TEST(CoreReadiness, ReadsTheVersionFromTheFirstLine)
{
    // Only the first line counts. The text after the newline is ignored, and the second word,
    // 26.6.27, becomes QVersionNumber(26, 6, 27).
    EXPECT_EQ(
        coreVersion(QStringLiteral("Xray 26.6.27 (Xray, Penetrates Everything.) abc (go1.24 linux/amd64)\nA unified…")),
        QVersionNumber(26, 6, 27));
    EXPECT_EQ(coreVersion(QStringLiteral("Xray 1.8.24 (Xray, Penetrates Everything.)")), QVersionNumber(1, 8, 24));
    // A line that starts with any other word gives no version, even when it has a well-formed
    // number.
    EXPECT_FALSE(coreVersion(QStringLiteral("V2Ray 5.1.0")).has_value());
    // A leading newline makes the first line empty, so no version is found even though the next
    // line would match.
    EXPECT_FALSE(coreVersion(QStringLiteral("\nXray 26.6.27")).has_value());
}

TEST(CoreReadiness, ActivationFailsWithTheExtensionsProblem)
{
    TunnelTestEnvironment environment;
    QTemporaryDir oldCore;
    // The NORV_TUNNEL_CORE variable points the extension at the 26.1.0 stub. It has geo files, so
    // too old a version is the only thing it lacks.
    environment.set("NORV_TUNNEL_CORE", stubCore(oldCore, "26.1.0", true).toUtf8());
    // runTask drives the activation task to its end. The locator searches the test binary
    // directory for the extension.
    const auto outcome = testsupport::runTask(
        corelink::ExtensionActivation(QString::fromLatin1(kDefaultIdentifier),
                                      corelink::ExtensionLocator({TunnelTestEnvironment::binaryDirectory()}))
            .activate());
    EXPECT_EQ(outcome.result, corelink::ExtensionActivation::Result::failed);
    EXPECT_EQ(outcome.problem, QByteArray(problem::coreTooOld));
    // The message must carry the version that was found, so the user can see why activation
    // failed.
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("26.1.0"))) << outcome.message.toStdString();
}
