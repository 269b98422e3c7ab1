// The shop settings screen's state: a working copy of the settings that the switches, choices
// and logo buttons change at once and the text fields fill on save, the shop link, the
// security rows (recovery e-mail, owner password, idle lock) and the owner-password dialog.
#pragma once

#include <map>
#include <string>

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include "store/record.h"

class SettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showSummary READ showSummary CONSTANT)
    Q_PROPERTY(QString logoSource READ logoSource NOTIFY changed)
    Q_PROPERTY(bool showBuiltinLogoButton READ showBuiltinLogoButton NOTIFY changed)
    Q_PROPERTY(bool showRemoveLogoButton READ showRemoveLogoButton NOTIFY changed)
    Q_PROPERTY(QStringList billFormats READ billFormats CONSTANT)
    Q_PROPERTY(int billFormatIndex READ billFormatIndex WRITE setBillFormatIndex NOTIFY changed)
    Q_PROPERTY(bool pricesIncludeGst READ pricesIncludeGst WRITE setPricesIncludeGst NOTIFY changed)
    Q_PROPERTY(bool storeOn READ storeOn WRITE setStoreOn NOTIFY changed)
    Q_PROPERTY(bool storeSwitchEnabled READ storeSwitchEnabled NOTIFY changed)
    Q_PROPERTY(QString storeSubtitle READ storeSubtitle CONSTANT)
    Q_PROPERTY(bool showShopLink READ showShopLink CONSTANT)
    Q_PROPERTY(QString shopLink READ shopLink CONSTANT)
    Q_PROPERTY(QString idleMinutes READ idleMinutes WRITE setIdleMinutes NOTIFY changed)
    Q_PROPERTY(QString emailSubtitle READ emailSubtitle NOTIFY changed)
    Q_PROPERTY(bool emailMissing READ emailMissing NOTIFY changed)
    Q_PROPERTY(bool showOwnerPassword READ showOwnerPassword CONSTANT)
    Q_PROPERTY(QString ownerPasswordSubtitle READ ownerPasswordSubtitle NOTIFY changed)
    Q_PROPERTY(bool ownerPasswordWeak READ ownerPasswordWeak NOTIFY changed)
    Q_PROPERTY(QStringList labelFormats READ labelFormats CONSTANT)
    Q_PROPERTY(int labelFormatIndex READ labelFormatIndex WRITE setLabelFormatIndex NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY passwordErrorChanged)
    // Why "Save" refused the UPI ID; "" when it is empty or of the name@handle form.
    Q_PROPERTY(QString upiError READ upiError NOTIFY upiErrorChanged)

public:
    // The copy is taken from the current settings.
    explicit SettingsState(QObject* parent = nullptr);

    const Record& copy() const { return m_copy; }

    // The 17 text fields, and "upiId" and "upiName", by settings key: the copy's value as text (a
    // stored 2 is "2", 2.0 is "2.0", nothing is ""); save() reads them back.
    Q_INVOKABLE QString field(const QString& key) const;
    Q_INVOKABLE void setField(const QString& key, const QString& text);

    bool showSummary() const;

    // The logo the box shows, as an image address; "" for no logo.
    QString logoSource() const;
    // "ZELMAR logo" while the copy holds a logo of its own or none; "Remove logo" while one shows.
    bool showBuiltinLogoButton() const;
    bool showRemoveLogoButton() const;
    // "Choose new logo" and a tap on the box: the file picker, then setLogoFile.
    Q_INVOKABLE void chooseLogo();
    // Takes the file as the logo, unless it is over 400 KB (a toast says so) or unreadable.
    void setLogoFile(const QString& path);
    Q_INVOKABLE void useBuiltinLogo();
    Q_INVOKABLE void removeLogo();

    QStringList billFormats() const;
    int billFormatIndex() const;
    void setBillFormatIndex(int index);
    bool pricesIncludeGst() const;
    void setPricesIncludeGst(bool on);

    bool storeOn() const;
    void setStoreOn(bool on);
    // Changeable on a device that has joined sync, and always while on (so it can be turned off).
    bool storeSwitchEnabled() const;
    QString storeSubtitle() const;
    bool showShopLink() const;
    // The sync address without one "/api" or "/api/" at its end, + "/shop".
    QString shopLink() const;
    static QString shopLinkOf(const QString& syncUrl);
    Q_INVOKABLE void copyLink();

    // "Lock after idle minutes": the stored minutes as text; a stored value is written back only
    // when the field was changed, an emptied field stores 5.
    QString idleMinutes() const { return m_idleMinutes; }
    void setIdleMinutes(const QString& text);

    QString emailSubtitle() const;
    bool emailMissing() const;
    // "My recovery email": the e-mail screen; the row is redrawn when it closes.
    Q_INVOKABLE void openEmail();

    bool showOwnerPassword() const;
    QString ownerPasswordSubtitle() const;
    bool ownerPasswordWeak() const;
    QString passwordError() const { return m_passwordError; }
    // The owner-password dialog's "Change": true when changed (the dialog closes), else false
    // with passwordError() saying why.
    Q_INVOKABLE bool changeOwnerPassword(const QString& current, const QString& next,
                                         const QString& again);
    Q_INVOKABLE void clearPasswordError();

    QString upiError() const { return m_upiError; }

    QStringList labelFormats() const;
    int labelFormatIndex() const;
    void setLabelFormatIndex(int index);

    // "Save": the fields into the copy, the GSTIN in capitals, the owner's password and e-mail
    // left out, then stored; a toast and the screen closes. False when the store refused, or
    // when the UPI ID is not of the name@handle form (nothing is stored then).
    Q_INVOKABLE bool save();

signals:
    void changed();
    void passwordErrorChanged();
    void upiErrorChanged();

private:
    void setPasswordError(const QString& text);
    void setUpiError(const QString& text);

    Record m_copy;
    std::map<std::string, QString> m_fields;
    QString m_idleMinutes;
    bool m_idleTouched = false;
    QString m_passwordError;
    QString m_upiError;
};
