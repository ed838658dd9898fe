#pragma once

#include <memory>

#include "event_channel.h"
#include "method_channel.h"
#include "plugin_registry.h"

// The tunnel plug-in: answers the "corelink" method channel and feeds the
// "corelink/status" event channel.
class CorelinkPlugin {
public:
    static void registerWith(toolkit::PluginRegistrar* registrar);

    explicit CorelinkPlugin(toolkit::BinaryMessenger* messenger);

private:
    toolkit::MethodChannel m_methods;
    toolkit::EventChannel m_status;
};
