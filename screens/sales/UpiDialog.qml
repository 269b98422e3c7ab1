// "Pay by UPI": the bill's total and a large QR code that the customer scans from across the
// counter with any UPI app. Escape, Enter or "Close" closes it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Popup {
    id: root

    required property NewSaleState bill

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    modal: true
    focus: true
    padding: 22
    onOpened: closeButton.forceActiveFocus(Qt.TabFocusReason)

    background: Card {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        HeadingText {
            Layout.fillWidth: true
            text: "Pay by UPI"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.barTitleSize
        }
        MoneyText {
            Layout.fillWidth: true
            text: root.bill.totalText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.figureSize
        }
        Image {
            objectName: "upiQr"
            Layout.alignment: Qt.AlignHCenter
            // As large as the window allows, up to the picture's own size.
            readonly property real side: Math.min(root.availableWidth, (root.parent ? root.parent.height : 600) - 250, sourceSize.width)
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            source: root.bill.upiQr
            fillMode: Image.PreserveAspectFit
            smooth: false
        }
        TitleText {
            Layout.fillWidth: true
            text: "Scan to pay with any UPI app"
            horizontalAlignment: Text.AlignHCenter
        }
        CaptionText {
            Layout.fillWidth: true
            text: root.bill.upiPayee
            horizontalAlignment: Text.AlignHCenter
        }
        PillButton {
            id: closeButton
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: "Close"
            onClicked: root.close()
            Keys.onReturnPressed: root.close()
            Keys.onEnterPressed: root.close()
        }
    }
}
