#include <QTemporaryDir>
#include <QtQuickTest>

#include "storage/kv_store.h"

// Components read the interface language, and choosing one writes the
// settings store: each test file gets a private one.
class QmlTestSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        norv::KvStore::setInstance(norv::KvStore::open(m_dir.filePath(QStringLiteral("store.json")), {}));
    }

private:
    QTemporaryDir m_dir;
};

QUICK_TEST_MAIN_WITH_SETUP(norv_qml, QmlTestSetup)

#include "qml_test_runner.moc"
