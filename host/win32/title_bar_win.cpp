// The title bar follows the user's light or dark app mode, also when it changes while running.
#ifdef _WIN32
#include <windows.h>

#include <dwmapi.h>

#include "win32_host.h"

namespace win32 {

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE: older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;
}  // namespace

void applyTitleBarTheme(void* window) {
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LONG read = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (read != ERROR_SUCCESS) return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(static_cast<HWND>(window), kUseImmersiveDarkMode, &dark, sizeof(dark));
}

bool isThemeChange(const void* message) {
    const MSG* msg = static_cast<const MSG*>(message);
    return msg && msg->message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

}  // namespace win32
#endif
