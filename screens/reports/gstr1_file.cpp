// The Reports screen's "GSTR-1 file": the chosen month read from a snapshot and made into the
// return file on a worker. Bills with a wrong customer GSTIN are named in a question, and the
// file goes to the save dialog only once the user chose to report them as unregistered; bills
// that need correcting on the bill itself are named in a message and nothing is offered.
#include <algorithm>

#include <QFutureWatcher>
#include <QPointer>
#include <QStringList>
#include <QtConcurrent>

#include "documents/gstr1.h"
#include "errors.h"
#include "kit/files.h"
#include "kit/shell.h"
#include "reports/reports_state.h"
#include "store/settings.h"

namespace {

// What the worker made: the file as it stands and as it would be with the bills of a wrong
// GSTIN reported as unregistered, or why there is none.
struct Made {
    QString fileName;
    std::vector<Gstr1::Problem> problems, remaining;  // as it stands; after that choice
    QByteArray bytes, asUnregistered;
    QString error;
};

QString listed(const std::vector<Gstr1::Problem>& problems, std::size_t shown) {
    QStringList lines;
    for (std::size_t i = 0; i < problems.size() && i < shown; ++i)
        lines << problems[i].invoiceNo + QStringLiteral(": ") + problems[i].reason;
    if (problems.size() > shown)
        lines << QStringLiteral("and %1 more").arg(problems.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void ReportsState::exportGstr1() {
    if (m_makingGstr1) return;
    const QDate from = m_range.from();
    const QDate to = m_range.to();
    if (!Gstr1::wholeMonth(from, to)) {
        ui::toast(
            QStringLiteral("The GSTR-1 file is made for one whole month: choose its first "
                           "to its last day."));
        return;
    }
    std::shared_ptr<const Db::Snapshot> snapshot;
    try {
        snapshot = Db::snapshot();
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not make the GSTR-1 file")));
        return;
    }
    const Record settings = Db::settings();
    m_makingGstr1 = true;
    emit gstr1Changed();
    QFuture<Made> future = QtConcurrent::run([snapshot, settings, from, to] {
        Made out;
        try {
            const Gstr1 g = Gstr1::build(*snapshot, settings, from, to);
            out.fileName = g.fileName();
            out.problems = g.problems(false);
            out.remaining = g.problems(true);
            if (out.problems.empty())
                out.bytes = g.json(false);
            else if (out.remaining.empty())
                out.asUnregistered = g.json(true);
        } catch (const std::exception& e) {
            out.error = failureText(e, QStringLiteral("Could not make the GSTR-1 file"));
        }
        return out;
    });
    auto* watcher = new QFutureWatcher<Made>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const Made made = watcher->result();
        watcher->deleteLater();
        m_makingGstr1 = false;
        emit gstr1Changed();
        if (!made.error.isEmpty()) {
            ui::toast(made.error);
        } else if (made.problems.empty()) {
            files::saveBytes(this, made.fileName, made.bytes);
        } else if (!made.remaining.empty()) {
            // Every bill to correct, also those whose GSTIN hid what else is wrong with them.
            std::vector<Gstr1::Problem> all = made.problems;
            for (const Gstr1::Problem& p : made.remaining)
                if (std::none_of(all.begin(), all.end(), [&p](const Gstr1::Problem& q) {
                        return q.invoiceNo == p.invoiceNo && q.reason == p.reason;
                    }))
                    all.push_back(p);
            ui::toast(QStringLiteral("The GSTR-1 file was not made. Correct these bills first:\n") +
                      listed(all, 3));
        } else {
            const QPointer<ReportsState> self(this);
            ui::confirm(QStringLiteral("Bills with a wrong customer GSTIN"),
                        listed(made.problems, 8) +
                            QStringLiteral("\n\nReport these bills as sales to unregistered "
                                           "customers? Choose No to correct their GSTINs "
                                           "first; no file is made then."),
                        [self, made](bool yes) {
                            if (yes && self)
                                files::saveBytes(self, made.fileName, made.asUnregistered);
                        });
        }
    });
    watcher->setFuture(future);
}
