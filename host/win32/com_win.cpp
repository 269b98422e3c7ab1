// COM for the platform dialogs and printing that the engine's plug-ins open.
#ifdef _WIN32
#include <objbase.h>

#include "win32_host.h"

namespace win32 {

ComApartment::ComApartment()
    : m_started(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    if (m_started) CoUninitialize();
}

}  // namespace win32
#endif
