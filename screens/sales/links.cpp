// The system's URL handler, or a test's.
#include "sales/links.h"

#include <QDesktopServices>

namespace links {

namespace {

bool systemOpen(const QUrl& link) {
    return QDesktopServices::openUrl(link);
}

Opener& opener() {
    static Opener current = systemOpen;
    return current;
}

}  // namespace

void setOpener(Opener next) {
    opener() = next ? std::move(next) : Opener(systemOpen);
}

bool open(const QUrl& link) {
    return opener()(link);
}

}  // namespace links
