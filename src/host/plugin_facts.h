// The few facts about the plug-in as a whole that every subsystem may read:
// the library's instance handle, for its resources, and whether shutdown has
// begun. Everything else has an owner of its own.
#pragma once

// The instance handle the library was loaded with (Windows: from DllMain;
// null where the plug-in is linked into its host).
void setPluginInstance(void* instance);
void* pluginInstance();

// Load clears the flag; pre-shutdown sets it first of all. From then on an
// examination still running makes no further call into the host (it only
// gives back what it holds), and nothing is raised. Any thread.
void markPluginLoaded();
void markShutdownBegun();
bool shutdownHasBegun();
