#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace norv {

// What a country chip shows for a code.
class CountryFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Content { Globe, Flag, Code };
    Q_ENUM(Content)

    static CountryFlags* create(QQmlEngine*, QJSEngine*);

    // Exactly two capitals A-Z: a flag; nothing: the globe; anything else: the code as text.
    Q_INVOKABLE static norv::CountryFlags::Content contentFor(const QString& code);
    // The flag emoji of a two-capital code (each letter shifted to its
    // regional indicator); empty for any other code.
    Q_INVOKABLE static QString flagFor(const QString& code);

private:
    using QObject::QObject;
};

} // namespace norv
