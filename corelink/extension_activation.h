#pragma once

#include <chrono>

#include <QCoro/QCoroTask>
#include <QString>

#include "extension_locator.h"
#include "extension_privilege.h"

namespace corelink {

// Makes sure the tunnel extension for an identifier is installed, is the
// right one, and may create a TUN device.
class ExtensionActivation {
public:
    enum class Result { failed, activated, needsApproval };

    struct Outcome {
        Result result = Result::failed;
        // failed: what went wrong; needsApproval: how to grant the privilege.
        QString message;
        // The executable found, when one was.
        QString executable;
        // failed: the error code for the app, one of the extension's problem
        // codes (control_protocol.h) when it named what connecting lacks.
        QByteArray problem = "EXTENSION_FAILED";
    };

    explicit ExtensionActivation(QString identifier, ExtensionLocator locator = {}, ExtensionPrivilege privilege = {});

    const QString& identifier() const { return m_identifier; }

    // failed when the executable is missing, is not our extension of this
    // version serving the identifier, or says that connecting lacks something
    // (TUN device, core, its data); needsApproval when it lacks the
    // privilege; else activated.
    QCoro::Task<Outcome> activate() const;

private:
    QString m_identifier;
    ExtensionLocator m_locator;
    ExtensionPrivilege m_privilege;
};

} // namespace corelink
