// The shop settings: defaults, the stored record over them, the one-time fill-in of shop
// details, saving with its journal entry, and the logo the settings choose.
#include <QFile>
#include <vector>

#include "build_settings.h"
#include "store/db_file.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

Record json(const char* text) {
    return Record::parse(text);
}

// Over-writes entries in place and appends new keys, the way a settings patch is applied.
Record merged(Record base, const Record& over) {
    // Works on a copy, so the caller's record is untouched. Positions matter because the tests
    // compare text: {"a":1,"b":2} with {"c":3,"a":9} over it gives {"a":9,"b":2,"c":3}.
    for (auto it = over.begin(); it != over.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

// Writes the stored record directly, without the merging and journaling of saveSettings. The tests
// then load or reopen so that the settings in memory follow it.
void storeSettings(const Record& value) {
    Db::transaction([&](Db::Txn& txn) { Db::putMeta(txn, "settings", value); });
}

std::string storedDump() {
    const auto stored = Db::getMeta("settings");
    return stored ? stored->dump() : "(none)";
}

TEST(SettingsDefaults, TwentySixKeysInOrderWithWholeNumbersWhole) {
    Record expected = json(R"({
        "shopName": "ZELMAR CLOTHING", "legalName": "", "address": "", "city": "",
        "pincode": "", "phone": "", "gstin": "", "state": "", "logo": null,
        "invoicePrefix": "INV-", "pricesIncludeGst": true, "gstLow": 5, "gstHigh": 18,
        "gstThreshold": 2500, "defaultHsn": "6109", "billFormat": "a4",
        "billFooter": "Thank you! Visit again.", "lowStock": 2, "autoLock": 5,
        "storeOn": false, "labelFormat": "roll", "labelWidth": 50, "labelHeight": 25,
        "sheetUrl": "", "sheetSecret": "", "lastBackup": null
    })");
    // These values are set per build, so they are taken from there. Assigning to a key that exists
    // keeps its place in the order.
    expected["legalName"] = BuildSettings::legalName;
    expected["address"] = BuildSettings::address;
    expected["city"] = BuildSettings::city;
    expected["pincode"] = BuildSettings::pincode;
    expected["gstin"] = BuildSettings::gstin;
    expected["state"] = BuildSettings::state;
    // Also guards the assignments above: a misspelled key would be added as a 27th instead of
    // replacing a value.
    ASSERT_EQ(expected.size(), 26u);
    // The text form compares key order and tells 5 from 5.0.
    EXPECT_EQ(Db::defaultSettings().dump(), expected.dump());
}

TEST_F(FreshDb, FreshInstallKeepsTheDefaultsInMemoryAndWritesNothing) {
    EXPECT_EQ(Db::settings().dump(), Db::defaultSettings().dump());
    // Joined to a shop, so that a settings write during loading would also leave a journal entry
    // for the last check to find.
    joinAs(1);
    Db::loadSettings();
    reopen();
    EXPECT_EQ(Db::settings().dump(), Db::defaultSettings().dump());
    EXPECT_FALSE(Db::getMeta("settings"));
    EXPECT_FALSE(Db::settings().contains("gstFilled"));
    EXPECT_TRUE(journal().empty());
}

// The expected result is built in layers: the defaults, then the stored record, then the patch.
struct FillInCase {
    const char* name;
    Record stored;
    Record patch;  // what the fill-in is expected to add
};

TEST_F(FreshDb, FillInGivesStoredSettingsWithoutTheFlagTheMissingShopDetailsOnce) {
    const Record d = Db::defaultSettings();
    const Record flag = json(R"({"gstFilled": true})");
    // Takes the named details from the defaults and adds the flag. The order of the names doesn't
    // matter, since those keys already have their places in the defaults; only gstFilled can be
    // new.
    const auto shopDetails = [&](std::initializer_list<const char*> keys) {
        Record patch = Record::object();
        for (const char* key : keys)
            patch[key] = d[key];
        return merged(patch, flag);
    };
    // The GSTIN decides. If the shop has one, only the flag is added, even when other details are
    // blank. If it is missing or just spaces, it is filled along with each other detail that is
    // blank or still an old placeholder, while details the shop wrote itself stay.
    const std::vector<FillInCase> cases{
        {"a GSTIN of its own: only the flag, placeholders stay",
         json(R"({"shopName": "ZELMAR Collection", "gstin": "33ABCDE1234F1Z5",
                  "address": "Write the shop address here", "legalName": " ", "state": ""})"),
         flag},
        {"no GSTIN and the old placeholders: the shop's details",
         json(R"({"shopName": "ZELMAR Collection", "legalName": "  ", "gstin": " ",
                  "address": "Write the shop address here", "state": " ", "city": "Chennai"})"),
         shopDetails({"gstin", "state", "legalName", "address", "shopName"})},
        {"no GSTIN but the shop's own details: only the GSTIN",
         json(R"({"shopName": "Zelmar Kids", "legalName": "Zelmar Kids LLP", "gstin": "",
                  "address": "12 Anna Salai", "state": "Tamil Nadu - 33"})"),
         shopDetails({"gstin"})},
        {"no GSTIN key at all counts as empty",
         json(R"({"shopName": "Zelmar Kids", "ownerEmail": "owner@zelmar.in"})"),
         shopDetails({"gstin", "state", "legalName", "address"})},
        {"an empty shop name is filled",
         json(R"({"shopName": "", "gstin": "", "legalName": "L", "address": "A", "state": "S"})"),
         shopDetails({"gstin", "shopName"})},
        {"a flag that is false",
         json(R"({"gstFilled": false, "gstin": "", "shopName": "S", "legalName": "L",
                  "address": "A", "state": "S"})"),
         shopDetails({"gstin"})},
        {"a flag that is not true/false",
         json(R"({"gstFilled": "yes", "gstin": "33ABCDE1234F1Z5"})"), flag},
    };
    for (const FillInCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole stored record, so nothing filled in for the previous case carries
        // over.
        storeSettings(c.stored);
        Db::loadSettings();
        const Record expected = merged(merged(d, c.stored), c.patch);
        EXPECT_EQ(Db::settings().dump(), expected.dump());
        // The fill-in stores the complete map, defaults included, and not just the keys it added.
        EXPECT_EQ(storedDump(), expected.dump());
    }
}

