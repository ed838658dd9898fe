#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QString>

#include "extension_locator.h"

namespace corelink {

// What the extension printed when run with one option, or why it did not answer.
struct ExtensionAnswer {
    std::optional<QString> output;
    QString failure;
};

// Runs the extension at `path` with `option` and waits (bounded) for what it prints.
QCoro::Task<ExtensionAnswer> askExtension(QString path, QString option);

// The kill switch's block outlives a killed extension. Reading or removing
// the firewall needs the extension's privilege, so both go through it.
// Whether the block is in place; false when no extension can tell.
QCoro::Task<bool> blockInPlace(ExtensionLocator locator);
// Removes the block; does nothing when no extension is installed.
QCoro::Task<void> removeBlock(ExtensionLocator locator);

} // namespace corelink
