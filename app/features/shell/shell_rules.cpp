/*
 * Serves one shared ShellRules to QML, kept in C++ ownership so the engine does not delete it.
 */
#include "shell_rules.h"

#include <QQmlEngine>

#include "dispatcher.h"
#include "features/account/account_web.h"

namespace norv {

ShellRules* ShellRules::create(QQmlEngine*, QJSEngine*)
{
    static auto* const rules = new ShellRules();
    QQmlEngine::setObjectOwnership(rules, QQmlEngine::CppOwnership);
    return rules;
}

void ShellRules::openAccount(QObject* context)
{
    toolkit::detach(norv::openAccount(context));
}

} // namespace norv