TEST_F(FreshDb, FillInDoesNotRunWhenTheFlagIsSet) {
    // On a joined device an unwanted save would show up in the journal as well as in the stored
    // record.
    joinAs(2);
    const Record stored = json(R"({"gstin": "", "gstFilled": true, "shopName": "",
                                   "address": "Write the shop address here", "lowStock": 4})");
    storeSettings(stored);
    Db::loadSettings();
    EXPECT_EQ(Db::settings().dump(), merged(Db::defaultSettings(), stored).dump());
    // With the flag set, loading does not write back: the stored record keeps its five keys, and
    // the defaults are added in memory only.
    EXPECT_EQ(storedDump(), stored.dump());
    EXPECT_TRUE(journal().empty());
}

TEST_F(FreshDb, FillInAtStartIsJournaledOnceOnASyncedDevice) {
    // Both records are in place before the reopen, so the program start finds a synced device
    // whose settings still lack the flag.
    Db::transaction([](Db::Txn& txn) {
        Db::putMeta(txn, "sync", json(R"({"url": "http://shop", "key": "k", "device": 3})"));
        Db::putMeta(txn, "settings", json(R"({"gstin": "33ABCDE1234F1Z5"})"));
    });
    reopen();
    ASSERT_EQ(Db::device(), 3);
    // Reading with a fallback makes a missing flag compare unequal, where indexing a read-only
    // record needs the key to be there.
    EXPECT_EQ(Db::settings().value("gstFilled", Record()), true);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0]["d"].dump(), Db::settings().dump());

    // The flag was stored by the first start, so this one adds nothing and the journal keeps its
    // single entry.
    reopen();
    EXPECT_EQ(journal().size(), 1u);
}

TEST_F(FreshDb, SaveSettingsMergesAndStoresTheWholeMap) {
    // The default for gstLow is the whole number 5. Saving 5.0 must keep the decimal form, which
    // the text comparison below can tell apart.
    Db::saveSettings(json(R"({"shopName": "Zelmar Kids", "gstLow": 5.0,
                              "ownerEmail": "owner@zelmar.in"})"));
    const Record expected = merged(
        Db::defaultSettings(),
        json(R"({"shopName": "Zelmar Kids", "gstLow": 5.0, "ownerEmail": "owner@zelmar.in"})"));
    EXPECT_EQ(Db::settings().dump(), expected.dump());
    EXPECT_EQ(storedDump(), expected.dump());

    // A later patch keeps what earlier ones set.
    Db::saveSettings(json(R"({"autoLock": 0})"));
    EXPECT_EQ(Db::settings()["shopName"], "Zelmar Kids");
    EXPECT_EQ(Db::settings()["autoLock"], 0);
    EXPECT_EQ(storedDump(), Db::settings().dump());
    // Not joined to a shop: nothing to send.
    EXPECT_TRUE(journal().empty());
}

