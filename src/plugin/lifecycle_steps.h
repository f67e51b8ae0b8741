// The start-up and shutdown steps that other subsystems carry out, in the
// order the lifecycle calls them; each is defined in the file of its subsystem.
#pragma once

#include "plugin/host_api.h"

// Contact menu (src/plugin/contact_menu.cpp).
void addContactMenuRoot();
void addTypeMenuItems(int typeIndex, void* icon);
int HOSTAPI onPreBuildContactMenu(WParam contact, LParam);

// History events (src/outputs/history.cpp).
void registerHistoryEvent(int typeIndex);
void* fetchHistoryEventIcon(int typeIndex);  // released through "Skin2/Icons/ReleaseIcon"

// Sounds and speech (src/outputs/sounds_speech.cpp).
void registerTypeSounds(int typeIndex);
void registerSpeechType(int typeIndex);

// Resident stored copies (src/tracking/resident_keys.cpp).
void markFixedModuleResidentCopy(int typeIndex);
void markProtocolResidentCopies(const char* protocol);

// Change detection and suppression (src/tracking/).
int HOSTAPI onSettingChanged(WParam contact, LParam write);  // change_detection.cpp
int HOSTAPI onContactAdded(WParam contact, LParam);
int HOSTAPI onProtocolAck(WParam, LParam ack);

// Options (src/options/type_options.cpp).
void InitOptions();
void DeInitOptions();

// Popup relay window (src/popups/popup_relay.cpp).
void CreatePopupRelay();
void DestroyPopupRelay();

// The delayed call queue (src/tracking/pending_queue.cpp). plugin.pendingQueue
// stays null when the queue could not start; tracking then stays off.
void createPendingQueue();
void destroyPendingQueue();
