#pragma once

#include <QString>

namespace norv {

// Puts Qt's own texts (standard controls, context menus, dialogs) and the
// default QLocale in `locale` ("en" or "ru"), next to our own catalogue.
void installToolkitTranslations(const QString& locale);

} // namespace norv
