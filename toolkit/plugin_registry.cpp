/*
 * Creates a registrar on the first request for a key and records keys in first-request order.
 */
#include "plugin_registry.h"

namespace toolkit {

PluginRegistrar* PluginRegistry::registrarFor(const QString& key)
{
    auto& slot = m_registrars[key];
    if (!slot) {
        slot = std::make_unique<PluginRegistrar>(key, m_messenger);
        m_order << key;
    }
    return slot.get();
}

} // namespace toolkit
