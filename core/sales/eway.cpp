// E-way bill files. The portal rejects a whole upload for one bad field, so every text is
// cleaned to the characters and lengths it accepts, and the checks run before any file is made.
#include "sales/eway.h"

#include <algorithm>

#include <QRegularExpression>

#include "documents/number_text.h"
#include "documents/xlsx.h"
#include "sales/gst.h"
#include "store/settings.h"

namespace Eway {

namespace {

// A value as the text a user would have typed: numbers without a needless ".0".
QString valueText(const Record& value) {
    // Text comes back exactly as stored, blanks included, so callers that compare or measure it
    // trim it first.
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (const auto whole = wholeNumber(value)) return QString::number(*whole);
    if (value.is_number()) return shortestNumber(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays and objects give empty text, so a field stored as null looks the same to the
    // checks as one that is absent.
    return {};
}

QString fieldText(const Record& record, const char* name) {
    // The lookup goes through find because reading a missing key with [] is not allowed on a const
    // record. A record that is not an object also ends up at end() and gives empty text.
    const auto it = record.find(name);
    return it == record.end() ? QString() : valueText(*it);
}

// Hands back a copy with its stored type, null when the key is absent, for the helpers that take a
// Record and turn it into text themselves.
Record field(const Record& record, const char* name) {
    const auto it = record.find(name);
    return it == record.end() ? Record() : *it;
}

Record orNull(std::optional<std::int64_t> v) {
    // Null keeps "not known" apart from a real 0; check() relies on this when it tests the shop
    // PIN code with is_null.
    return v ? Record(*v) : Record();
}

QString withoutBlanks(QString text) {
    return text.remove(QLatin1Char(' '));
}

// Characters that only() rejects become blanks first and are then removed here together with the
// typed ones, so "INV#12 A" turns into "INV 12 A" and then "INV12A". The limit is applied before
// the blanks go, so the result can be shorter than maxLength but not longer.
QString documentNumber(const Record& value, int maxLength) {
    return withoutBlanks(only(value, documentChars, maxLength));
}

// Compares code units by hand because Qt's own letter and digit tests also accept other scripts,
// such as Devanagari digits or accented letters. Each half of a surrogate pair fails the test as
// well.
bool asciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Used for the sheet, which shows the mode as a word; the JSON file carries the number itself. A
// number outside 1 to 4 gives an empty cell.
const char* modeName(std::int64_t mode) {
    switch (mode) {
        case 1:
            return "Road";
        case 2:
            return "Rail";
        case 3:
            return "Air";
        case 4:
            return "Ship";
        default:
            return "";
    }
}

}  // namespace

const std::vector<std::pair<int, QString>>& states() {
    // Built once, on the first call, and then shared by reference. The codes have gaps (25 and 28
    // are absent), so a row must be found by its code and not by its position.
    static const std::vector<std::pair<int, QString>> table{
        {1, "Jammu and Kashmir"},
        {2, "Himachal Pradesh"},
        {3, "Punjab"},
        {4, "Chandigarh"},
        {5, "Uttarakhand"},
        {6, "Haryana"},
        {7, "Delhi"},
        {8, "Rajasthan"},
        {9, "Uttar Pradesh"},
        {10, "Bihar"},
        {11, "Sikkim"},
        {12, "Arunachal Pradesh"},
        {13, "Nagaland"},
        {14, "Manipur"},
        {15, "Mizoram"},
        {16, "Tripura"},
        {17, "Meghalaya"},
        {18, "Assam"},
        {19, "West Bengal"},
        {20, "Jharkhand"},
        {21, "Odisha"},
        {22, "Chhattisgarh"},
        {23, "Madhya Pradesh"},
        {24, "Gujarat"},
        {26, "Dadra and Nagar Haveli and Daman and Diu"},
        {27, "Maharashtra"},
        {29, "Karnataka"},
        {30, "Goa"},
        {31, "Lakshadweep"},
        {32, "Kerala"},
        {33, "Tamil Nadu"},
        {34, "Puducherry"},
        {35, "Andaman and Nicobar Islands"},
        {36, "Telangana"},
        {37, "Andhra Pradesh"},
        {38, "Ladakh"},
    };
    return table;
}

// The empty result doubles as the validity test: check() refuses a customer state whose name comes
// back empty.
QString stateName(std::optional<std::int64_t> code) {
    if (!code) return {};
    for (const auto& [c, name] : states())
        if (c == *code) return name;
    return {};
}

// Goes through valueText, so a PIN stored as the number 360001 and one typed as "360 001" both
// give 360001. Empty text, "2.5", letters and a number too big for 64 bits all give none.
std::optional<std::int64_t> toInt(const Record& value) {
    QString text = valueText(value);
    static const QRegularExpression blank(QStringLiteral("\\s"));
    text.remove(blank);
    bool ok = false;
    // The base is ten unless told otherwise, so a leading zero does no harm: the state part "07"
    // of a GSTIN reads as 7.
    const qlonglong n = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

QString only(const Record& value, const QString& extra, int maxLength) {
    QString text = valueText(value);
    // A rejected character is blanked rather than dropped so that the words around it stay apart:
    // "Cotton*Silk" becomes "Cotton Silk", not "CottonSilk". Line breaks in an address turn into
    // blanks the same way.
    for (QChar& c : text)
        if (!asciiLetterOrDigit(c) && !extra.contains(c)) c = QLatin1Char(' ');
    // Collapsing comes before the cut, so runs of blanks left by rejected characters do not use up
    // the permitted length.
    text = text.simplified();
    return text.left(maxLength);
}

QString vehicleNumber(const Record& value) {
    QString out;
    // Unlike only(), this drops what it rejects, because a vehicle number is written without gaps.
    // Both check() and bill() use it, so the length that is tested is the length that is written.
    for (const QChar c : valueText(value))
        if (asciiLetterOrDigit(c)) out += c;
    return out.toUpper();
}

QString portalDate(const Record& text) {
    // Everything from the first T on is the time and is cut off; without a T the whole text is
    // kept.
    const QString date = valueText(text).section(QLatin1Char('T'), 0, 0);
    const QStringList parts = date.split(QLatin1Char('-'));
    // An empty or missing date splits into a single part and leaves here as empty text. With three
    // parts the order is turned round: 2025, 03, 05 becomes 05/03/2025.
    if (parts.size() != 3) return {};
    return parts[2] + "/" + parts[1] + "/" + parts[0];
}

// Reads the settings anew on every call. check() and bill() both start from this block, so the
// shop details that were tested are worked out in the same way as those that are written.
Record from() {
    const Record& s = Db::settings();
    const QString gstin = textField(s, "gstin").trimmed().toUpper();
    const QString shopName = textField(s, "shopName");
    const QString address = textField(s, "address");
    QString addr1 = address, addr2;
    if (address.size() > 100) {
        // The backward search starts at index 100, so the first part is at most 100 characters and
        // fits the 120 that bill() allows. The comma itself is dropped, and the blank that often
        // follows it is trimmed later by only(). With no usable comma the whole address stays in
        // addr1 and bill() cuts it.
        const qsizetype comma = address.lastIndexOf(QLatin1Char(','), 100);
        if (comma > 0) {
            addr1 = address.left(comma);
            addr2 = address.mid(comma + 1);
        }
    }
    std::optional<std::int64_t> pincode = toInt(field(s, "pincode"));
    if (!pincode) {
        // The PIN code from the settings wins; the address is searched only when that one does not
        // read as a number. The word boundaries keep six digits from being picked out of a longer
        // number such as a ten-digit phone number.
        static const QRegularExpression sixDigits(QStringLiteral("\\b(\\d{6})\\b"));
        QString last;
        // Each match overwrites the one before, so the last one stays: "Plot 100200, Rajkot
        // 360001" gives 360001. With no match the PIN code ends up null and check() reports it.
        for (auto it = sixDigits.globalMatch(address); it.hasNext();)
            last = it.next().captured(1);
        pincode = toInt(Record(last.toStdString()));
    }
    Record c = Record::object();
    c["gstin"] = gstin.toStdString();
    // A shop name made only of blanks counts as missing, and the legal name takes its place.
    c["name"] = (shopName.trimmed().isEmpty() ? textField(s, "legalName") : shopName).toStdString();
    c["addr1"] = addr1.toStdString();
    c["addr2"] = addr2.toStdString();
    c["place"] = textField(s, "city").toStdString();
    c["pincode"] = orNull(pincode);
    // The first two characters of a GSTIN are the state code, so one that starts with "24" gives
    // 24, Gujarat. If it is too short or does not start with digits, the state is null.
    c["state"] =
        orNull(gstin.size() >= 2 ? toInt(Record(gstin.left(2).toStdString())) : std::nullopt);
    return c;
}

// bill() does not repeat these checks. For a value it cannot read it writes null or a fallback
// such as 0, so this must run first and return an empty list before json() or excel() is called
// for the sale.
std::vector<QString> check(const Record& sale, const Record& details) {
    const Record c = from();
    std::vector<QString> problems;
    auto fail = [&](const QString& message) {
        // The same message can arise twice, for example from two items with the same name and a
        // bad HSN code. The list keeps the first, in rule order.
        if (std::find(problems.begin(), problems.end(), message) == problems.end())
            problems.push_back(message);
    };
    auto text = [&](const char* name) { return fieldText(details, name).trimmed(); };

    if (textField(c, "gstin").size() != 15)
        fail(QStringLiteral("Shop GSTIN is missing in Settings"));
    if (c["pincode"].is_null()) fail(QStringLiteral("Shop PIN code is missing in Settings"));
    if (textField(c, "place").isEmpty()) fail(QStringLiteral("Shop city is missing in Settings"));
    if (text("toName").isEmpty()) fail(QStringLiteral("Enter the customer name"));
    const QString toGstin = text("toGstin");
    // An unregistered customer may be entered as nothing at all or as URP in any case; bill()
    // writes URP for both. Anything else is tested for its length alone.
    if (!toGstin.isEmpty() && toGstin.compare(QLatin1String("URP"), Qt::CaseInsensitive) != 0 &&
        toGstin.size() != 15)
        fail(QStringLiteral("Customer GSTIN must be 15 characters (or leave it empty)"));
    if (text("toPlace").isEmpty()) fail(QStringLiteral("Enter the customer city"));
    const auto pin = toInt(field(details, "toPincode"));
    // The range also rules out a leading zero: "012345" reads as 12345 and is refused.
    if (!pin || *pin < 100000 || *pin > 999999)
        fail(QStringLiteral("Customer PIN code must be 6 digits"));
    const auto toState = toInt(field(details, "toState"));
    // The tax type is compared only once the customer state is a known one, so a missing state
    // gives one message and not a misleading second one about IGST.
    if (!toState || stateName(toState).isEmpty()) {
        fail(QStringLiteral("Choose the customer state"));
    } else if (const auto shopState = wholeNumber(c["state"])) {
        // With the shop in 24 and the customer in 27, the sale must carry the interState flag;
        // with both in 24 it must not. A sale without the flag counts as one within the state.
        const bool otherState = *shopState != *toState;
        const bool billInter = sale.value("interState", false) == true;
        if (otherState && !billInter)
            fail(
                QStringLiteral("The customer is in another state but this bill has CGST+SGST. "
                               "Make the bill again as inter-state (IGST)."));
        if (!otherState && billInter)
            fail(
                QStringLiteral("The customer is in your state but this bill has IGST. Make the "
                               "bill again without inter-state."));
    }
    const auto distance = toInt(field(details, "distance"));
    // An empty distance is refused although 0 is accepted, so the user has to type the 0 on
    // purpose.
    if (!distance || *distance < 0 || *distance > 4000)
        fail(QStringLiteral("Distance must be 0 to 4000 km (0 = let the portal work it out)"));
    // No mode means road. bill() falls back to the same 1, and the two must stay alike or the
    // rules below would test another mode than the one written.
    const std::int64_t mode = toInt(field(details, "transMode")).value_or(1);
    const QString transporterId = text("transporterId");
    if (!transporterId.isEmpty() && transporterId.size() != 15)
        fail(QStringLiteral("Transporter ID must be 15 characters"));
    // A road bill needs one of the two: with a transporter ID alone the vehicle may stay empty,
    // and bill() then leaves the vehicle type empty too.
    if (mode == 1) {
        const QString vehicle = vehicleNumber(field(details, "vehicleNo"));
        if (vehicle.isEmpty() && transporterId.isEmpty())
            fail(QStringLiteral("For road: enter the vehicle number, or the transporter ID"));
        // The length is taken after cleaning, so "GJ 05 ab-1234" counts as the 10 characters of
        // GJ05AB1234.
        if (!vehicle.isEmpty() && (vehicle.size() < 7 || vehicle.size() > 15))
            fail(QStringLiteral("Vehicle number looks wrong (example GJ05AB1234)"));
    } else if (text("transDocNo").isEmpty() || text("transDocDate").isEmpty()) {
        fail(QStringLiteral("For rail, air or ship: enter the transport document number and date"));
    }
    static const QRegularExpression hsnForm(QStringLiteral("^[0-9]{4,8}$"));
    const auto items = sale.find("items");
    if (items != sale.end() && items->is_array())
        for (const Record& item : *items)
            if (!hsnForm.match(fieldText(item, "hsn").trimmed()).hasMatch())
                fail("HSN code missing or wrong for \"" + textField(item, "name") +
                     "\" (4 to 8 digits)");
    return problems;
}

// The bill amounts are the totals stored in the sale, not a fresh sum of its items, so the file
// agrees with the invoice already given out. The customer and transport fields come from the
// details.
Record bill(const Record& sale, const Record& details) {
    const Record c = from();
    const bool inter = sale.value("interState", false) == true;
    auto cash = [&](const char* name) { return gst::r2(numberField(sale, name)); };
    auto str = [](const QString& s) { return Record(s.toStdString()); };

    Record items = Record::array();
    const auto saleItems = sale.find("items");
    if (saleItems != sale.end() && saleItems->is_array()) {
        for (const Record& item : *saleItems) {
            QStringList desc;
            // Parts without a value are skipped, so a "Shirt" of size "XL" and no colour reads
            // "Shirt XL" with no gap at the end.
            for (const char* part : {"name", "size", "color"})
                if (const QString v = fieldText(item, part); !v.isEmpty()) desc << v;
            const Record rate = field(item, "gstRate");
            const double rateValue = rate.is_number() ? rate.get<double>() : 0;
            Record o = Record::object();
            // The size is taken before the item is added, so numbering starts at 1.
            o["itemNo"] = items.size() + 1;
            o["productName"] = str(only(field(item, "name"), nameChars, 100));
            o["productDesc"] = str(only(Record(desc.join(' ').toStdString()), nameChars, 100));
            o["hsnCode"] = toInt(field(item, "hsn")).value_or(0);
            o["quantity"] = field(item, "qty");
            o["qtyUnit"] = "PCS";
            o["taxableAmount"] = gst::r2(numberField(item, "taxable"));
            // Within the state the rate is split in half: 5 gives 2.5 SGST, 2.5 CGST and 0 IGST.
            // Between states the whole rate goes to IGST and both halves are 0. A rate that is not
            // a number counts as 0.
            o["sgstRate"] = inter ? Record(0) : Record(rateValue / 2);
            o["cgstRate"] = inter ? Record(0) : Record(rateValue / 2);
            o["igstRate"] = inter ? (rate.is_number() ? rate : Record(0)) : Record(0);
            o["cessRate"] = 0;
            o["cessNonAdvol"] = 0;
            items.push_back(std::move(o));
        }
    }
    Record mainHsn = 0;
    double greatest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double taxable = items[i]["taxableAmount"].get<double>();
        // The bill takes the HSN code of its item with the greatest taxable amount. Of 500, 1200
        // and 1200 the second item wins, since a tie keeps the earlier one. The test for the first
        // item makes sure that a code is taken even when no amount is above 0; with no items it
        // stays 0.
        if (i == 0 || taxable > greatest) {
            greatest = taxable;
            mainHsn = items[i]["hsnCode"];
        }
    }

    const QString toGstin = fieldText(details, "toGstin").trimmed().toUpper();
    const QString vehicle = vehicleNumber(field(details, "vehicleNo"));
    Record b = Record::object();
    b["userGstin"] = c["gstin"];
    b["supplyType"] = "O";
    b["subSupplyType"] = 1;
    b["subSupplyDesc"] = "";
    b["docType"] = "INV";
    b["docNo"] = str(documentNumber(field(sale, "invoiceNo"), 16));
    b["docDate"] = str(portalDate(field(sale, "date")));
    b["transType"] = 1;
    b["fromGstin"] = c["gstin"];
    b["fromTrdName"] = str(only(c["name"], nameChars, 100));
    b["fromAddr1"] = str(only(c["addr1"], addressChars, 120));
    b["fromAddr2"] = str(only(c["addr2"], addressChars, 120));
    b["fromPlace"] = str(only(c["place"], addressChars, 50));
    b["fromPincode"] = c["pincode"];
    b["fromStateCode"] = c["state"];
    b["actualFromStateCode"] = c["state"];
    b["toGstin"] = str(toGstin.isEmpty() ? QStringLiteral("URP") : toGstin);
    b["toTrdName"] = str(only(field(details, "toName"), nameChars, 100));
    b["toAddr1"] = str(only(field(details, "toAddr1"), addressChars, 120));
    b["toAddr2"] = str(only(field(details, "toAddr2"), addressChars, 120));
    b["toPlace"] = str(only(field(details, "toPlace"), addressChars, 50));
    b["toPincode"] = orNull(toInt(field(details, "toPincode")));
    b["toStateCode"] = orNull(toInt(field(details, "toState")));
    b["actualToStateCode"] = b["toStateCode"];
    b["totalValue"] = cash("taxable");
    b["cgstValue"] = cash("cgst");
    b["sgstValue"] = cash("sgst");
    b["igstValue"] = cash("igst");
    b["cessValue"] = 0;
    b["TotNonAdvolVal"] = 0;
    // calcBill() makes roundOff the whole-rupee total less the sum of the lines, so it can be
    // negative: lines of 1049.60 give 0.40, and lines of 1050.30 give -0.30.
    b["OthValue"] = cash("roundOff");
    b["totInvValue"] = cash("grandTotal");
    b["transMode"] = toInt(field(details, "transMode")).value_or(1);
    b["transDistance"] = toInt(field(details, "distance")).value_or(0);
    b["transporterName"] = str(only(field(details, "transporterName"), addressChars, 100));
    b["transporterId"] = str(fieldText(details, "transporterId").trimmed().toUpper());
    b["transDocNo"] = str(documentNumber(field(details, "transDocNo"), 15));
    b["transDocDate"] = str(fieldText(details, "transDocDate").trimmed());
    b["vehicleNo"] = str(vehicle);
    b["vehicleType"] = vehicle.isEmpty() ? "" : "R";
    b["mainHsnCode"] = mainHsn;
    // The list is moved out here, so whatever reads items, such as the search for the main HSN
    // code, has to come before this line.
    b["itemList"] = std::move(items);
    return b;
}

QByteArray json(const std::vector<Bill>& bills) {
    Record file = Record::object();
    file["version"] = "1.0.0621";
    // Set up before the loop so that a call with no bills still writes an empty list rather than
    // leaving the key out.
    file["billLists"] = Record::array();
    for (const auto& [sale, details] : bills)
        file["billLists"].push_back(bill(sale, details));
    return QByteArray::fromStdString(file.dump(2, ' ', false, Record::error_handler_t::replace));
}

QByteArray excel(const std::vector<Bill>& bills) {
    xlsx::Sheet sheet{QStringLiteral("eWayBill"),
                      {{"Supply Type",
                        "Sub Type",
                        "Doc Type",
                        "Doc No",
                        "Doc Date",
                        "Transaction Type",
                        "From_OtherPartyName",
                        "From_GSTIN",
                        "From_Address1",
                        "From_Address2",
                        "From_Place",
                        "From_Pin Code",
                        "From_State",
                        "Dispatch_State",
                        "To_OtherPartyName",
                        "To_GSTIN",
                        "To_Address1",
                        "To_Address2",
                        "To_Place",
                        "To_Pin Code",
                        "To_State",
                        "Ship_To_State",
                        "Product",
                        "Description",
                        "HSN",
                        "Unit",
                        "Qty",
                        "Assessable Value",
                        "Tax Rate (S+C+I+Cess+Cess Non Advol)",
                        "CGST Amount",
                        "SGST Amount",
                        "IGST Amount",
                        "CESS Amount",
                        "CESS Non Advol Amount",
                        "Others",
                        "Total Invoice Value",
                        "Trans Mode",
                        "Distance (Km)",
                        "Trans Name",
                        "Trans ID",
                        "Trans DocNo",
                        "Trans Date",
                        "Vehicle No",
                        "Vehicle Type"}}};
    // The sheet wants the state as a name in capitals, so 24 becomes GUJARAT. A code outside the
    // table gives an empty cell.
    auto state = [](const Record& code) {
        return stateName(wholeNumber(code)).toUpper().toStdString();
    };
    for (const auto& [sale, details] : bills) {
        // Rows are filled from the same object that json() writes, so both files carry the same
        // cleaned texts and the same fallbacks.
        const Record b = bill(sale, details);
        // The bill's own fields, its invoice total among them, are repeated on the row of each
        // item. A bill without items adds no row.
        for (const Record& item : b["itemList"]) {
            const double taxable = item["taxableAmount"].get<double>();
            auto amount = [&](const char* rate) {
                // The sheet wants tax amounts per item where the JSON has only rates, so they are
                // worked out from the rounded taxable amount: 999.50 at 2.5 is 24.9875 and becomes
                // 24.99.
                return gst::r2(taxable * item[rate].get<double>() / 100);
            };
            // 2.5+2.5+0+0+0: rates without needless decimals.
            const QString rates = valueText(item["sgstRate"]) + "+" + valueText(item["cgstRate"]) +
                                  "+" + valueText(item["igstRate"]) + "+0+0";
            // Cells are matched to the headings by position alone, so a column added, moved or
            // removed here needs the same change in the heading row above. The fixed words differ
            // from the JSON on purpose of the format: PIECES for PCS, Regular for R.
            sheet.rows.push_back({"Outward",
                                  "Supply",
                                  "Tax Invoice",
                                  b["docNo"],
                                  b["docDate"],
                                  "Regular",
                                  b["fromTrdName"],
                                  b["fromGstin"],
                                  b["fromAddr1"],
                                  b["fromAddr2"],
                                  b["fromPlace"],
                                  b["fromPincode"],
                                  state(b["fromStateCode"]),
                                  state(b["actualFromStateCode"]),
                                  b["toTrdName"],
                                  b["toGstin"],
                                  b["toAddr1"],
                                  b["toAddr2"],
                                  b["toPlace"],
                                  b["toPincode"],
                                  state(b["toStateCode"]),
                                  state(b["actualToStateCode"]),
                                  item["productName"],
                                  item["productDesc"],
                                  item["hsnCode"],
                                  "PIECES",
                                  item["quantity"],
                                  item["taxableAmount"],
                                  rates.toStdString(),
                                  amount("cgstRate"),
                                  amount("sgstRate"),
                                  amount("igstRate"),
                                  0,
                                  0,
                                  b["OthValue"],
                                  b["totInvValue"],
                                  modeName(b["transMode"].get<std::int64_t>()),
                                  b["transDistance"],
                                  b["transporterName"],
                                  b["transporterId"],
                                  b["transDocNo"],
                                  b["transDocDate"],
                                  b["vehicleNo"],
                                  b["vehicleNo"].get<std::string>().empty() ? "" : "Regular"});
        }
    }
    // The heading row is part of the sheet from the start, so a call with no bills still gives a
    // sheet with headings.
    return xlsx::buildXlsx({sheet});
}

QString fileBaseName(const Record& sale) {
    QString name = textField(sale, "invoiceNo");
    // Each character is replaced one for one, so a slash in the invoice number cannot act as a
    // folder separator: "GST/2025-26/001" gives EWB_GST_2025-26_001.
    for (QChar& c : name)
        if (!asciiLetterOrDigit(c) && c != u'_' && c != u'-') c = QLatin1Char('_');
    return "EWB_" + name;
}

}  // namespace Eway
