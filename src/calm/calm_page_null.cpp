// No Win32, no dialogs: the calm page goes to the host without a procedure.
#include "calm/calm_page.h"

const PageDialogProc calmPageProcedure = nullptr;
