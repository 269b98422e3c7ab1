// Gstr1: the month's GSTR-1 return file in the JSON form the GST portal's offline tool imports,
// made from the stored bills and credit notes (deleted ones count as cancelled documents), and
// the GSTIN check the customer GSTINs must pass before a bill can go in as a supply to a
// registered buyer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QString>

#include "documents/report.h"
#include "store/db.h"
#include "store/record.h"

namespace gstin {

// Why the text is not a GSTIN ("" when it is one): the 15-character pattern (state code, PAN,
// entity code, Z, check character), a state code of the GST state list, and the check
// character of the other fourteen. 27AAPFU0939F1ZV passes.
QString problem(const QString& text);
// The check character that the first fourteen characters call for; '\0' when one of them is
// not a digit or a capital letter.
char checkCharacter(const QString& first14);

}  // namespace gstin

class Gstr1 {
public:
    // A bill or credit note the file cannot carry as it stands, named by its number.
    struct Problem {
        QString invoiceNo;
        QString reason;
        // A malformed customer GSTIN: the user may choose to report the bill as a supply to an
        // unregistered customer instead; every other problem has to be corrected on the bill.
        bool gstin = false;
    };

    // The 1st to the last day of one month: the only periods the return is made for.
    static bool wholeMonth(QDate from, QDate to);

    // Reads the bills and credit notes dated in the month, live ones and those in the recycle
    // bin, and the bills the notes were made against, with the current settings. Throws UserError
    // for a period that is not one whole month or a shop GSTIN that is missing or not a GSTIN.
    static Gstr1 build(QDate from, QDate to);
    // The same from a snapshot and the settings given, so that it may run on another thread.
    static Gstr1 build(const Db::Snapshot& snapshot, const Record& settings, QDate from, QDate to);

    // The problems in bill order, then those of the credit notes in their order; with
    // asUnregistered the GSTIN ones are gone.
    std::vector<Problem> problems(bool asUnregistered = false) const;
    // The file: UTF-8 JSON indented by two. Bills with a malformed GSTIN, and the credit notes
    // against them, go in as supplies to unregistered customers when asUnregistered, else they
    // are left out; the caller writes the file only when problems(asUnregistered) is empty.
    QByteArray json(bool asUnregistered = false) const;

    // 032025 for March 2025.
    QString period() const;
    // GSTR1_032025.json.
    QString fileName() const;
    // The month's live bills and the deleted ones found in the recycle bin.
    int bills() const { return static_cast<int>(m_bills.sales.size()); }
    int cancelled() const { return static_cast<int>(m_cancelled.size()); }
    // The month's live credit notes.
    int creditNotes() const { return static_cast<int>(m_bills.creditNotes.size()); }

private:
    Gstr1() = default;

    QDate m_month;
    std::string m_gstin;
    int m_shopState = 0;
    Report::Bills m_bills;                      // read as the period report reads them
    std::vector<std::string> m_cancelled;       // invoice numbers of the month's deleted bills
    std::vector<std::string> m_cancelledNotes;  // numbers of the month's deleted credit notes
    // The bill each credit note was made against, by the note's place; none when that bill is
    // no longer stored. Their fields point into m_bills or m_earlier, which copies share.
    std::vector<std::optional<Report::Sale>> m_originals;
    std::vector<Report::Bills> m_earlier;  // the days of other months that hold such bills
};
