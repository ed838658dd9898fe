// The control protocol's framing, identifiers, private files and peer check.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "control_frame.h"
#include "peer_credentials.h"
#include "private_file.h"
#include "runtime_paths.h"
#include "tunnel_test_environment.h"

using namespace norv::tunnel;
using Json = nlohmann::ordered_json;

namespace {

// Builds a frame by hand: a 4-byte big-endian length and then the body, without encodeFrame. This
// lets bodies that are not valid messages reach the reader. For example, the 5-byte "{nope" gets
// the header 00 00 00 05.
QByteArray rawFrame(const QByteArray& body)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(body.size()), frame.data());
    return frame + body;
}

} // namespace

TEST(ControlFrame, MessagesSurviveAnyCutOfTheStream)
{
    const Json first = {{"id", 1}, {"method", "hello"}};
    // The Cyrillic text makes the body's byte count differ from its character count. This checks
    // that the length prefix counts UTF-8 bytes.
    const Json second = {{"event", "status"}, {"lastError", "сбой ядра"}};
    const QByteArray stream = encodeFrame(first) + encodeFrame(second);
    // Chunks of 1, 3 and 7 bytes cut both headers and bodies at many points. The last step sends
    // the whole stream at once. The reader must buffer partial input and return nothing until a
    // frame is complete.
    for (qsizetype step : {qsizetype(1), qsizetype(3), qsizetype(7), stream.size()}) {
        FrameReader reader;
        std::vector<Json> received;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            reader.append(stream.mid(at, step));
            // All complete frames are drained after each append, because one chunk can finish more
            // than one frame.
            while (auto message = reader.next())
                received.push_back(*message);
        }
        ASSERT_EQ(received.size(), 2u) << "step " << step;
        EXPECT_EQ(received[0], first);
        EXPECT_EQ(received[1], second);
    }
}

TEST(ControlFrame, RejectsWhatNoPeerOfOursSends)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"not JSON", rawFrame("{nope")},
        {"not an object", rawFrame("[1,2]")},
        {"oversized", QByteArray::fromHex("7fffffff")},
    };
    for (const auto& [name, bytes] : cases) {
        FrameReader reader;
        reader.append(bytes);
        EXPECT_THROW(reader.next(), FrameError) << name;
    }
}

TEST(RuntimePaths, IdentifiersCannotEscapeTheRuntimeDirectory)
{
    const std::pair<const char*, bool> cases[] = {
        {"com.norvvpn.app.preview.tunnel", true},
        {"a", true},
        {"my_app-2.tunnel", true},
        {"", false},
        {"../etc/passwd", false},
        {".hidden", false},
        {"a/b", false},
        {"has space", false},
    };
    for (const auto& [identifier, valid] : cases)
        EXPECT_EQ(isValidIdentifier(QString::fromUtf8(identifier)), valid) << identifier;
    // "a" passes and 201 characters fail, so the length limit lies below 201.
    EXPECT_FALSE(isValidIdentifier(QString(201, QLatin1Char('a'))));
}

TEST(PrivateFile, IsReplacedWhole_0600_InA0700Directory)
{
    QTemporaryDir root;
    const QString directory = root.filePath(QStringLiteral("a/b"));
    const QString file = directory + QStringLiteral("/secret.json");
    // The first write happens before a/b exists, so writePrivateFile must create the missing
    // folders. The directory is then widened to 0755 on purpose. The second write must narrow it
    // back to 0700, replace the content whole, and leave no `.tmp` file beside it.
    writePrivateFile(file, "first");
    QDir().mkpath(directory);
    ::chmod(QFile::encodeName(directory).constData(), 0755);
    writePrivateFile(file, "second");

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "second");
    EXPECT_EQ(testsupport::fileMode(file), 0600);
    EXPECT_EQ(testsupport::fileMode(directory), 0700);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".tmp")));
}

TEST(PrivateFile, FailsWhereNoDirectoryCanBe)
{
    QTemporaryDir root;
    const QString blocker = root.filePath(QStringLiteral("file"));
    // A plain file takes the place where a parent directory is needed. No directory can be made
    // there, so the write must throw FileError instead of failing silently.
    QFile(blocker).open(QIODevice::WriteOnly);
    EXPECT_THROW(writePrivateFile(blocker + QStringLiteral("/x.json"), "x"), FileError);
}

TEST(PeerCredentials, ReportTheUserAtTheOtherEnd)
{
    int pair[2];
    // Both ends of a socket pair belong to this process, so the peer uid must equal the effective
    // uid.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(peerUid(pair[0]), ::geteuid());
    EXPECT_TRUE(isSameUserPeer(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    // -1 is not a socket, so no uid can be read and the result is empty.
    EXPECT_FALSE(peerUid(-1).has_value());
}
