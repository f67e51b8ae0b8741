// The popup companion's windows, one file per build: real windows of the
// companion's own thread on Windows (popup_windows_win32.cpp), stand-ins
// that are plain calls in the native build (popup_windows_posix.cpp). The
// companion's bookkeeping (popup_companion.cpp) is the same in both.
#pragma once

#include "host/companion_api.h"
#include "platform/seams.h"

struct LivePopup {
    // First, so that in the native build the popup's handle is its stand-in's
    // address and the popup's own.
    StandInWindow standIn;
    int number;
    PopupWindowProc pluginProc;
    void* data;
    void* window;  // the HWND, or the stand-in's address
    bool open;
    bool closing;    // a close has begun: a second one does nothing
    bool forgotten;  // the host started afresh: the plug-in may be gone
};

// Makes the popup's window; null when it cannot. Its messages go to the
// plug-in's procedure, but for the companion's close message, which ends in
// closePopup.
void* createPopupWindow(LivePopup* popup);
// Sends `message` to the popup's window and waits until it is handled.
void sendToPopupWindow(LivePopup* popup, unsigned message);
// Hands `message` to the plug-in's procedure for the popup, on this thread.
void callPluginPopupProc(LivePopup* popup, unsigned message);
// The popup is closed: its window goes, on the thread that closed it.
void popupWindowClosed(LivePopup* popup);
// A fresh host forgets a popup still open: its window goes without a word
// to the plug-in.
void destroyForgottenPopupWindow(LivePopup* popup);

// The companion's side of a close (popup_companion.cpp): the plug-in frees
// the popup's data while the popup can still be asked for it, then the popup
// is gone. Only the first close of a popup goes ahead.
void closePopup(LivePopup* popup);
