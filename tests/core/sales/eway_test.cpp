// E-way bill files: the consignor block from the settings, every check rule, the cleaning
// functions, the JSON file against a hand-checked copy and the upload sheet read back.
#include <QFile>

#include "doc_tools.h"
#include "eway_fixture.h"
#include "sales/eway.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

class EwayTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        eway_fixture::useShop();
    }

    // The flag chooses how the bill's tax is held: CGST and SGST when false, IGST when true.
    // Several checks compare this with the customer's state.
    static Record sale(bool interState = false) { return eway_fixture::sale(interState); }
    static Record details() { return eway_fixture::details(); }
    // Works on its own copy of the base. Top-level keys in the patch replace or add values, so
    // patching "items" swaps the whole array, and a null is stored as null and doesn't remove the
    // key.
    static Record with(Record base, const Record& patch) {
        base.update(patch);
        return base;
    }
};

TEST_F(EwayTest, ConsignorComesFromTheShopSettings) {
    // The PIN code and state come out as numbers. An address that fits the first line leaves addr2
    // as an empty string, not null.
    Record c = Eway::from();
    EXPECT_EQ(c.dump(),
              R"({"gstin":"24ABCDE1234F1Z5","name":"ZELMAR CLOTHING","addr1":"12, )"
              R"(Station Road, Near Clock Tower, Surat 395003","addr2":"","place":"Surat",)"
              R"("pincode":395003,"state":24})");
    // A long address is split at its last comma at or before index 100.
    const std::string address =
        std::string(40, 'a') + "," + std::string(54, 'b') + "," + std::string(44, 'c');
    // The commas sit at 40 and 95, and the last character at 139, so a cut is needed and 95 is the
    // last comma within reach. The comma itself is dropped: addr1 takes 0 to 94 and addr2 starts
    // at 96.
    ASSERT_EQ(address.size(), 140u);
    // Each value here takes a fallback or cleaning path: the blank inside the PIN code is removed,
    // a shop name of only blanks gives way to the legal name, and a one-character GSTIN is too
    // short to hold the two-digit state code, so the state is null.
    Db::saveSettings(Record{{"address", address},
                            {"pincode", "380 001"},
                            {"shopName", " "},
                            {"legalName", "Zelmar Clothing Pvt Ltd"},
                            {"gstin", "2"}});
    c = Eway::from();
    EXPECT_EQ(c["addr1"], address.substr(0, 95));
    EXPECT_EQ(c["addr2"], address.substr(96));
    EXPECT_EQ(c["pincode"], 380001);
    EXPECT_EQ(c["name"], "Zelmar Clothing Pvt Ltd");
    EXPECT_TRUE(c["state"].is_null());
}

