// "Shop Settings": the shop's details, bill, GST, online shop, security, and stock and label
// choices over one working copy, stored by the floating "Save".
import QtQuick
import QtQuick.Layouts
import Zelmar

AdminPage {
    id: root

    title: "Shop Settings"
    bottomRoom: 90

    SettingsState {
        id: settings
    }

    SectionHeading {
        visible: settings.showSummary
        text: "Shop summary"
    }
    ShopSummary {
        Layout.fillWidth: true
        visible: settings.showSummary
    }

    SectionHeading { text: "Shop details (printed on the bill)" }
    LogoPicker { settings: settings }
    SettingsField { settings: settings; key: "shopName"; label: "Shop name" }
    SettingsField { settings: settings; key: "legalName"; label: "Legal name (as on GST certificate)" }
    SettingsField { settings: settings; key: "address"; label: "Address"; lines: 2 }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SettingsField { settings: settings; key: "city"; label: "City" }
        SettingsField { settings: settings; key: "pincode"; label: "PIN code"; number: true }
    }
    SettingsField { settings: settings; key: "phone"; label: "Phone" }
    SettingsField { settings: settings; key: "gstin"; label: "GSTIN" }
    SettingsField { settings: settings; key: "state"; label: "State (e.g. Rajasthan - 08)" }
    SettingsField { settings: settings; key: "upiId"; label: "UPI ID"; hint: "e.g. zelmar@okbank: bills then show a QR code to pay by UPI"; error: settings.upiError }
    SettingsField { settings: settings; key: "upiName"; label: "Name on UPI" }

    SectionHeading { text: "Bill" }
    SettingsField { settings: settings; key: "invoicePrefix"; label: "Bill number prefix"; hint: "INV-" }
    SettingsField { settings: settings; key: "billFooter"; label: "Bill footer text" }
    ChoiceRow {
        label: "Bill size"
        choices: settings.billFormats
        current: settings.billFormatIndex
        onChosen: index => settings.billFormatIndex = index
    }

    SectionHeading { text: "GST" }
    SwitchRow {
        text: "Rates include GST (MRP)"
        subtitle: "When off, GST is added on top of the rate"
        on: settings.pricesIncludeGst
        onToggledTo: value => settings.pricesIncludeGst = value
    }
    CaptionText {
        Layout.fillWidth: true
        text: "Auto GST rule (clothing): low rate if the price of one piece is within the limit, high rate if above it."
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SettingsField { settings: settings; key: "gstLow"; label: "Low rate %"; number: true }
        SettingsField { settings: settings; key: "gstThreshold"; label: "Limit ₹"; number: true }
        SettingsField { settings: settings; key: "gstHigh"; label: "High rate %"; number: true }
    }
    SettingsField { settings: settings; key: "defaultHsn"; label: "Default HSN code" }

    SectionHeading { text: "Online shop" }
    SwitchRow {
        text: "Customers can order online"
        subtitle: settings.storeSubtitle
        on: settings.storeOn
        enabled: settings.storeSwitchEnabled
        onToggledTo: value => settings.storeOn = value
    }
    RowLayout {
        Layout.fillWidth: true
        visible: settings.showShopLink
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            TitleText {
                Layout.fillWidth: true
                text: settings.shopLink
                color: Theme.seedDark
            }
            CaptionText {
                Layout.fillWidth: true
                text: "Share this link with customers. Press Save after changing the switch."
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
        }
        IconButton {
            iconName: "copy"
            tip: "Copy link"
            onClicked: settings.copyLink()
        }
    }

    SectionHeading { text: "Security" }
    Field {
        Layout.fillWidth: true
        label: "Lock after idle minutes"
        hint: "With no key press or click for this long the app locks; 0 = never"
        number: true
        Component.onCompleted: text = settings.idleMinutes
        onTextChanged: settings.idleMinutes = text
    }
    LinkRow {
        text: "My recovery email"
        iconName: "mail"
        subtitle: settings.emailSubtitle
        warn: settings.emailMissing
        onClicked: settings.openEmail()
    }
    LinkRow {
        visible: settings.showOwnerPassword
        text: "Change owner password"
        iconName: "key"
        subtitle: settings.ownerPasswordSubtitle
        warn: settings.ownerPasswordWeak
        onClicked: ownerPassword.open()
    }

    SectionHeading { text: "Stock and labels" }
    SettingsField { settings: settings; key: "lowStock"; label: "Low stock alert (this many or fewer)"; number: true }
    ChoiceRow {
        label: "Label printer"
        choices: settings.labelFormats
        current: settings.labelFormatIndex
        onChosen: index => settings.labelFormatIndex = index
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SettingsField { settings: settings; key: "labelWidth"; label: "Label width (mm)"; number: true }
        SettingsField { settings: settings; key: "labelHeight"; label: "Label height (mm)"; number: true }
    }

    floating: PillButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        implicitHeight: 52
        text: "Save"
        onClicked: settings.save()
    }
    OwnerPasswordDialog {
        id: ownerPassword
        settings: settings
    }
}
