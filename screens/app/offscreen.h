// Rendering the screens without a display, as tests and the screenshot tool do.
#pragma once

namespace Offscreen {

// Call before the application object exists: the offscreen platform, the software renderer (it
// needs no GPU), the program's Material style, and test folders instead of the user's own.
void prepare();

}  // namespace Offscreen
