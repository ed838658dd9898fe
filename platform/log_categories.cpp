#include "log_categories.h"

// The app
Q_LOGGING_CATEGORY(lcHttp, "norv.http", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFonts, "norv.theme.fonts")
Q_LOGGING_CATEGORY(lcAppearance, "norv.theme")
Q_LOGGING_CATEGORY(lcSheets, "norv.theme.sheets")
Q_LOGGING_CATEGORY(lcServerSheets, "norv.servers.sheets")
Q_LOGGING_CATEGORY(lcLinks, "norv.toolkit.links")
Q_LOGGING_CATEGORY(lcWindow, "norv.window")
Q_LOGGING_CATEGORY(lcCapture, "norv.servers.capture")
Q_LOGGING_CATEGORY(lcNotify, "norv.shell.notify")

// The app's side of the tunnel
Q_LOGGING_CATEGORY(lcSession, "norv.corelink.session")
Q_LOGGING_CATEGORY(lcQuery, "norv.corelink.extension")
Q_LOGGING_CATEGORY(lcControl, "norv.corelink.control")

// The tunnel extension
Q_LOGGING_CATEGORY(lcExtension, "norv.tunnel")
Q_LOGGING_CATEGORY(lcConnection, "norv.tunnel.connection")
Q_LOGGING_CATEGORY(lcResolved, "norv.tunnel.resolved")
Q_LOGGING_CATEGORY(lcNetwork, "norv.tunnel.network")
