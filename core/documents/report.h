// Report: the figures of one period of days (sales and the credit notes that give part of them
// back, GST collected and paid, purchases, expenses, profit estimates) computed from the saved
// records as they stood when it was read (the bills' sums once, the rest on every call), and its
// exports as an A4 PDF and a nine-sheet spreadsheet.
//
// A report keeps of each record only the fields its figures and exports read, taken straight
// from the stored text into a few blocks of its own (no allocation per field or per bill): a
// year of bills is about ten megabytes rather than the hundred that whole records would take,
// and reading it costs little more than parsing the texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include "store/db.h"
#include "store/record.h"

class Report {
public:
    // A field as stored, without a heap copy of its own: a text points into the report's own
    // buffer, a number or true/false is held as it is, a list or map as its JSON text. Copies of
    // a report share that buffer.
    class Field {
    public:
        enum class Kind : std::uint8_t { Null, Text, Whole, Unsigned, Real, Bool, Json };
        Field() = default;
        // A text or JSON text whose bytes stay where they are for as long as the field is read.
        static Field text(std::string_view bytes, Kind kind = Kind::Text) {
            Field f(kind);
            f.m_text = bytes.data();
            f.m_size = static_cast<std::uint32_t>(bytes.size());
            return f;
        }
        static Field whole(std::int64_t v) {
            Field f(Kind::Whole);
            f.m_whole = v;
            return f;
        }
        static Field unsignedWhole(std::uint64_t v) {
            Field f(Kind::Unsigned);
            f.m_unsigned = v;
            return f;
        }
        static Field real(double v) {
            Field f(Kind::Real);
            f.m_real = v;
            return f;
        }
        static Field boolean(bool v) {
            Field f(Kind::Bool);
            f.m_bool = v;
            return f;
        }

        Kind kind() const { return m_kind; }
        bool isNull() const { return m_kind == Kind::Null; }
        bool isText() const { return m_kind == Kind::Text; }
        bool isNumber() const {
            return m_kind == Kind::Whole || m_kind == Kind::Unsigned || m_kind == Kind::Real;
        }
        bool isWhole() const { return m_kind == Kind::Whole || m_kind == Kind::Unsigned; }
        // The text of a text field, else "".
        std::string_view text() const {
            return m_kind == Kind::Text ? std::string_view(m_text, m_size) : std::string_view();
        }
        // The number of a number field, else 0.
        double number() const;
        // The whole number of a whole field (an unsigned one as nlohmann::json converts it).
        std::int64_t wholeNumber() const;
        // The value as a Record: null, text, number, true/false or the parsed list or map.
        Record record() const;

    private:
        explicit Field(Kind kind) : m_kind(kind) {}
        Kind m_kind = Kind::Null;
        std::uint32_t m_size = 0;  // bytes of a text or JSON text
        union {
            const char* m_text = nullptr;
            std::int64_t m_whole;
            std::uint64_t m_unsigned;
            double m_real;
            bool m_bool;
        };
    };

    // The fields of the records that the figures and exports read. Amounts are 0 when missing
    // or not numbers; texts the exports pass on as stored keep their stored value (null when
    // missing).
    struct Item {
        Field name, size, color;  // as stored; null when missing
        Field hsn;                // the text, null when missing or not a text
        Field qty = Field::whole(0), discountPct = Field::whole(0),
              gstRate = Field::whole(0);  // numbers as stored, whole 0 when missing
        double costPrice = 0, price = 0, taxable = 0, tax = 0, total = 0;
    };
    struct Sale {
        Field date;  // the record's date text
        Field invoiceNo, customerName, customerPhone, customerGstin, paymentMode, createdBy;
        Field ewayState;  // the state of the bill's e-way details (toState), null when missing
        double grandTotal = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, roundOff = 0;
        double byCreditNote = 0;  // the part an exchange bill paid with a credit note
        bool interState = false;
        std::span<const Item> items;  // held by the report
    };
    // A credit note reads as the part of a bill it gives back: `invoiceNo` is that bill's number,
    // the amounts and lines are those returned, and the date is the note's own.
    struct CreditNote : Sale {
        Field creditNoteNo, invoiceDate, reason, refundMode;
    };
    struct Purchase {
        Field date;
        Field supplierName, billNo, note;
        double taxable = 0, tax = 0, total = 0, paid = 0;
    };
    // An expense or a general purchase.
    struct Spending {
        Field date;
        Field category, note, mode, item, vendor;
        double amount = 0, gst = 0;
    };

    // Reads the sales, credit notes, purchases, expenses and general purchases dated from `from`
    // to `to`, both days included, each ordered by date and then by key.
    static Report load(QDate from, QDate to);
    // The same read from a snapshot, so that it may run on another thread while the counter
    // goes on writing.
    static Report load(const Db::Snapshot& snapshot, QDate from, QDate to);

