#include "corelink_plugin.h"

void CorelinkPlugin::registerWith(toolkit::PluginRegistrar* registrar)
{
    // Lives as long as the process, like the channels it serves.
    static std::unique_ptr<CorelinkPlugin> plugin;
    plugin = std::make_unique<CorelinkPlugin>(registrar->messenger());
}

CorelinkPlugin::CorelinkPlugin(toolkit::BinaryMessenger* messenger)
    : m_methods(QStringLiteral("corelink"), messenger), m_status(QStringLiteral("corelink/status"), messenger)
{
}