TEST_F(EwayTest, JsonMatchesTheHandCheckedFile) {
    // The fixture path is joined to the file name while compiling, so ZELMAR_FIXTURES must be
    // defined as a string literal.
    QFile expected(QStringLiteral(ZELMAR_FIXTURES "/eway_expected.json"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // Checked first, so that the file compared next is known to be built from input that has no
    // problems.
    EXPECT_EQ(Eway::check(sale(), details()), std::vector<QString>{});
    // The comparison is of the whole text, so key order, spacing and number format count as well
    // as values. Any change to the output needs a new fixture file.
    EXPECT_EQ(Eway::json({{sale(), details()}}).toStdString(), expected.readAll().toStdString());
}

TEST_F(EwayTest, ChecksFollowTheirRulesInOrder) {
    // Each case patches the good details and lists the exact messages expected, in order; an empty
    // list means the bill passes.
    struct Case {
        const char* what;
        Record patch;
        bool interState;
        std::vector<QString> problems;
    };
    const QString otherState =
        "The customer is in another state but this bill has CGST+SGST. Make the bill again as "
        "inter-state (IGST).";
    const QString sameState =
        "The customer is in your state but this bill has IGST. Make the bill again without "
        "inter-state.";
    // The shop is in state 24, so 27 is another state. State and transport mode are accepted as
    // numbers or as text. A missing or unknown state gives only its own message, without a
    // complaint about the kind of tax as well. Both ends of the distance range are allowed, but an
    // empty distance isn't the same as 0 here.
    const std::vector<Case> cases{
        {"all good", Record::object(), false, {}},
        {"URP in small letters", {{"toGstin", "urp"}}, false, {}},
        {"empty GSTIN", {{"toGstin", ""}}, false, {}},
        {"short GSTIN",
         {{"toGstin", "24AAAC"}},
         false,
         {"Customer GSTIN must be 15 characters (or leave it empty)"}},
        {"no name or city",
         {{"toName", "  "}, {"toPlace", ""}},
         false,
         {"Enter the customer name", "Enter the customer city"}},
        {"PIN of 5 digits",
         {{"toPincode", "39500"}},
         false,
         {"Customer PIN code must be 6 digits"}},
        {"no state", {{"toState", nullptr}}, false, {"Choose the customer state"}},
        {"state 28 is not in the table", {{"toState", 28}}, false, {"Choose the customer state"}},
        {"other state on a CGST+SGST bill", {{"toState", 27}}, false, {otherState}},
        {"same state on an IGST bill", Record::object(), true, {sameState}},
        {"other state on an IGST bill", {{"toState", "27"}}, true, {}},
        {"distance empty",
         {{"distance", ""}},
         false,
         {"Distance must be 0 to 4000 km (0 = let the portal work it out)"}},
        {"distance 0", {{"distance", "0"}}, false, {}},
        {"distance 4001",
         {{"distance", "4001"}},
         false,
         {"Distance must be 0 to 4000 km (0 = let the portal work it out)"}},
        {"short transporter ID",
         {{"transporterId", "24AB"}},
         false,
         {"Transporter ID must be 15 characters"}},
        {"road without vehicle or transporter",
         {{"vehicleNo", " "}},
         false,
         {"For road: enter the vehicle number, or the transporter ID"}},
        {"road with a transporter only",
         {{"vehicleNo", ""}, {"transporterId", "24AAACT1234K1Z1"}},
         false,
         {}},
        {"vehicle of 6",
         {{"vehicleNo", "GJ 05 AB"}},
         false,
         {"Vehicle number looks wrong (example GJ05AB1234)"}},
        {"rail without date",
         {{"transMode", 2}, {"transDocDate", " "}},
         false,
         {"For rail, air or ship: enter the transport document number and date"}},
        {"ship with both", {{"transMode", "4"}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole lists are compared, so an extra message, a changed order or a new wording fails
        // the case.
        EXPECT_EQ(Eway::check(sale(c.interState), with(details(), c.patch)), c.problems);
    }
}

TEST_F(EwayTest, ChecksOfTheShopAndTheItems) {
    // Item 0 gets a blank inside its HSN, which check refuses, and item 1 has no HSN at all.
    Record bad = sale();
    bad["items"][0]["hsn"] = "61 09";
    bad["items"][1].erase("hsn");
    // The copy of item 0 has the same name and the same bad HSN, so its message would come twice
    // if repeats weren't dropped.
    bad["items"].push_back(bad["items"][0]);
    Db::saveSettings(Record{{"gstin", "24ABC"}, {"city", ""}, {"address", "Surat"}});
    // Each HSN message once, in item order.
    EXPECT_EQ(Eway::check(bad, details()),
              (std::vector<QString>{
                  "Shop GSTIN is missing in Settings", "Shop PIN code is missing in Settings",
                  "Shop city is missing in Settings",
                  "HSN code missing or wrong for \"Cotton Shirt\" (4 to 8 digits)",
                  "HSN code missing or wrong for \"Kurta & Pyjama\" (4 to 8 digits)"}));
    // The bill itself reads the blank inside away.
    EXPECT_EQ(Eway::bill(bad, details())["itemList"][0]["hsnCode"], 6109);
}

TEST_F(EwayTest, BillFieldsForUnregisteredAndInterStateBuyers) {
    // Check would refuse these details, for one because the distance is empty, but bill does no
    // refusing of its own. It fills the gaps: "URP" for no GSTIN, null for no PIN code, mode 1 for
    // none chosen and 0 for no distance.
    Record d = with(details(), {{"toGstin", ""},
                                {"toPincode", ""},
                                {"toState", 27},
                                {"distance", ""},
                                {"transMode", nullptr},
                                {"vehicleNo", ""}});
    const Record b = Eway::bill(sale(true), d);
    EXPECT_EQ(b["toGstin"], "URP");
    EXPECT_TRUE(b["toPincode"].is_null());
    EXPECT_EQ(b["toStateCode"], 27);
    EXPECT_EQ(b["transMode"], 1);
    EXPECT_EQ(b["transDistance"], 0);
    // The vehicle type goes with the vehicle number, so without a number it is left empty.
    EXPECT_EQ(b["vehicleType"], "");
    // Between states the whole 12 % is IGST; within the state the same item is split 6 and 6, as
    // the sheet test shows.
    EXPECT_EQ(b["itemList"][1]["igstRate"], 12);
    EXPECT_EQ(b["itemList"][1]["cgstRate"], 0);
    // A bill with no items has no first HSN to take, and gives 0 instead of failing.
    EXPECT_EQ(Eway::bill(with(sale(), {{"items", Record::array()}}), d)["mainHsnCode"], 0);
    // The slashes of the invoice number INV/2025-26/7 become underscores, as they would otherwise
    // read as folders in a path. The hyphen stays.
    EXPECT_EQ(Eway::fileBaseName(sale()), "EWB_INV_2025-26_7");
}

// These functions work on the value passed in and need no shop or bill, hence a plain TEST without
// the database fixture.
TEST(EwayCleaning, IntOnlyVehicleAndPortalDate) {
    // Blanks are removed anywhere in the text, not just at its ends. One stray letter makes the
    // whole value unreadable: "12a" gives nothing, not 12.
    EXPECT_EQ(Eway::toInt(Record(" 39 50 02 ")), 395002);
    EXPECT_EQ(Eway::toInt(Record(24)), 24);
    EXPECT_EQ(Eway::toInt(Record("")), std::nullopt);
    EXPECT_EQ(Eway::toInt(Record("12a")), std::nullopt);
    EXPECT_EQ(Eway::toInt(Record()), std::nullopt);
    EXPECT_EQ(Eway::only(Record("  Shop #4,\tRing   Road; (East) "), Eway::addressChars, 120),
              "Shop #4, Ring Road East");
    // The cut to length comes after the cleaning: dropping the "&" and joining the blanks gives
    // "Mehta Sons", whose first 8 characters are "Mehta So". Cutting first would leave only
    // "Mehta".
    EXPECT_EQ(Eway::only(Record("Mehta & Sons"), Eway::nameChars, 8), "Mehta So");
    // The two UTF-8 bytes of the accented letter go together, so no half character is left behind.
    EXPECT_EQ(Eway::only(Record("Jos\xc3\xa9 Kumar"), Eway::nameChars, 100), "Jos Kumar");
    EXPECT_EQ(Eway::only(Record(), Eway::nameChars, 10), "");
    EXPECT_EQ(Eway::vehicleNumber(Record("gj-05 ab 1234")), "GJ05AB1234");
    // Only a date that starts as year-month-day is turned round, and a time after it is ignored.
    // One already in the portal's form gives an empty text.
    EXPECT_EQ(Eway::portalDate(Record("2025-03-05")), "05/03/2025");
    EXPECT_EQ(Eway::portalDate(Record("2025-03-05T10:00:00.000")), "05/03/2025");
    EXPECT_EQ(Eway::portalDate(Record("05/03/2025")), "");
    EXPECT_EQ(Eway::portalDate(Record()), "");
    EXPECT_EQ(Eway::states().size(), 36u);
    // Codes needn't run without gaps: 26 has a name, while 25 isn't in the table and gives an
    // empty text.
    EXPECT_EQ(Eway::stateName(26), "Dadra and Nagar Haveli and Daman and Diu");
    EXPECT_EQ(Eway::stateName(25), "");
}

TEST_F(EwayTest, SheetHasTheFortyFourColumnsAndARowPerItem) {
    // Two bills of two items each, the second between states, give four rows under the heading
    // row.
    const QString path = docs::writeFile(
        QDir(m_dir.path()), "ewb.xlsx",
        Eway::excel({{sale(), details()}, {sale(true), with(details(), {{"toState", 27}})}}));
    // Reading the sheet with openpyxl checks it with something other than the code that wrote it.
    // Printing with repr keeps numbers apart from text and shows an empty cell as None. Python and
    // openpyxl must be installed, and a missing eWayBill sheet ends the script with an error.
    const auto r = docs::runTool(QStringLiteral("/usr/bin/python3"),
                                 {"-c",
                                  "import sys, openpyxl\n"
                                  "ws = openpyxl.load_workbook(sys.argv[1])['eWayBill']\n"
                                  "rows = list(ws.iter_rows(values_only=True))\n"
                                  "print(len(rows), len(rows[0]), rows[0][28])\n"
                                  "for row in rows[1:]:\n"
                                  "    print(repr(row))\n",
                                  path});
    ASSERT_EQ(r.exitCode, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "5 44 Tax Rate (S+C+I+Cess+Cess Non Advol)");
    // The rate column is text holding the five parts joined by plus signs, while the tax amounts
    // are numbers: 2.5 % of 855.43 is 21.39, once for each half.
    EXPECT_EQ(lines[1].toStdString(),
              "('Outward', 'Supply', 'Tax Invoice', 'INV/2025-26/7', '05/03/2025', 'Regular', "
              "'ZELMAR CLOTHING', '24ABCDE1234F1Z5', '12, Station Road, Near Clock Tower, Surat "
              "395003', None, 'Surat', 395003, 'GUJARAT', 'GUJARAT', 'Mehta Traders Pvt', "
              "'24AAACM1234K1Z9', 'Shop 4, Ring Road', 'Near Bus Stand Gate #2', 'Surat', 395002, "
              "'GUJARAT', 'GUJARAT', 'Cotton Shirt', 'Cotton Shirt M Red', 6105, 'PIECES', 2, "
              "855.43, '2.5+2.5+0+0+0', 21.39, 21.39, 0, 0, 0, -0.25, 2017, 'Road', 12, 'Shree "
              "Logistics', None, 'LR556/25', '05/03/2025', 'GJ05AB1234', 'Regular')");
    // Rows 1 and 2 belong to the first bill, 3 and 4 to the second, so this is the first bill's
    // second item.
    EXPECT_TRUE(lines[2].contains("'6+6+0+0+0', 61.02, 61.02, 0,"));
    EXPECT_TRUE(lines[4].contains("'MAHARASHTRA', 'MAHARASHTRA'"));
    // The same item between states has its 12 in the third part of the rate, and its tax moves to
    // the third amount.
    EXPECT_TRUE(lines[4].contains("'0+0+12+0+0', 0, 0, 122.03,"));
}

}  // namespace
