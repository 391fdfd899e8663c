#pragma once

class ErpPlatformRegistry;

// Registers the four platform services once each, in order: network connectivity, preference storage,
// embedded SQL database, URL launching.
void registerGeneratedPlugins(ErpPlatformRegistry &registry);
