// The bill of the hand-checked e-way file (tests/fixtures/eway_expected.json): the shop's
// settings, the sale and the details typed for it.
#pragma once

#include "store/record.h"
#include "store/settings.h"

namespace eway_fixture {

// Writes through Db, so the settings stay in the store for whatever reads them next. The pincode
// is blank while the address ends in 395003, leaving that text as the only place the shop's PIN
// appears; the GSTIN is kept in lower case.
inline void useShop() {
    Db::saveSettings(Record{{"shopName", "ZELMAR CLOTHING"},
                            {"address", "12, Station Road, Near Clock Tower, Surat 395003"},
                            {"city", "Surat"},
                            {"pincode", ""},
                            {"gstin", "24abcde1234f1z5"}});
}

inline Record sale(bool interState = false) {
    // The uneven input is part of the fixture: the second item has no color key, an empty size,
    // blanks around its hsn and a qty of 1.5, and the bill's taxable carries three decimals.
    Record s = Record::parse(R"({
        "invoiceNo": "INV/2025-26/7", "date": "2025-03-05", "createdAt": "2025-03-05T11:00:00.000",
        "customerName": "Mehta Traders", "customerGstin": "", "interState": false,
        "items": [
          {"name": "Cotton Shirt", "size": "M", "color": "Red", "hsn": "6105", "qty": 2,
           "taxable": 855.43, "gstRate": 5, "tax": 42.77, "total": 898.2},
          {"name": "Kurta & Pyjama", "size": "", "hsn": " 6109 ", "qty": 1.5,
           "taxable": 1016.95, "gstRate": 12, "tax": 122.03, "total": 1138.98}
        ],
        "taxable": 1872.384, "cgst": 72.44, "sgst": 72.43, "igst": 0.0, "roundOff": -0.25,
        "grandTotal": 2017.0})");
    // Replaces only the flag parsed above; with true, the amounts still read cgst 72.44, sgst
    // 72.43 and igst 0.
    s["interState"] = interState;
    return s;
}
inline Record details() {
    // Values stay as typed, such as blanks inside the PIN and a day-first date; distance is text,
    // while toState and transMode are numbers.
    return Record{{"toName", "Mehta Traders (Pvt)"},
                  {"toGstin", "24aaacm1234k1z9"},
                  {"toAddr1", "Shop 4, Ring Road"},
                  {"toAddr2", "Near Bus Stand; Gate #2"},
                  {"toPlace", "Surat"},
                  {"toPincode", " 395 002 "},
                  {"distance", "12"},
                  {"vehicleNo", "gj 05 ab 1234"},
                  {"transporterName", "Shree Logistics"},
                  {"transporterId", ""},
                  {"transDocNo", "LR 556/25"},
                  {"transDocDate", "05/03/2025"},
                  {"toState", 24},
                  {"transMode", 1}};
}

}  // namespace eway_fixture
