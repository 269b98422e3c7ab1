// The application frame's process-wide flags.
#include "app_state.h"

namespace AppState {

namespace {
bool& lockFlag() {
    static bool showing = false;
    return showing;
}
}  // namespace

bool lockShowing() {
    return lockFlag();
}

void setLockShowing(bool showing) {
    lockFlag() = showing;
}

}  // namespace AppState
