// Links the Windows host parts into a program of their own, so that the cross-compiler check
// also proves the Windows libraries they need are named. Built only by that check, never run.
#include "win32_host.h"

int main() {
    if (!win32::claimSingleInstance()) return 0;
    win32::attachConsole();
    win32::ComApartment com;
    win32::applyTitleBarTheme(nullptr);
    return win32::isThemeChange(nullptr) ? 1 : 0;
}
