/*
 * Tests KeyImport, which trims a pasted key, hands it to an injected import service and reports
 * the outcome. On success it calls the second service once, posts a notice and emits added. On a
 * refusal or a thrown failure it sets error() and emits failed. Only one import runs at a time,
 * blank text starts none, and a pending import still finishes after the KeyImport is destroyed.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTimer>

#include "../profiles/interface_language.h"
#include "features/servers/key_import.h"
#include "test_support.h"
#include "theme/notice_center.h"

using namespace Qt::StringLiterals;
using norv::ImportResult;
using norv::KeyImport;
using norv::TaskResult;

namespace {

// An import that answers as told, once `gate` fires when it is held.
struct ScriptedLibrary {
    // When this is empty, the import throws std::runtime_error carrying failure, which KeyImport
    // reports with "Error: " in front.
    std::optional<ImportResult> answer;
    QString failure;
    QTimer gate;
    bool held = false;
    QStringList imported;
    // Counts calls to the second service, which a successful import makes once.
    int probes = 0;

    // The callbacks capture this, so the ScriptedLibrary must outlive every task started with
    // them. The fixture's library outlives the destroyed KeyImport in
    // AnImportOutlivesWhoAskedForIt.
    KeyImport::Services services()
    {
        gate.setSingleShot(true);
        return {
            [this](QString text) -> QCoro::Task<ImportResult> {
                imported << text;
                if (held) {
                    // Held by a timer that runs until the test restarts it at zero.
                    if (!gate.isActive())
                        gate.start(std::chrono::hours(1));
                    // QCoro resumes here when the single-shot timer fires. A test releases the
                    // held import with gate.start(0), which restarts the timer to fire on the next
                    // event loop pass.
                    co_await &gate;
                }
                if (!answer)
                    throw std::runtime_error(failure.toStdString());
                co_return *answer;
            },
            [this] { ++probes; },
        };
    }
};

class KeyImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // NoticeCenter is a shared singleton, so it is attached and drained here. current() then
        // shows only the notice this test posts.
        notices().attachHost();
        clearNotices();
    }
    void TearDown() override { notices().detachHost(); }

    static void clearNotices()
    {
        while (!notices().current().isEmpty())
            notices().dismiss();
    }

    static norv::NoticeCenter& notices() { return *norv::NoticeCenter::instance(); }

    // Pins the English interface so errors and notices compare against English texts.
    testsupport::InterfaceLanguage language{norv::AppLanguage::en};
    ScriptedLibrary library;
};

TEST_F(KeyImportTest, OutcomesOfAnImport)
{
    struct Case {
        const char* name;
        std::optional<ImportResult> answer;
        QString failure;
        TaskResult result;
        QString error;
        QString notice;
        int probes;
    };
    // An accepted answer is both the result and the notice, with one probe. A refusal's reason
    // goes to error with no notice. A thrown failure becomes "Error: " followed by its text, with
    // no probe.
    const Case cases[] = {
        {"added: probes and tells",
         ImportResult{true, u"Server added: Home"_s},
         {},
         {true, u"Server added: Home"_s},
         {},
         u"Server added: Home"_s,
         1},
        {"refused: the reason stays as the error",
         ImportResult{false, u"Unsupported key format"_s},
         {},
         {false, u"Unsupported key format"_s},
         u"Unsupported key format"_s,
         {},
         0},
        {"the import fails: its text, as a failure",
         std::nullopt,
         u"store is read-only"_s,
         {false, u"Error: store is read-only"_s},
         u"Error: store is read-only"_s,
         {},
         0},
    };
    for (const Case& c : cases) {
        clearNotices();
        ScriptedLibrary scripted;
        scripted.answer = c.answer;
        scripted.failure = c.failure;
        KeyImport keys(scripted.services());
        QSignalSpy added(&keys, &KeyImport::added);
        QSignalSpy failed(&keys, &KeyImport::failed);

        // The spaces and newlines around the key are trimmed before it reaches the import, as the
        // imported list shows.
        EXPECT_EQ(testsupport::runTask(keys.add(u"  vless://id@host:443#Home \n"_s)), c.result) << c.name;
        EXPECT_EQ(scripted.imported, QStringList{u"vless://id@host:443#Home"_s}) << c.name;
        EXPECT_EQ(keys.error(), c.error) << c.name;
        EXPECT_EQ(notices().current(), c.notice) << c.name;
        EXPECT_EQ(scripted.probes, c.probes) << c.name;
        EXPECT_EQ(added.size(), c.result.ok ? 1 : 0) << c.name;
        EXPECT_EQ(failed.size(), c.result.ok ? 0 : 1) << c.name;
        EXPECT_FALSE(keys.busy()) << c.name;
    }
}

TEST_F(KeyImportTest, OneImportAtATimeAndNoneForBlankText)
{
    library.held = true;
    library.answer = ImportResult{false, u"Unsupported key format"_s};
    KeyImport keys(library.services());
    // Blank text gives a default TaskResult without calling the import.
    EXPECT_EQ(testsupport::runTask(keys.add(u" \n "_s)), TaskResult{});
    EXPECT_TRUE(library.imported.isEmpty());

    auto first = keys.add(u"hello world"_s);
    EXPECT_TRUE(keys.busy());
    // While the first import is held, busy() is true, and a second add returns a default result at
    // once without importing.
    EXPECT_EQ(testsupport::runTask(keys.add(u"vless://other"_s)), TaskResult{});
    EXPECT_EQ(library.imported, QStringList{u"hello world"_s});
    library.gate.start(0);
    EXPECT_FALSE(testsupport::runTask(std::move(first)).ok);
    EXPECT_EQ(keys.error(), u"Unsupported key format"_s);

    // The next attempt starts with a clean error line.
    library.answer = ImportResult{true, u"Added"_s};
    auto second = keys.add(u"vless://id@host:443"_s);
    // add clears error() as soon as it starts, before the import answers.
    EXPECT_TRUE(keys.error().isEmpty());
    library.gate.start(0);
    EXPECT_TRUE(testsupport::runTask(std::move(second)).ok);
}

TEST_F(KeyImportTest, AnImportOutlivesWhoAskedForIt)
{
    library.held = true;
    library.answer = ImportResult{true, u"Server added: Home"_s};
    auto keys = std::make_unique<KeyImport>(library.services());
    auto pending = keys->add(u"vless://id@host:443#Home"_s);
    // The task still completes, probes and posts the notice after the KeyImport is gone, so its
    // continuation must not touch the destroyed object.
    keys.reset();
    library.gate.start(0);
    EXPECT_TRUE(testsupport::runTask(std::move(pending)).ok);
    EXPECT_EQ(library.probes, 1);
    EXPECT_EQ(notices().current(), u"Server added: Home"_s);
}

TEST_F(KeyImportTest, FromTheClipboard)
{
    library.answer = ImportResult{true, u"Added"_s};
    KeyImport keys(library.services());
    QGuiApplication::clipboard()->setText(u"  \n "_s);
    // Blank clipboard text returns false and sets the message. Readable text returns true once an
    // import has started, and that import runs on its own, hence the waitUntil.
    EXPECT_FALSE(keys.submitClipboard());
    EXPECT_EQ(keys.error(), u"Clipboard is empty – paste or type a key in the field"_s);
    EXPECT_TRUE(library.imported.isEmpty());

    QGuiApplication::clipboard()->setText(u"\n vless://id@host:443#Home \n"_s);
    EXPECT_TRUE(keys.submitClipboard());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !keys.busy(); }));
    EXPECT_EQ(library.imported, QStringList{u"vless://id@host:443#Home"_s});
    EXPECT_TRUE(keys.error().isEmpty());
}

TEST_F(KeyImportTest, WithoutAnApplicationStateTheImportFails)
{
    // A KeyImport built without services fails every add with this error text.
    KeyImport keys;
    const TaskResult result = testsupport::runTask(keys.add(u"vless://id@host:443"_s));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(keys.error(), u"Error: the application state is gone"_s);
}

} // namespace