    // What a report holds besides its record lists: the texts its fields point to and the
    // bills' lines. Shared by copies of a report.
    struct Storage;
    // The bills and credit notes alone, read as load reads bills, for a document made from
    // nothing else (the GSTR-1 file); their fields point into the storage, which they keep.
    struct Bills {
        std::vector<Sale> sales;
        std::vector<CreditNote> creditNotes;
        std::shared_ptr<const Storage> storage;
    };
    static Bills loadBills(const Db::Snapshot& snapshot, QDate from, QDate to);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    const std::vector<Sale>& sales() const { return m_sales; }
    const std::vector<CreditNote>& creditNotes() const { return m_creditNotes; }
    const std::vector<Purchase>& purchases() const { return m_purchases; }
    const std::vector<Spending>& expenses() const { return m_expenses; }
    const std::vector<Spending>& general() const { return m_general; }

    using Totals = std::vector<std::pair<QString, double>>;

    int bills() const { return static_cast<int>(m_sales.size()); }
    double sale() const;
    double saleTaxable() const;
    double cgst() const;
    double sgst() const;
    double igst() const;
    double outputGst() const;
    double inputGst() const;
    // Output GST less the GST given back on credit notes, less the input GST.
    double gstPayable() const;

    // What the period's credit notes gave back: their value, taxable value and GST, the cost of
    // the returned pieces (back in stock) and so the margin those pieces no longer earn.
    double returns() const;
    double returnTaxable() const;
    double returnCgst() const;
    double returnSgst() const;
    double returnIgst() const;
    double returnGst() const;
    double returnCost() const;
    double returnMargin() const;
    // The sale and its taxable value less the returns.
    double netSale() const;
    double netTaxable() const;
    double purchase() const;
    double purchaseDue() const;
    double expense() const;
    double generalTotal() const;
    // Keys in the order first met; a record without the field counts under "Other".
    Totals expenseByCategory() const;
    Totals byMode() const;
    double cost() const;
    // The sales' taxable value less their cost, less the returned pieces' margin.
    double grossProfit() const;
    double netProfit() const;
    // The ten item names sold most, by quantity, highest first.
    Totals topItems() const;

    struct HsnRow {
        QString hsn;
        Record rate;  // whole number as the bills hold it
        Record qty;   // whole while every quantity added was whole
        double taxable = 0, cgst = 0, sgst = 0, igst = 0, total = 0;
    };
    // One row per HSN code and GST rate, sorted by the code followed by the rate's digits.
    std::vector<HsnRow> hsnSummary() const;

    struct RateRow {
        Record rate;  // as the lines hold it
        double soldTaxable = 0, soldTax = 0, returnedTaxable = 0, returnedTax = 0;
        double netTaxable() const;
        double netTax() const;
    };
    // The taxable value and GST of the sold and the returned lines by GST rate, lowest rate
    // first; each running value is rounded after each addition, as in the HSN rows.
    std::vector<RateRow> netByRate() const;

    // 01 Mar 2025 to 31 Mar 2025.
    QString period() const;
    // ZELMAR_Report_01Mar25_31Mar25, without extension.
    QString fileName() const;

    struct SummaryRow {
        QString label;
        Record value;  // the bill count as a whole number, amounts as real numbers
    };
    std::vector<SummaryRow> summaryRows() const;

    // Told how much of an export is done, from 0 to 1, on the thread that builds it; it may
    // throw to stop the export.
    using Progress = std::function<void(double)>;

    // The A4 report (header and page numbers on every page) and the spreadsheet, with the
    // shop's current settings and made now.
    QByteArray pdf() const;
    QByteArray excel() const;
    // The same from the settings given, so that they can be built on another thread.
    QByteArray pdf(const Record& settings, const QDateTime& madeOn,
                   const Progress& progress = {}) const;
    QByteArray excel(const Record& settings, const Progress& progress = {}) const;

    // The value rounded to paise, or 0 when it is not a number.
    static double d(const Record& value);

    // Frees raw room for lines, which need no destructor.
    struct RawDelete {
        void operator()(Item* room) const { ::operator delete(room); }
    };

private:
    Report(QDate from, QDate to) : m_from(from), m_to(to) {}

    // The sums of bills or of credit notes, made once when the report is read.
    struct Sums {
        double sale = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, cost = 0;
        Totals byMode;
    };

    QDate m_from, m_to;
    std::shared_ptr<const Storage> m_storage;
    Sums m_sums, m_returns;
    std::vector<Sale> m_sales;
    std::vector<CreditNote> m_creditNotes;
    std::vector<Purchase> m_purchases;
    std::vector<Spending> m_expenses, m_general;
};

// The text of a text field, else "" (as textOf gives for a Record).
QString textOf(const Report::Field& value);
