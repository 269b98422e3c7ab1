// Settings screen: the working copy and what each section shows, the logo pick, the owner's
// password change and the save that stores the copy.
#include "admin/settings_state.h"

#include <array>
#include <cmath>
#include <exception>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include "errors.h"
#include "kit/files_open.h"
#include "kit/shell.h"
#include "sales/upi.h"
#include "store/db.h"
#include "store/settings.h"
#include "ui_text.h"
#include "users/auth.h"

namespace {

// Holds the settings being edited until save() stores them. The constructor takes a copy of the
// stored settings into m_copy and the typed fields as text into m_fields; the choices, switches
// and logo methods change m_copy and emit changed, while setField() changes only the text. save()
// merges both into one record, checks it and stores it. The owner's password goes another way: it
// is handed to Auth at once and doesn't wait for save().
struct Choice {
    const char* label;
    const char* value;
};

// The keys whose text the constructor loads into m_fields. The two UPI keys are added there
// separately, since the name needs a fallback.
constexpr std::array<const char*, 17> kFields = {
    "shopName",   "legalName",  "address",       "city",       "pincode",    "phone",
    "gstin",      "state",      "invoicePrefix", "gstLow",     "gstHigh",    "gstThreshold",
    "defaultHsn", "billFooter", "lowStock",      "labelWidth", "labelHeight"};

// These keys are stored as numbers by save(), the remaining fields as trimmed text. A numeric
// setting added to kFields must be added here too, or it would be stored as text.
constexpr std::array<const char*, 6> kNumbers = {"gstLow",   "gstHigh",    "gstThreshold",
                                                 "lowStock", "labelWidth", "labelHeight"};

// The position is the index the screen's selector works with, and the second string is what gets
// stored. Entries can be relabelled freely, but a changed value would no longer match settings
// already saved, and the first entry is also the fallback.
constexpr std::array<Choice, 3> kBillFormats = {{{"A4 (full-size printer)", "a4"},
                                                 {"80mm thermal roll", "80mm"},
                                                 {"58mm thermal roll", "58mm"}}};

constexpr std::array<Choice, 2> kLabelFormats = {
    {{"Label roll printer (one page = one sticker)", "roll"}, {"A4 sticker sheet (3 x 8)", "a4"}}};

// Counts the file's own bytes, 409600 of them; as base64 such a logo grows by a third, to 546136
// characters.
constexpr qint64 kLogoLimit = 400 * 1024;

bool isNumberKey(const std::string& key) {
    for (const char* number : kNumbers)
        if (key == number) return true;
    return false;
}

template <std::size_t N>
QStringList labelsOf(const std::array<Choice, N>& choices) {
    QStringList labels;
    for (const Choice& choice : choices)
        labels << QString::fromUtf8(choice.label);
    return labels;
}

// A missing or unknown value gives 0, the first choice. With kBillFormats, "58mm" gives 2 and an
// empty string gives 0, the A4 printer.
template <std::size_t N>
int indexOf(const std::array<Choice, N>& choices, const QString& value) {
    for (std::size_t i = 0; i < N; ++i)
        if (value == QLatin1String(choices[i].value)) return static_cast<int>(i);
    return 0;
}

}  // namespace

SettingsState::SettingsState(QObject* parent) : QObject(parent), m_copy(Db::settings()) {
    for (const char* key : kFields)
        m_fields[key] = numberText(m_copy.value(key, Record()));
    // The UPI payee: the name on UPI starts as the shop name until one of its own is given.
    m_fields["upiId"] = textField(m_copy, "upiId");
    m_fields["upiName"] = textField(m_copy, "upiName").trimmed().isEmpty()
                              ? textField(m_copy, "shopName")
                              : textField(m_copy, "upiName");
    // A missing or null autoLock shows as 5 minutes. This fills only the text; m_copy keeps what
    // was stored.
    const auto lock = m_copy.find("autoLock");
    m_idleMinutes =
        lock == m_copy.end() || lock->is_null() ? QStringLiteral("5") : numberText(*lock);
}

QString SettingsState::field(const QString& key) const {
    const auto it = m_fields.find(utf8(key));
    return it == m_fields.end() ? QString() : it->second;
}

// Only keys the constructor put in are accepted, so a mistyped key can't add a stray setting to
// what save() stores.
void SettingsState::setField(const QString& key, const QString& text) {
    const auto it = m_fields.find(utf8(key));
    if (it != m_fields.end()) it->second = text;
}

bool SettingsState::showSummary() const {
    return Auth::can(QStringLiteral("reports"));
}

// The logo setting has three states: null or missing means the built-in picture, an empty string
// means no logo, and other text is a picture in base64. An empty result tells the screen that
// there is nothing to draw.
QString SettingsState::logoSource() const {
    const Record logo = m_copy.value("logo", Record());
    QByteArray base64;
    if (logo.is_null()) {
        base64 = Db::builtinLogo().toBase64();
    } else if (logo.is_string()) {
        base64 = QByteArray::fromStdString(logo.get<std::string>());
    }
    if (base64.isEmpty()) return {};
    // The reader finds the picture's own format whatever the address names.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(base64);
}

