#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace norv {

// Whether focus is being moved by keyboard (focus rings shown) or the user
// last pointed or touched (rings hidden), watched across the application.
class FocusHighlight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keyboard READ keyboard NOTIFY keyboardChanged)

public:
    explicit FocusHighlight(QObject* parent = nullptr);
    static FocusHighlight* instance();
    static FocusHighlight* create(QQmlEngine*, QJSEngine*);

    bool keyboard() const { return m_keyboard; }

Q_SIGNALS:
    void keyboardChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setKeyboard(bool keyboard);

    bool m_keyboard = false;
};

} // namespace norv
