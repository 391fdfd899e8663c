/*
 * Passes one registry through the four registration calls of ErpPlatform, so that a caller needs
 * just one function.
 */
#include "generated_plugin_registrant.h"

#include "app/platform/erp_platform.h"

void registerGeneratedPlugins(ErpPlatformRegistry &registry)
{
    ErpPlatform::registerNetworkConnectivity(registry);
    ErpPlatform::registerPreferenceStorage(registry);
    ErpPlatform::registerEmbeddedSql(registry);
    ErpPlatform::registerUrlLauncher(registry);
}
