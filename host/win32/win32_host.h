// The Windows side of the host: single copy, console, COM and the title-bar theme. Free of Qt
// so that it compiles on its own against the Windows headers; handles pass as void*.
#pragma once

namespace win32 {

// Creates the named mutex. False when another copy owns it: that copy's window, when found, is
// restored and brought to the front.
bool claimSingleInstance();

// Started from a console, the program writes to it; under a debugger without one, it opens one.
void attachConsole();

// COM in the apartment-threaded model for the life of the object.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_started;
};

// Dark or light title bar after the user's "AppsUseLightTheme" choice; unchanged when unreadable.
void applyTitleBarTheme(void* window);

// Whether a native message (an MSG*) says that the colours of the desktop changed.
bool isThemeChange(const void* message);

}  // namespace win32
