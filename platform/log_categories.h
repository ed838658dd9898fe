#pragma once

#include <QLoggingCategory>

// Every logging category of the programs, in one place, so that a rule in
// QT_LOGGING_RULES can be written from one list.
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcFonts)
Q_DECLARE_LOGGING_CATEGORY(lcAppearance)
Q_DECLARE_LOGGING_CATEGORY(lcSheets)
Q_DECLARE_LOGGING_CATEGORY(lcServerSheets)
Q_DECLARE_LOGGING_CATEGORY(lcLinks)
Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcQuery)
Q_DECLARE_LOGGING_CATEGORY(lcControl)
Q_DECLARE_LOGGING_CATEGORY(lcExtension)
Q_DECLARE_LOGGING_CATEGORY(lcConnection)
Q_DECLARE_LOGGING_CATEGORY(lcResolved)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
