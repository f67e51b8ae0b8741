// Recognises writes of watched settings and queues their examination.
#include "plugin/plugin_state.h"
#include "plugin/seams.h"

int HOSTAPI onSettingChanged(WParam contact, LParam write)
{
    // Before modules-loaded finishes nothing is tracked, and nothing is kept
    // for later either.
    if (!plugin.trackingStarted.load(std::memory_order_acquire) || !contact || !write) return 0;
    return 0;
}
