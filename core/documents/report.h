// Report: the figures of one period of days (sales, GST collected and paid, purchases,
// expenses, profit estimates) computed from the saved records on every call, and its exports
// as an A4 PDF and a seven-sheet spreadsheet.
//
// A report keeps of each record only the fields its figures and exports read, taken straight
// from the stored text: a year of bills is a few megabytes rather than the hundred that whole
// records would take, and reading it costs little more than parsing the texts.
#pragma once

#include <functional>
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
    // The fields of the records that the figures and exports read. Amounts are 0 when missing
    // or not numbers; texts the exports pass on as stored keep their stored value (null when
    // missing).
    struct Item {
        Record name, size, color;                      // as stored; null when missing
        QString hsn;                                   // the text, "" when missing or not a text
        Record qty = 0, discountPct = 0, gstRate = 0;  // numbers as stored, 0 when missing
        double costPrice = 0, price = 0, taxable = 0, tax = 0, total = 0;
    };
    struct Sale {
        QString date;  // the record's date text
        Record invoiceNo, customerName, customerPhone, customerGstin, paymentMode, createdBy;
        double grandTotal = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, roundOff = 0;
        bool interState = false;
        std::vector<Item> items;
    };
    struct Purchase {
        QString date;
        Record supplierName, billNo, note;
        double taxable = 0, tax = 0, total = 0, paid = 0;
    };
    // An expense or a general purchase.
    struct Spending {
        QString date;
        Record category, note, mode, item, vendor;
        double amount = 0, gst = 0;
    };

    // Reads the sales, purchases, expenses and general purchases dated from `from` to `to`,
    // both days included, each ordered by date and then by key.
    static Report load(QDate from, QDate to);
    // The same read from a snapshot, so that it may run on another thread while the counter
    // goes on writing.
    static Report load(const Db::Snapshot& snapshot, QDate from, QDate to);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    const std::vector<Sale>& sales() const { return m_sales; }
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
    double gstPayable() const;
    double purchase() const;
    double purchaseDue() const;
    double expense() const;
    double generalTotal() const;
    // Keys in the order first met; a record without the field counts under "Other".
    Totals expenseByCategory() const;
    Totals byMode() const;
    double cost() const;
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

private:
    Report(QDate from, QDate to) : m_from(from), m_to(to) {}

    QDate m_from, m_to;
    std::vector<Sale> m_sales;
    std::vector<Purchase> m_purchases;
    std::vector<Spending> m_expenses, m_general;
};
