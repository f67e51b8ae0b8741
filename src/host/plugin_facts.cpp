// The plug-in-wide facts: the instance handle and the shutdown flag.
#include "host/plugin_facts.h"

#include <atomic>

namespace {

// Written once, before the host calls anything else of the library.
void* instance = nullptr;
std::atomic<bool> shutdownBegun{false};

}  // namespace

void setPluginInstance(void* loadedAs) { instance = loadedAs; }

void* pluginInstance() { return instance; }

void markPluginLoaded() { shutdownBegun.store(false, std::memory_order_release); }

void markShutdownBegun() { shutdownBegun.store(true, std::memory_order_release); }

bool shutdownHasBegun() { return shutdownBegun.load(std::memory_order_acquire); }