TEST_F(FreshDb, SaveSettingsOnASyncedDeviceJournalsTheWholeMap) {
    joinAs(2);
    Db::saveSettings(json(R"({"ownerHash": "abc", "ownerSalt": "salt"})"));

    // Built key by key in the journal's own order, because the text form is compared. The shop has
    // a single settings record, sent under id 0, and n is 1 for the first entry.
    Record expected = Record::object();
    expected["t"] = "put";
    expected["s"] = "settings";
    expected["id"] = 0;
    expected["d"] = Db::settings();
    expected["n"] = 1;
    const auto entries = journal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].dump(), expected.dump());
    // Other devices get the owner's password keys too.
    EXPECT_EQ(entries[0]["d"]["ownerHash"], "abc");
}

TEST_F(FreshDb, SavedSettingsComeBackAfterReopenWithTheirNumberKinds) {
    // gstFilled is set here so that the reopen does not run the fill-in, which would change the
    // map and break the exact comparison.
    Db::saveSettings(json(R"({"gstHigh": 12.0, "lowStock": 3, "pricesIncludeGst": false,
                              "gstFilled": true, "custom": {"a": [1, 2.5]}})"));
    const std::string saved = Db::settings().dump();
    reopen();
    EXPECT_EQ(Db::settings().dump(), saved);
}

TEST_F(FreshDb, LoadSettingsPutsStoredValuesOverTheDefaultsAndKeepsUnknownKeys) {
    // The flag keeps the fill-in out of this test, so what is loaded is just the stored values
    // over the defaults.
    const Record stored = json(R"({"ownerHash": "h", "billFormat": "80mm", "gstFilled": true,
                                   "lastBackup": "2025-03-01T10:00:00.000"})");
    storeSettings(stored);
    reopen();
    const Record& s = Db::settings();
    EXPECT_EQ(s.dump(), merged(Db::defaultSettings(), stored).dump());
    EXPECT_EQ(s["billFormat"], "80mm");
    EXPECT_EQ(s["ownerHash"], "h");
    EXPECT_EQ(s["invoicePrefix"], "INV-");
}

TEST_F(FreshDb, StoredSettingsThatAreNotAMapLoadTheDefaults) {
    // Each value is valid JSON but not an object, so the record can be read and still can't be
    // used as settings.
    for (const Record& value :
         {json(R"("settings")"), json("42"), json("[1, 2]"), json("null"), json("true")}) {
        SCOPED_TRACE(value.dump());
        // Gives the settings a shop name that differs from the default first. Without this, a load
        // that did nothing could pass in later rounds.
        Db::saveSettings(json(R"({"shopName": "Before"})"));
        storeSettings(value);
        reopen();
        EXPECT_EQ(Db::settings().dump(), Db::defaultSettings().dump());
        // Not a stored map: no fill-in, so the value stays as it was.
        EXPECT_EQ(storedDump(), value.dump());
    }
}

// An empty optional stands for no logo at all, which is different from falling back to the
// built-in one.
struct LogoCase {
    const char* name;
    Record logo;
    std::optional<QByteArray> bytes;
};

TEST_F(FreshDb, LogoBytesFollowTheLogoSetting) {
    reopen();  // program start reads the built-in logo
    QFile asset(QStringLiteral(":/assets/logo.png"));
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    const QByteArray builtin = asset.readAll();
    ASSERT_TRUE(builtin.startsWith("\x89PNG"));
    EXPECT_EQ(Db::builtinLogo(), builtin);

    // Only a PNG signature followed by plain text, not a real picture. It is expected back byte
    // for byte, so the logo setting is decoded without a check that it is an image.
    const QByteArray own("\x89PNG\r\n\x1a\nshop logo");
    // Null and empty text differ: null means nothing was chosen and gives the built-in logo, while
    // an empty text means the shop wants none. A value that can't be decoded gives no logo and
    // does not fall back to the built-in one.
    const std::vector<LogoCase> cases{
        {"none: the built-in logo", nullptr, builtin},
        {"empty: no logo", "", std::nullopt},
        {"Base64: its bytes", own.toBase64().toStdString(), own},
        {"not Base64: no logo", "not base64!", std::nullopt},
        {"not a text: no logo", 5, std::nullopt},
    };
    for (const LogoCase& c : cases) {
        SCOPED_TRACE(c.name);
        Record patch = Record::object();
        patch["logo"] = c.logo;
        Db::saveSettings(patch);
        // Checked right after the save with no reload between, so saving must bring the logo bytes
        // up to date by itself.
        EXPECT_EQ(Db::logoBytes(), c.bytes);
    }
}

}  // namespace
