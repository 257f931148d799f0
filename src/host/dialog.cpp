// The information dialog: created hidden from template 107, owned by the host's
// window; the host shows it, and the dialog hides itself on OK or close. The
// procedure touches no module state and takes no lock.
#include "host/exports.h"
#include "host/version.h"

namespace brindlow {
HMODULE moduleHandle();
}

extern "C" HWND __cdecl createInfoDialog(HWND owner) {
    return CreateDialogParamA(brindlow::moduleHandle(), MAKEINTRESOURCEA(BRINDLOW_INFO_DIALOG),
                              owner, infoDialogProc, 0);
}

extern "C" INT_PTR CALLBACK infoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_CLOSE:
        ShowWindow(dialog, SW_HIDE);
        return 1;
    case WM_COMMAND:
        // Only a click hides it: the button's BS_NOTIFY style also reports focus
        // changes, and the focus arrives at the button the moment the dialog is shown.
        if (LOWORD(wParam) == BRINDLOW_INFO_OK_BUTTON && HIWORD(wParam) == BN_CLICKED) {
            ShowWindow(dialog, SW_HIDE);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
