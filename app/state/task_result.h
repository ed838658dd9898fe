#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace norv {

// What every operation started from QML answers: whether it did what was
// asked, and the text to show (an import's message, or the failure's text).
class TaskResult {
    Q_GADGET
    QML_VALUE_TYPE(taskResult)
    QML_UNCREATABLE("Operations started from QML answer it")
    Q_PROPERTY(bool ok MEMBER ok CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)

public:
    bool ok = false;
    QString message;

    friend bool operator==(const TaskResult&, const TaskResult&) = default;
};

} // namespace norv
