// Activation: finding norv-tunnel, checking who it is and whether it may
// create a TUN device.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "extension_activation.h"
#include "test_support.h"
#include "tunnel_test_environment.h"

using namespace corelink;
using testsupport::TunnelTestEnvironment;
using Result = ExtensionActivation::Result;

namespace {

const QString kIdentifier = QStringLiteral("com.norvvpn.app.preview.tunnel");

// Builds a privilege whose checks ignore their input: the effective uid is always `uid`, and the
// capability check answers `capability` whatever executable path it is given.
ExtensionPrivilege privilegeOf(uid_t uid, bool capability)
{
    ExtensionPrivilege privilege;
    privilege.effectiveUid = [uid] { return uid; };
    privilege.hasNetAdminCapability = [capability](const QString&) { return capability; };
    return privilege;
}

// Drives one activation to completion and returns its Outcome. When no privilege is passed, a
// default-constructed ExtensionPrivilege is used.
ExtensionActivation::Outcome activate(const QString& identifier, ExtensionLocator locator,
                                      ExtensionPrivilege privilege = {})
{
    return testsupport::runTask(ExtensionActivation(identifier, std::move(locator), std::move(privilege)).activate());
}

// A "security.capability" value: revision, then (permitted, inheritable) per 32-bit word.
QByteArray capabilityAttribute(quint32 revision, std::initializer_list<quint32> words)
{
    // Four bytes for the revision, written little-endian; each word then adds an 8-byte pair whose
    // second half stays zero. For example, two words give 4 + 2 * 8 = 20 bytes.
    QByteArray value(4, Qt::Uninitialized);
    qToLittleEndian(revision, value.data());
    for (quint32 word : words) {
        QByteArray pair(8, '\0');
        qToLittleEndian(word, pair.data());
        value += pair;
    }
    return value;
}

} // namespace

TEST(ExtensionActivation, FindsThePrivilegedExtensionBesideTheHost)
{
    TunnelTestEnvironment environment;
    // The locator searches only the test binary directory, where the environment places the real
    // extension.
    const auto outcome = activate(kIdentifier, ExtensionLocator({TunnelTestEnvironment::binaryDirectory()}));
    EXPECT_EQ(outcome.result, Result::activated) << outcome.message.toStdString();
    EXPECT_EQ(outcome.executable, TunnelTestEnvironment::extensionExecutable());
}

TEST(ExtensionActivation, DefaultSearchStartsBesideTheRunningExecutable)
{
    // Tests run from the build's bin directory, like the host.
    EXPECT_EQ(ExtensionLocator().find(), TunnelTestEnvironment::extensionExecutable());
    // Whatever the first directories are, the last default directory is the installed libexec
    // location.
    EXPECT_TRUE(ExtensionLocator::defaultDirectories().last().endsWith(QStringLiteral("/libexec/norv-vpn")));
}

TEST(ExtensionActivation, FailsWhenTheExtensionIsMissing)
{
    QTemporaryDir empty;
    // An empty directory holds no executable, so activation fails, and the message says the
    // extension is not installed.
    const auto outcome = activate(kIdentifier, ExtensionLocator({empty.path()}));
    EXPECT_EQ(outcome.result, Result::failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("not installed"))) << outcome.message.toStdString();
}

TEST(ExtensionActivation, FailsWhenTheExtensionServesAnotherIdentifier)
{
    TunnelTestEnvironment environment;
    const ExtensionLocator beside({TunnelTestEnvironment::binaryDirectory()});
    // The extension answers with its own identifier, so asking for another one fails, and the
    // message names the one it actually serves.
    auto outcome = activate(QStringLiteral("com.example.other.tunnel"), beside);
    EXPECT_EQ(outcome.result, Result::failed);
    EXPECT_TRUE(outcome.message.contains(kIdentifier)) << outcome.message.toStdString();

    // The extension's own identity can be set at install time.
    environment.set("NORV_TUNNEL_IDENTIFIER", "com.example.other.tunnel");
    // Once the extension serves the other identifier, that identifier activates and kIdentifier is
    // refused in turn.
    EXPECT_EQ(activate(QStringLiteral("com.example.other.tunnel"), beside).result, Result::activated);
    EXPECT_EQ(activate(kIdentifier, beside).result, Result::failed);
}

