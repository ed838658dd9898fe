#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace norv {

// One outline icon: path strings on a 24 x 24 grid and the stroke width it is
// drawn with unless a caller asks for another.
class AppIconData {
    Q_GADGET
    QML_VALUE_TYPE(appIconData)
    QML_UNCREATABLE("Take icons from AppIcons")
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QStringList paths MEMBER paths CONSTANT)
    Q_PROPERTY(qreal strokeWidth MEMBER strokeWidth CONSTANT)

public:
    QString name;
    QStringList paths;
    qreal strokeWidth = 2.0;

    bool isNull() const { return paths.isEmpty(); }
    bool operator==(const AppIconData& other) const = default;
};

} // namespace norv
