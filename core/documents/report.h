// Report: the figures of one period of days (sales, GST collected and paid, purchases,
// expenses, profit estimates) computed from the saved records on every call, and its exports
// as an A4 PDF and a seven-sheet spreadsheet.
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
    // Reads the sales, purchases, expenses and general purchases dated from `from` to `to`,
    // both days included, each ordered by date and then by key.
    static Report load(QDate from, QDate to);
    // The same read from a snapshot, so that it may run on another thread while the counter
    // goes on writing.
    static Report load(const Db::Snapshot& snapshot, QDate from, QDate to);
    // A report over records already read (in the same order as load gives them).
    Report(QDate from, QDate to, std::vector<Record> sales, std::vector<Record> purchases,
           std::vector<Record> expenses, std::vector<Record> general);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    const std::vector<Record>& sales() const { return m_sales; }
    const std::vector<Record>& purchases() const { return m_purchases; }
    const std::vector<Record>& expenses() const { return m_expenses; }
    const std::vector<Record>& general() const { return m_general; }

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

    // Σ of a field over records; a missing or non-numeric value counts 0.
    static double sum(const std::vector<Record>& records, const char* field);
    // The value rounded to paise, or 0 when it is not a number.
    static double d(const Record& value);

private:
    QDate m_from, m_to;
    std::vector<Record> m_sales, m_purchases, m_expenses, m_general;
};
