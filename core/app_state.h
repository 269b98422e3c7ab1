// Process-wide flags of the application frame that code outside any screen reads.
#pragma once

namespace AppState {

// True while a lock screen exists; the auto-lock opens no second one meanwhile.
bool lockShowing();
void setLockShowing(bool showing);

}  // namespace AppState
