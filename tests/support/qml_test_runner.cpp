#include <QtQuickTest>

QUICK_TEST_MAIN(norv_qml)