TEST(ExtensionActivation, FailsWhenTheExecutableIsNoExtension)
{
    QTemporaryDir directory;
    // A script with the expected file name is found by the locator but exits 1 without answering,
    // so activation cannot confirm the extension's identity.
    const QString impostor = directory.filePath(QStringLiteral("norv-tunnel"));
    QFile script(impostor);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 1\n");
    script.close();
    // Only the owner may execute it, which is enough for the test process that created it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(activate(kIdentifier, ExtensionLocator({directory.path()})).result, Result::failed);
}

TEST(ExtensionActivation, UnprivilegedUsersNeedTheCapability)
{
    TunnelTestEnvironment environment;
    const ExtensionLocator beside({TunnelTestEnvironment::binaryDirectory()});

    // A non-root uid without the capability is not refused outright. It gets needsApproval, with
    // the exact setcap command for the found path, in single quotes, in the message.
    const auto denied = activate(kIdentifier, beside, privilegeOf(1000, false));
    EXPECT_EQ(denied.result, Result::needsApproval);
    EXPECT_TRUE(denied.message.contains(QStringLiteral("setcap cap_net_admin+ep '%1'").arg(denied.executable)))
        << denied.message.toStdString();

    EXPECT_EQ(activate(kIdentifier, beside, privilegeOf(1000, true)).result, Result::activated);
    // Root passes even when the file has no capability.
    EXPECT_EQ(activate(kIdentifier, beside, privilegeOf(0, false)).result, Result::activated);
}

TEST(ExtensionPrivilege, ReadsNetAdminFromEveryCapabilityRevision)
{
    constexpr quint32 netAdmin = 1U << 12;
    const struct {
        const char* name;
        QByteArray attribute;
        bool permitted;
    } cases[] = {
        {"revision 2 with cap_net_admin", capabilityAttribute(0x02000001, {netAdmin, 0}), true},
        {"revision 2 with other capabilities", capabilityAttribute(0x02000001, {1U << 13, 0}), false},
        {"revision 3 (with root id)", capabilityAttribute(0x03000000, {netAdmin, 0}) + QByteArray(4, '\0'), true},
        {"revision 1", capabilityAttribute(0x01000000, {netAdmin}), true},
        {"truncated", capabilityAttribute(0x02000000, {netAdmin}), false},
        {"unknown revision", capabilityAttribute(0x07000000, {netAdmin, 0}), false},
        {"empty", QByteArray(), false},
    };
    // Every case reads bit 12, the same bit as netAdmin. Only revision 1 is valid with a single
    // word: revision 2 with one word (12 bytes) counts as truncated.
    for (const auto& c : cases)
        EXPECT_EQ(capabilityIsPermitted(c.attribute, 12), c.permitted) << c.name;
}

TEST(ExtensionPrivilege, SeesARealFileCapability)
{
    const QString setcap = QStandardPaths::findExecutable(QStringLiteral("setcap"),
                                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // Setting a file capability needs both the setcap tool and root, so the test is skipped
    // otherwise.
    if (setcap.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs setcap and root";
    QTemporaryDir directory;
    const QString copy = directory.filePath(QStringLiteral("norv-tunnel"));
    ASSERT_TRUE(QFile::copy(TunnelTestEnvironment::extensionExecutable(), copy));
    // The fresh copy carries no capability, which gives a negative baseline before setcap runs.
    EXPECT_FALSE(fileHasNetAdminCapability(copy));
    // Some file systems cannot store the capability attribute, so a setcap failure skips the test
    // instead of failing it.
    if (QProcess::execute(setcap, {QStringLiteral("cap_net_admin+ep"), copy}) != 0)
        GTEST_SKIP() << "this file system keeps no capabilities";
    EXPECT_TRUE(fileHasNetAdminCapability(copy));
    // A default-constructed privilege must reach the same answer from the real file.
    EXPECT_TRUE(ExtensionPrivilege().isGranted(copy));
}
