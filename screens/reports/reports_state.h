// The Reports screen's state: the period, the figures of its report as tiles and card lines,
// and the two exports. A period is read on a worker thread from a snapshot of the records, so
// the counter never waits for a long year; a newer period supersedes a load still running, and
// what a load finds after the screen closed is dropped.
#pragma once

#include <atomic>
#include <memory>

#include <QDate>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include "kit/date_range.h"
#include "reports/report_lines.h"

class Report;

class ReportsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DateRangeBarState* range READ range CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString saleCaption READ saleCaption NOTIFY figuresChanged)
    Q_PROPERTY(QString saleValue READ saleValue NOTIFY figuresChanged)
    Q_PROPERTY(QString profitValue READ profitValue NOTIFY figuresChanged)
    Q_PROPERTY(bool profitNegative READ profitNegative NOTIFY figuresChanged)
    Q_PROPERTY(QString gstValue READ gstValue NOTIFY figuresChanged)
    Q_PROPERTY(QString expensesValue READ expensesValue NOTIFY figuresChanged)
    Q_PROPERTY(bool hasTopItems READ hasTopItems NOTIFY figuresChanged)
    Q_PROPERTY(bool gstinNote READ gstinNote NOTIFY figuresChanged)
    Q_PROPERTY(ReportLines* saleLines READ saleLines CONSTANT)
    Q_PROPERTY(ReportLines* gstLines READ gstLines CONSTANT)
    Q_PROPERTY(ReportLines* spendLines READ spendLines CONSTANT)
    Q_PROPERTY(ReportLines* profitLines READ profitLines CONSTANT)
    Q_PROPERTY(ReportLines* topLines READ topLines CONSTANT)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(QString exportText READ exportText NOTIFY exportChanged)
    Q_PROPERTY(double exportProgress READ exportProgress NOTIFY exportChanged)
    Q_PROPERTY(bool makingGstr1 READ makingGstr1 NOTIFY gstr1Changed)

public:
    explicit ReportsState(QObject* parent = nullptr);
    ~ReportsState() override;

    // Everything the screen shows of one report, made on the worker with the report.
    struct Shown {
        QString saleCaption, saleValue, profitValue, gstValue, expensesValue;
        bool profitNegative = false;
        std::vector<ReportLines::Line> sale, gst, spend, profit, top;
    };
    static Shown shownOf(const Report& report);

    DateRangeBarState* range() { return &m_range; }
    bool loaded() const { return m_report != nullptr; }
    bool loading() const { return m_loading; }
    QString saleCaption() const { return m_shown.saleCaption; }
    QString saleValue() const { return m_shown.saleValue; }
    QString profitValue() const { return m_shown.profitValue; }
    bool profitNegative() const { return m_shown.profitNegative; }
    QString gstValue() const { return m_shown.gstValue; }
    QString expensesValue() const { return m_shown.expensesValue; }
    bool hasTopItems() const { return !m_shown.top.empty(); }
    bool gstinNote() const { return m_gstinNote; }
    ReportLines* saleLines() { return &m_saleLines; }
    ReportLines* gstLines() { return &m_gstLines; }
    ReportLines* spendLines() { return &m_spendLines; }
    ReportLines* profitLines() { return &m_profitLines; }
    ReportLines* topLines() { return &m_topLines; }
    bool exporting() const { return m_export != nullptr; }
    QString exportText() const;
    double exportProgress() const;

    // The report that shows now; none until the first load ends.
    std::shared_ptr<const Report> report() const { return m_report; }

    // Reads the period again (on opening, a new period, a change from sync).
    Q_INVOKABLE void load();
    // The two exports: built on a worker with their progress shown, then offered to save.
    Q_INVOKABLE void exportPdf() { startExport(false); }
    Q_INVOKABLE void exportExcel() { startExport(true); }
    // The chosen month's GSTR-1 return file, made on a worker and offered to save; bills with a
    // wrong customer GSTIN are asked about first (gstr1_file.cpp).
    Q_INVOKABLE void exportGstr1();
    bool makingGstr1() const { return m_makingGstr1; }

signals:
    void loadedChanged();
    void loadingChanged();
    void figuresChanged();
    void exportChanged();
    // A load ended and its figures show (tests wait for it).
    void shown();
    // An export's bytes are ready and went to the save dialog, or the build failed.
    void exportEnded();
    // The GSTR-1 file started, or ended: saved, asked about, refused or failed.
    void gstr1Changed();

public:
    // What an export's worker and this state share: the worker writes the progress, the state
    // reads it on a timer and raises `cancelled` when the screen goes.
    struct ExportJob {
        bool excel = false;
        std::atomic<double> progress{0};
        std::atomic<bool> cancelled{false};
    };

private:
    void setLoading(bool loading);
    void startExport(bool excel);
    void finishExport();

    DateRangeBarState m_range;
    ReportLines m_saleLines, m_gstLines, m_spendLines, m_profitLines, m_topLines;
    std::shared_ptr<const Report> m_report;
    Shown m_shown;
    bool m_gstinNote = false;
    bool m_loading = false;
    // A load asked for while one runs: it starts when that one ends, whose result is then old.
    bool m_again = false;
    std::shared_ptr<ExportJob> m_export;
    QTimer m_progressTimer;
    bool m_makingGstr1 = false;
};
