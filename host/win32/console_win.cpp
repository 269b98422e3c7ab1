// A GUI program has no console of its own: borrow the parent's, or open one for a debugger.
#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <iostream>

#include <io.h>

#include "win32_host.h"

namespace win32 {

namespace {
// Points a standard stream at the new console; when that fails, at standard output's handle.
void reopen(FILE* stream, int descriptor) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) _dup2(_fileno(stdout), descriptor);
}
}  // namespace

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!IsDebuggerPresent() || !AllocConsole()) return;
    reopen(stdout, 1);
    reopen(stderr, 2);
    std::ios::sync_with_stdio();
}

}  // namespace win32
#endif
