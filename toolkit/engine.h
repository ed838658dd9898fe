#pragma once

#include <QQmlApplicationEngine>

#include "app_links.h"
#include "binary_messenger.h"
#include "plugin_registry.h"

namespace toolkit {

// What the host creates before the application runs: the QML engine, the
// messenger pair, the plug-in registry and the source of incoming links.
class Engine {
public:
    explicit Engine(AppLinks* links = nullptr) : m_links(links) {}

    // None when the process serves no links (tests, tools).
    AppLinks* links() const { return m_links; }
    QQmlApplicationEngine& qml() { return m_qml; }
    PluginRegistry& registry() { return m_registry; }
    // The end the application talks on.
    BinaryMessenger& messenger() { return BinaryMessenger::appSide(); }

private:
    QQmlApplicationEngine m_qml;
    PluginRegistry m_registry;
    AppLinks* m_links;
};

} // namespace toolkit
