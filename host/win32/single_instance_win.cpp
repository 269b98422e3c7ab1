// The named mutex decides which copy runs; the first copy never closes it, so it is released
// only when that process ends.
#ifdef _WIN32
#include <windows.h>

#include "win32_host.h"

namespace win32 {

bool claimSingleInstance() {
    CreateMutexW(nullptr, TRUE, L"ZELMAR_Billing_SingleInstance");
    if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
    if (HWND window = FindWindowW(nullptr, L"ZELMAR")) {
        ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    }
    return false;
}

}  // namespace win32
#endif