bool SettingsState::showBuiltinLogoButton() const {
    return !m_copy.value("logo", Record()).is_null();
}

// Goes by the picture really shown, so the built-in logo can be removed as well, not only a chosen
// one.
bool SettingsState::showRemoveLogoButton() const {
    return !logoSource().isEmpty();
}

void SettingsState::chooseLogo() {
    // The pick answers later, when the screen may be gone; the QPointer is then null and the
    // answer is dropped.
    QPointer<SettingsState> self(this);
    files::openFile(this, {QStringLiteral("Images (*.png *.jpg *.jpeg)")},
                    [self](const QString& path) {
                        if (self) self->setLogoFile(path);
                    });
}

void SettingsState::setLogoFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::toast(QStringLiteral("Could not read the logo file: ") + file.errorString());
        return;
    }
    // Read one byte past the limit, so that a huge file is never read whole.
    const QByteArray bytes = file.read(kLogoLimit + 1);
    // A file of exactly 409600 bytes passes; for a larger one the read stops at 409601 bytes,
    // which is enough to refuse it. The logo in m_copy stays as it was.
    if (bytes.size() > kLogoLimit) {
        ui::toast(QStringLiteral("Keep the logo under 400 KB"));
        return;
    }
    m_copy["logo"] = bytes.toBase64().toStdString();
    emit changed();
}

void SettingsState::useBuiltinLogo() {
    m_copy["logo"] = nullptr;
    emit changed();
}

void SettingsState::removeLogo() {
    // An empty string and not null, because null would bring the built-in logo back.
    m_copy["logo"] = "";
    emit changed();
}

QStringList SettingsState::billFormats() const {
    return labelsOf(kBillFormats);
}

int SettingsState::billFormatIndex() const {
    return indexOf(kBillFormats, textField(m_copy, "billFormat"));
}

void SettingsState::setBillFormatIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kBillFormats.size())) return;
    // Compares the stored text and not the index: with nothing stored the index already reads 0,
    // yet picking the first entry must still store "a4".
    if (textField(m_copy, "billFormat") == QLatin1String(kBillFormats[index].value)) return;
    m_copy["billFormat"] = kBillFormats[index].value;
    emit changed();
}

bool SettingsState::pricesIncludeGst() const {
    return m_copy.value("pricesIncludeGst", Record()) == true;
}

void SettingsState::setPricesIncludeGst(bool on) {
    if (pricesIncludeGst() == on) return;
    m_copy["pricesIncludeGst"] = on;
    emit changed();
}

bool SettingsState::storeOn() const {
    return m_copy.value("storeOn", Record()) == true;
}

void SettingsState::setStoreOn(bool on) {
    // Turning the store on needs a device number, turning it off doesn't.
    if (storeOn() == on || (on && !storeSwitchEnabled())) return;
    m_copy["storeOn"] = on;
    emit changed();
}

// A store that is already on keeps its switch usable without a device number, so that it can be
// turned off; after that the switch is disabled until there is one.
bool SettingsState::storeSwitchEnabled() const {
    return Db::device() != 0 || storeOn();
}

QString SettingsState::storeSubtitle() const {
    if (Db::device() != 0)
        return QStringLiteral(
            "Your products with photo and sale price show on the shop page. Orders come to "
            "\"Online Orders\". Payment is taken on delivery.");
    return QStringLiteral("Needs Sync: turn on Sync first (menu > Sync), then switch this on.");
}

bool SettingsState::showShopLink() const {
    return Db::device() != 0;
}

// Swaps a trailing "/api" or "/api/" for "/shop": "x/api/" loses 5 characters and "x/api" loses 4,
// and both give "x/shop". An address with neither ending gets "/shop" added as it stands.
QString SettingsState::shopLinkOf(const QString& syncUrl) {
    QString base = syncUrl;
    if (base.endsWith(QLatin1String("/api/")))
        base.chop(5);
    else if (base.endsWith(QLatin1String("/api")))
        base.chop(4);
    return base + QStringLiteral("/shop");
}

QString SettingsState::shopLink() const {
    return shopLinkOf(textField(Db::syncConfig(), "url"));
}

void SettingsState::copyLink() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(shopLink());
    ui::toast(QStringLiteral("Link copied"));
}

void SettingsState::setIdleMinutes(const QString& text) {
    // Setting the same text again doesn't count as an edit, so a field that only writes back its
    // starting text leaves m_idleTouched false.
    if (m_idleMinutes == text) return;
    m_idleMinutes = text;
    m_idleTouched = true;
    emit changed();
}

