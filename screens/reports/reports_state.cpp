// The period report on screen. A load takes a snapshot here (next to nothing) and reads and sums
// the period on a worker; one load runs at a time, and a period asked for meanwhile starts when it
// ends, the older figures being dropped. Exports build their bytes on a worker too, their progress
// read here on a timer, and hand them to the save dialog only while the screen is still open.
#include "reports/reports_state.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QLocale>
#include <QtConcurrent>

#include "clock.h"
#include "documents/number_text.h"
#include "documents/report.h"
#include "errors.h"
#include "kit/files.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "sales/gst.h"
#include "store/settings.h"
#include "ui_text.h"

namespace {

using Line = ReportLines::Line;

Line line(const QString& label, double amount, const QString& kind = QStringLiteral("line"),
          const QString& tone = {}) {
    return Line{label, ui::money(amount), kind, tone};
}

Line rule() {
    return Line{{}, {}, QStringLiteral("rule"), {}};
}

QString goodOrBad(double amount) {
    return amount >= 0 ? QStringLiteral("good") : QStringLiteral("bad");
}

QString noteCount(int notes) {
    return notes == 1 ? QStringLiteral("1 credit note")
                      : QStringLiteral("%1 credit notes").arg(notes);
}

// The report's figures with the texts made, on the worker, ready to show.
struct Loaded {
    std::shared_ptr<const Report> report;
    ReportsState::Shown shown;
    QString error;
};

// An export's bytes, or why there are none.
struct Built {
    QByteArray bytes;
    bool stopped = false;  // the screen closed
    QString error;         // what failed, when the document could not be made
};

// Thrown from the progress callback to stop an export whose screen closed.
struct Stopped {};

}  // namespace

ReportsState::ReportsState(QObject* parent) : QObject(parent) {
    const QDate today = Clock::today();
    m_range.setFrom(QDate(today.year(), today.month(), 1));
    m_range.setTo(today);
    connect(&m_range, &DateRangeBarState::chosen, this, [this](QDate from, QDate to) {
        if (from == m_range.from() && to == m_range.to()) return;
        m_range.setFrom(from);
        m_range.setTo(to);
        load();
    });
    new LiveReload(this, [this] { load(); });
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &ReportsState::exportChanged);
    load();
}

ReportsState::~ReportsState() {
    // A running export stops at its next step; a running load's result goes nowhere.
    if (m_export) m_export->cancelled = true;
}

ReportsState::Shown ReportsState::shownOf(const Report& r) {
    Shown s;
    // Credit notes add their lines only to a period that has some.
    const auto notes = static_cast<int>(r.creditNotes().size());
    if (notes == 0) {
        s.saleCaption = QStringLiteral("Sale (%1 bills)").arg(r.bills());
        s.saleValue = ui::money(r.sale());
    } else {
        // Short enough for a phone's tile: the card below names the credit notes.
        s.saleCaption = QStringLiteral("Net sale (%1 bills, %2 %3)")
                            .arg(r.bills())
                            .arg(notes)
                            .arg(notes == 1 ? QStringLiteral("return") : QStringLiteral("returns"));
        s.saleValue = ui::money(r.netSale());
    }
    s.profitValue = ui::money(r.netProfit());
    s.profitNegative = r.netProfit() < 0;
    s.gstValue = ui::money(r.gstPayable());
    s.expensesValue = ui::money(r.expense() + r.generalTotal());

    s.sale.push_back(line(QStringLiteral("Total sale (incl. GST)"), r.sale(), "bold"));
    for (const auto& [mode, amount] : r.byMode())
        s.sale.push_back(line(mode, amount, "sub"));
    if (notes > 0) {
        s.sale.push_back(
            line(QStringLiteral("Returns (%1)").arg(noteCount(notes)), r.returns(), "line", "bad"));
        s.sale.push_back(line(QStringLiteral("Net sale (incl. GST)"), r.netSale(), "bold"));
    }

    s.gst = {line(QStringLiteral("Taxable value of sales"), r.saleTaxable()),
             line(QStringLiteral("CGST collected"), r.cgst()),
             line(QStringLiteral("SGST collected"), r.sgst()),
             line(QStringLiteral("IGST collected"), r.igst())};
    if (notes > 0) {
        s.gst.push_back(line(QStringLiteral("Taxable value of returns"), r.returnTaxable()));
        s.gst.push_back(line(QStringLiteral("GST on returns (credit notes)"), r.returnGst()));
        s.gst.push_back(line(QStringLiteral("Net GST collected"),
                             gst::r2(r.outputGst() - r.returnGst()), "bold"));
        for (const Report::RateRow& rate : r.netByRate())
            s.gst.push_back(line(QStringLiteral("At %1%").arg(shortestNumber(Report::d(rate.rate))),
                                 rate.netTax(), "sub"));
    }
    s.gst.push_back(line(QStringLiteral("GST paid on purchases (input)"), r.inputGst()));
    s.gst.push_back(rule());
    s.gst.push_back(line(notes > 0
                             ? QStringLiteral("Approx. GST payable (output - returns - input)")
                             : QStringLiteral("Approx. GST payable (output - input)"),
                         r.gstPayable(), "bold", "warn"));

    s.spend = {line(QStringLiteral("Purchase"), r.purchase()),
               line(QStringLiteral("Due to suppliers (purchase - paid)"), r.purchaseDue(), "line",
                    r.purchaseDue() > 0 ? QStringLiteral("bad") : QString()),
               line(QStringLiteral("Expense"), r.expense())};
    for (const auto& [category, amount] : r.expenseByCategory())
        s.spend.push_back(line(category, amount, "sub"));
    s.spend.push_back(line(QStringLiteral("General purchase"), r.generalTotal()));

    s.profit = {line(QStringLiteral("Sale (excl. GST)"), r.saleTaxable()),
                line(QStringLiteral("Cost of goods sold"), r.cost())};
    if (notes > 0)
        s.profit.push_back(line(QStringLiteral("Margin of returned pieces"), r.returnMargin()));
    s.profit.push_back(line(QStringLiteral("Gross profit"), r.grossProfit(), "bold"));
    s.profit.push_back(rule());
    s.profit.push_back(line(QStringLiteral("Net profit (after expenses)"), r.netProfit(), "bold",
                            goodOrBad(r.netProfit())));

    int place = 0;
    for (const auto& [name, qty] : r.topItems())
        s.top.push_back(Line{QString::number(++place) + QStringLiteral(".  ") + name,
                             shortestNumber(qty) + QStringLiteral(" pcs"),
                             "line",
                             {}});
    return s;
}

