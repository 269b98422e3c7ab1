// The settings every offscreen rendering of the screens shares.
#include "app/offscreen.h"

#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>

namespace Offscreen {

void prepare() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace Offscreen
