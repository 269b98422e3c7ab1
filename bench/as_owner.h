// The built-in owner as the logged-in user, as a login sets it, for the screens' benches.
#pragma once

#include "users/auth.h"

namespace bench {

inline void asOwner() {
    Record owner = Record::object();
    owner["id"] = -1;
    owner["username"] = "tamsel";
    owner["name"] = "Tamsel";
    owner["role"] = "super";
    Auth::setUser(owner);
}

}  // namespace bench
