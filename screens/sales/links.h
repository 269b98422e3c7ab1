// Opening a link with the system's handler (a chat link in WhatsApp, a folder in the file
// manager), behind a seam so that tests see what would have been opened.
#pragma once

#include <functional>

#include <QUrl>

namespace links {

// Opens the link; false when nothing on the system can. The desktop's URL handler unless a test
// put its own in place.
using Opener = std::function<bool(const QUrl& link)>;
void setOpener(Opener opener);
bool open(const QUrl& link);

}  // namespace links