QString SettingsState::emailSubtitle() const {
    const QString email = Auth::myEmail();
    return email.isEmpty()
               ? QStringLiteral("Not added. Without it a forgotten password cannot be reset.")
               : email;
}

bool SettingsState::emailMissing() const {
    return Auth::myEmail().isEmpty();
}

void SettingsState::openEmail() {
    QPointer<SettingsState> self(this);
    ui::push(QStringLiteral("RecoveryEmailScreen"), {}, [self](const QVariant&) {
        // The address is read from Auth each time, so the signal is enough to make the screen show
        // a new one.
        if (self) emit self->changed();
    });
}

bool SettingsState::showOwnerPassword() const {
    return Auth::isSuper();
}

QString SettingsState::ownerPasswordSubtitle() const {
    return ownerPasswordWeak() ? QStringLiteral(
                                     "You are still on the first password, which is short and "
                                     "easy to guess. Change it now.")
                               : QStringLiteral("You are using your own password.");
}

bool SettingsState::ownerPasswordWeak() const {
    return !Auth::ownerPasswordChanged();
}

void SettingsState::setPasswordError(const QString& text) {
    if (m_passwordError == text) return;
    m_passwordError = text;
    emit passwordErrorChanged();
}

void SettingsState::clearPasswordError() {
    setPasswordError(QString());
}

bool SettingsState::changeOwnerPassword(const QString& current, const QString& next,
                                        const QString& again) {
    // Checked before Auth is called, so a typing slip changes nothing.
    if (next != again) {
        setPasswordError(QStringLiteral("The two new passwords are not the same"));
        return false;
    }
    // Holds the reason for a refusal, whether Auth returned it or it comes from an exception; both
    // then take the same way out. Empty means the password was changed.
    std::optional<QString> refusal;
    try {
        refusal = Auth::changeOwnerPassword(current, next);
    } catch (const std::exception& e) {
        refusal = failureText(e, QStringLiteral("Could not change the password. Try again."));
    }
    if (refusal) {
        setPasswordError(*refusal);
        return false;
    }
    setPasswordError(QString());
    emit changed();
    ui::toast(QStringLiteral(
        "Owner password changed. Turn fingerprint login on again from the menu if you use it."));
    return true;
}

QStringList SettingsState::labelFormats() const {
    return labelsOf(kLabelFormats);
}

int SettingsState::labelFormatIndex() const {
    return indexOf(kLabelFormats, textField(m_copy, "labelFormat"));
}

void SettingsState::setLabelFormatIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kLabelFormats.size())) return;
    if (textField(m_copy, "labelFormat") == QLatin1String(kLabelFormats[index].value)) return;
    m_copy["labelFormat"] = kLabelFormats[index].value;
    emit changed();
}

bool SettingsState::save() {
    // The merge works on a second copy, so a refused or failed save leaves m_copy and the typed
    // text as they were for another try.
    Record copy = m_copy;
    for (const auto& [key, text] : m_fields) {
        if (isNumberKey(key))
            copy[key] = ui::numOf(text);
        else
            copy[key] = utf8(text.trimmed());
    }
    // Must follow the loop, which puts the typed and trimmed text into the copy; before it, this
    // would change the old value and then be overwritten.
    copy["gstin"] = utf8(textField(copy, "gstin").toUpper());
    const QString upiId = textField(copy, "upiId");
    // An empty UPI ID is allowed, and it also clears an error left by an earlier try.
    setUpiError(upiId.isEmpty() || upi::validId(upiId)
                    ? QString()
                    : QStringLiteral("Enter the UPI ID as name@bank, for example zelmar@okbank"));
    if (!m_upiError.isEmpty()) {
        ui::toast(m_upiError);
        return false;
    }
    // Without an edit the stored autoLock is left alone, so a missing value isn't turned into the
    // 5 that was only shown.
    if (m_idleTouched) {
        const QString minutes = m_idleMinutes.trimmed();
        const double value = minutes.isEmpty() ? 5 : ui::numOf(minutes);
        // Whole minutes are stored as an integer and others as a fraction: 10 becomes the integer
        // 10, 2.5 stays 2.5, and an emptied field gives 5.
        if (value == std::floor(value))
            copy["autoLock"] = static_cast<std::int64_t>(value);
        else
            copy["autoLock"] = value;
    }
    // The owner's password and recovery address are stored by their own screens, at once; a
    // save never writes the values this copy was taken with over newer ones.
    for (const char* key : {"ownerHash", "ownerSalt", "ownerEmail"})
        copy.erase(key);
    try {
        Db::saveSettings(copy);
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not save the settings. Try again.")));
        return false;
    }
    ui::toast(QStringLiteral("Settings saved"));
    // Reached only once the settings are stored; each failure above returns false first and leaves
    // the screen open.
    Shell::instance().close();
    return true;
}

void SettingsState::setUpiError(const QString& text) {
    if (m_upiError == text) return;
    m_upiError = text;
    emit upiErrorChanged();
}