void ReportsState::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    emit loadingChanged();
}

void ReportsState::load() {
    if (m_loading) {
        m_again = true;
        return;
    }
    std::shared_ptr<const Db::Snapshot> snapshot;
    try {
        snapshot = Db::snapshot();
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the report. Try again.")));
        return;
    }
    setLoading(true);
    m_again = false;
    const QDate from = m_range.from();
    const QDate to = m_range.to();
    QFuture<Loaded> future = QtConcurrent::run([snapshot, from, to] {
        Loaded out;
        try {
            auto report = std::make_shared<const Report>(Report::load(*snapshot, from, to));
            out.shown = shownOf(*report);
            out.report = std::move(report);
        } catch (const std::exception& e) {
            out.error = failureText(e, QStringLiteral("Could not load the report. Try again."));
        }
        return out;
    });
    // The watcher tells this state, always through its event loop and never once it is gone.
    auto* watcher = new QFutureWatcher<Loaded>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        Loaded loaded = watcher->result();
        watcher->deleteLater();
        setLoading(false);
        if (m_again) {
            load();  // the period or the records changed meanwhile: these figures are old
            return;
        }
        if (!loaded.error.isEmpty()) {
            ui::toast(loaded.error);  // the last figures stay
            return;
        }
        const bool first = m_report == nullptr;
        m_report = std::move(loaded.report);
        m_shown = std::move(loaded.shown);
        const auto gstin = Db::settings().find("gstin");
        m_gstinNote = gstin != Db::settings().end() && gstin->is_string() &&
                      gstin->get_ref<const std::string&>().empty();
        m_saleLines.setLines(m_shown.sale);
        m_gstLines.setLines(m_shown.gst);
        m_spendLines.setLines(m_shown.spend);
        m_profitLines.setLines(m_shown.profit);
        m_topLines.setLines(m_shown.top);
        emit figuresChanged();
        if (first) emit loadedChanged();
        emit shown();
    });
    watcher->setFuture(future);
}

QString ReportsState::exportText() const {
    if (!m_export) return {};
    const int percent = static_cast<int>(m_export->progress.load() * 100);
    return (m_export->excel ? QStringLiteral("Making the spreadsheet… ")
                            : QStringLiteral("Making the PDF… ")) +
           QString::number(percent) + QLatin1Char('%');
}

double ReportsState::exportProgress() const {
    return m_export ? m_export->progress.load() : 0;
}

void ReportsState::startExport(bool excel) {
    if (!m_report || m_export) return;
    auto job = std::make_shared<ExportJob>();
    job->excel = excel;
    m_export = job;
    m_progressTimer.start();
    emit exportChanged();
    const std::shared_ptr<const Report> report = m_report;
    const Record settings = Db::settings();
    const QDateTime madeOn = Clock::now();
    const QString name =
        report->fileName() + (excel ? QStringLiteral(".xlsx") : QStringLiteral(".pdf"));
    QFuture<Built> future = QtConcurrent::run([job, report, settings, madeOn] {
        Built out;
        const auto progress = [&job](double done) {
            if (job->cancelled) throw Stopped{};
            job->progress = done;
        };
        try {
            out.bytes = job->excel ? report->excel(settings, progress)
                                   : report->pdf(settings, madeOn, progress);
        } catch (const Stopped&) {
            out.stopped = true;
        } catch (const std::exception& e) {
            out.error = failureText(e, job->excel ? QStringLiteral("Could not make the spreadsheet")
                                                  : QStringLiteral("Could not make the PDF"));
        }
        return out;
    });
    auto* watcher = new QFutureWatcher<Built>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, name] {
        const Built built = watcher->result();
        watcher->deleteLater();
        finishExport();
        // A document that could not be made is not offered; the staff learn why, and the
        // buttons work again.
        if (!built.error.isEmpty())
            ui::toast(built.error);
        else if (!built.stopped)
            files::saveBytes(this, name, built.bytes);
        emit exportEnded();
    });
    watcher->setFuture(future);
}

void ReportsState::finishExport() {
    m_progressTimer.stop();
    m_export.reset();
    emit exportChanged();
}
