// Loading and saving the shop settings, and the logo they choose.
#include "store/settings.h"

#include "build_settings.h"
#include "store/db.h"

namespace Db {

namespace {

// The one in-memory copy of the settings, which every function here reads or replaces. It starts
// as the defaults on first use, so a read before loadSettings() still finds a full map.
Record& current() {
    static Record s = defaultSettings();
    return s;
}

bool blank(const Record& settings, const char* key) {
    return textField(settings, key).trimmed().isEmpty();
}

}  // namespace

Record defaultSettings() {
    Record d = Record::object();
    d["shopName"] = "ZELMAR CLOTHING";
    d["legalName"] = BuildSettings::legalName;
    d["address"] = BuildSettings::address;
    d["city"] = BuildSettings::city;
    d["pincode"] = BuildSettings::pincode;
    d["phone"] = "";
    d["gstin"] = BuildSettings::gstin;
    d["state"] = BuildSettings::state;
    // Null makes logoBytes() fall back to the built-in logo; a stored empty string means no logo
    // at all.
    d["logo"] = nullptr;
    d["invoicePrefix"] = "INV-";
    d["pricesIncludeGst"] = true;
    d["gstLow"] = 5;
    d["gstHigh"] = 18;
    d["gstThreshold"] = 2500;
    d["defaultHsn"] = "6109";
    d["billFormat"] = "a4";
    d["billFooter"] = "Thank you! Visit again.";
    d["lowStock"] = 2;
    d["autoLock"] = 5;
    d["storeOn"] = false;
    d["labelFormat"] = "roll";
    d["labelWidth"] = 50;
    d["labelHeight"] = 25;
    d["sheetUrl"] = "";
    d["sheetSecret"] = "";
    d["lastBackup"] = nullptr;
    return d;
}

const Record& settings() {
    return current();
}

void resetSettings() {
    current() = defaultSettings();
}

void loadSettings() {
    const auto stored = getMeta("settings");
    // Stored keys win over the defaults, keys missing from the store keep their default, and
    // stored keys unknown to the defaults survive, such as `gstFilled`.
    Record merged = defaultSettings();
    const bool haveStored = stored && stored->is_object();
    if (haveStored)
        for (auto it = stored->begin(); it != stored->end(); ++it)
            merged[it.key()] = it.value();
    // This must come before the fill below: saveSettings() builds on current(), so a patch saved
    // earlier would overwrite the stored settings with the old ones in memory.
    current() = merged;
    // Stored values are not type-checked, so the flag is compared, never converted.
    const auto filled = merged.find("gstFilled");
    if (!haveStored || (filled != merged.end() && *filled == true)) return;

    // Installations from before the shop details were build settings kept placeholders;
    // give them the shop's own details once.
    const Record defaults = defaultSettings();
    Record patch = Record::object();
    // A missing `gstin` opens the whole group; with one present, only the flag is written. The
    // tests read the stored record, because the merged one already shows defaults where keys are
    // missing.
    if (blank(*stored, "gstin")) {
        patch["gstin"] = defaults["gstin"];
        if (blank(*stored, "state")) patch["state"] = defaults["state"];
        if (blank(*stored, "legalName")) patch["legalName"] = defaults["legalName"];
        const QString address = textField(*stored, "address");
        if (address.trimmed().isEmpty() || address == QStringLiteral("Write the shop address here"))
            patch["address"] = defaults["address"];
        const QString shopName = textField(*stored, "shopName");
        if (shopName.trimmed().isEmpty() || shopName == QStringLiteral("ZELMAR Collection"))
            patch["shopName"] = defaults["shopName"];
    }
    // Set even when nothing was filled, so later loads return early and a field the user blanks
    // afterwards stays blank.
    patch["gstFilled"] = true;
    saveSettings(patch);
}

void saveSettings(const Record& patch) {
    // Works on a copy. Each patched key is replaced whole, nested values included, and the other
    // keys stay.
    Record next = current();
    if (patch.is_object())
        for (auto it = patch.begin(); it != patch.end(); ++it)
            next[it.key()] = it.value();
    transaction([&](Txn& txn) {
        putMeta(txn, "settings", next);
        Record op = Record::object();
        op["t"] = "put";
        op["s"] = "settings";
        op["id"] = 0;
        op["d"] = next;
        enqueue(txn, std::move(op));
    });
    // Only a stored change becomes the current one, so memory never claims what the file lacks.
    current() = std::move(next);
}

std::optional<QByteArray> logoBytes() {
    const Record& s = current();
    const auto it = s.find("logo");
    if (it == s.end() || it->is_null()) {
        if (builtinLogo().isEmpty()) return std::nullopt;
        return builtinLogo();
    }
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    // With this option one invalid character fails the whole decoding instead of being skipped, so
    // a damaged logo gives none rather than a broken image.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(it->get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

}  // namespace Db
