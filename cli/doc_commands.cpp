// Document commands of zelmar-cli. They open the database as the program does at start, read
// what they need and write one output file; only the e-way check's problems stop them early.
#include "doc_commands.h"

#include <optional>

#include <QDate>
#include <QFileInfo>
#include <QSaveFile>

#include "documents/gstr1.h"
#include "documents/pdfs/pdfs.h"
#include "documents/report.h"
#include "errors.h"
#include "sales/eway.h"
#include "stock/products.h"
#include "store/db.h"
#include "store/settings.h"

namespace cli {

// Turns a command's words into one document file. Control enters at runDocCommand, which picks a
// function by the first word; that function parses its options, opens the database, builds the
// bytes and hands them to writeOutput. Helpers report bad use by throwing Failure, which
// runDocCommand turns into a line on the error stream and exit code 2. Problems in the bills
// themselves are no exception: eway and gstr1 print them to the normal output and return 1. The
// database must be open before any Db, Report, Eway or Gstr1 call.
const char* const docUsage =
    "       zelmar-cli invoice DB INVOICE_NO|CREDIT_NOTE_NO [--format a4|80mm|58mm] -o FILE.pdf\n"
    "       zelmar-cli labels DB --barcode CODE[:COPIES]... -o FILE.pdf\n"
    "       zelmar-cli report DB --from YYYY-MM-DD --to YYYY-MM-DD (--pdf FILE | --xlsx FILE)\n"
    "       zelmar-cli eway DB INVOICE_NO (--json FILE | --xlsx FILE)\n"
    "       zelmar-cli gstr1 DB --month YYYY-MM -o FILE.json [--as-unregistered]\n";

namespace {

// A command's failure, with the message shown to the operator.
struct Failure {
    // Failure does not derive from std::exception, so handlers for that type let it pass and
    // runDocCommand needs a handler of its own.
    std::string message;
};

struct Options {
    std::vector<std::string> positional;
    // Kept as a list in command-line order, not as a map, so that repeats survive: one() refuses
    // them and all() returns each of them.
    std::vector<std::pair<std::string, std::string>> named;

    // Walks the whole list even after a match, because a second match must throw; an absent option
    // gives an empty optional.
    std::optional<std::string> one(const std::string& name) const {
        std::optional<std::string> found;
        for (const auto& [n, v] : named) {
            if (n != name) continue;
            if (found) throw Failure{"Give " + name + " only once"};
            found = v;
        }
        return found;
    }
    std::vector<std::string> all(const std::string& name) const {
        std::vector<std::string> values;
        for (const auto& [n, v] : named)
            if (n == name) values.push_back(v);
        return values;
    }
};

// Starts at 1 because args[0] is the command word. For `invoice shop.db 17 -o a.pdf`, positional
// becomes shop.db and 17, and named holds the pair -o, a.pdf. How many positional words are right
// is left to each command.
Options parse(const std::vector<std::string>& args, const std::vector<std::string>& known) {
    Options o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" or an empty word counts as positional.
        if (a.size() > 1 && a[0] == '-') {
            if (std::find(known.begin(), known.end(), a) == known.end())
                throw Failure{"Unknown option " + a};
            if (i + 1 >= args.size()) throw Failure{a + " needs a value"};
            // The increment consumes the value, so the loop does not read it again as a word of
            // its own. The value is taken as it stands, even when it begins with a dash.
            o.named.emplace_back(a, args[++i]);
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

void openDatabase(const std::string& path) {
    // isFile() is false for a missing path and for a directory, so both get this message before
    // Db::init runs.
    if (!QFileInfo(QString::fromStdString(path)).isFile())
        throw Failure{"There is no database file at " + path};
    try {
        Db::init(QString::fromStdString(path));
    } catch (const std::exception& e) {
        throw Failure{
            failureText(e, QStringLiteral("Could not open %1").arg(qstr(path))).toStdString()};
    }
}

// Replaces the file only once all its bytes are written, so a failure leaves the old one.
void writeOutput(const std::string& path, const QByteArray& bytes, std::ostream& out) {
    QSaveFile file(QString::fromStdString(path));
    // The order matters: commit() runs only after every byte was accepted. On an earlier failure
    // the QSaveFile is destroyed uncommitted, which discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure{"Could not write " + path + ": " + file.errorString().toStdString()};
    out << "Wrote " << path << " (" << bytes.size() << " bytes)\n";
}

std::string required(const Options& o, const std::string& name) {
    const auto v = o.one(name);
    if (!v) throw Failure{"Missing " + name};
    return *v;
}

// With several matches the first one is used. The empty check has to come first, since front() on
// an empty list is undefined.
Record billNumbered(const std::string& invoiceNo) {
    const auto found = Db::all(Db::sales, Db::Filter::equals("invoiceNo", Record(invoiceNo)));
    if (found.empty()) throw Failure{"There is no bill numbered " + invoiceNo};
    return found.front();
}

QDate day(const std::string& text) {
    const QDate d = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw Failure{"Not a date: " + text + " (write it as YYYY-MM-DD)"};
    return d;
}

// Exactly one of two output options.
std::pair<std::string, std::string> oneOf(const Options& o, const std::string& a,
                                          const std::string& b) {
    const auto x = o.one(a), y = o.one(b);
    // Equal has_value() results mean both or neither were given, and both cases are refused. The
    // returned pair holds the chosen option's name and its file, such as --pdf and june.pdf, so
    // callers branch on the name.
    if (x.has_value() == y.has_value())
        throw Failure{"Give either " + a + " FILE or " + b + " FILE"};
    return x ? std::pair{a, *x} : std::pair{b, *y};
}

int invoice(const std::vector<std::string>& args, std::ostream& out) {
    const Options o = parse(args, {"--format", "-o"});
    if (o.positional.size() != 2) throw Failure{"Give the database file and the bill number"};
    // Read before the database is opened, so a missing option is reported without touching the
    // shop's data.
    const std::string output = required(o, "-o");
    const auto format = o.one("--format");
    if (format && *format != "a4" && *format != "80mm" && *format != "58mm")
        throw Failure{"The format is a4, 80mm or 58mm, not " + *format};
    openDatabase(o.positional[0]);
    // A credit note prints on the bill's layout, found by its own number.
    const auto notes =
        Db::all(Db::creditNotes, Db::Filter::equals("creditNoteNo", Record(o.positional[1])));
    const bool note = !notes.empty();
    // Credit notes take precedence: billNumbered runs, and can throw, only when no note has this
    // number.
    const Record doc = note ? notes.front() : billNumbered(o.positional[1]);
    QByteArray pdf;
    // Without --format the general builders are called with the record alone; a named format
    // passes the settings too, and a roll format also its width, 58 or 80.
    try {
        if (!format)
            pdf = note ? pdfs::buildCreditNotePdf(doc) : pdfs::buildInvoicePdf(doc);
        else if (*format == "a4")
            pdf = note ? pdfs::a4CreditNote(doc, Db::settings())
                       : pdfs::a4Invoice(doc, Db::settings());
        else if (const double width = *format == "58mm" ? 58 : 80; note)
            pdf = pdfs::rollCreditNote(doc, Db::settings(), width);
        else
            pdf = pdfs::rollInvoice(doc, Db::settings(), width);
    } catch (const UserError& e) {
        throw Failure{e.what()};
    }
    writeOutput(output, pdf, out);
    return 0;
}

int labels(const std::vector<std::string>& args, std::ostream& out) {
    const Options o = parse(args, {"--barcode", "-o"});
    if (o.positional.size() != 1) throw Failure{"Give the database file"};
    const std::string output = required(o, "-o");
    const auto codes = o.all("--barcode");
    if (codes.empty()) throw Failure{"Give at least one --barcode CODE[:COPIES]"};
    openDatabase(o.positional[0]);
    const std::vector<Db::VariantWithProduct> variants = Db::variantsWithProduct();
    std::vector<pdfs::LabelEntry> entries;
    for (const std::string& wanted : codes) {
        // A barcode may hold a colon itself; only digits after the last one are a count.
        std::string code = wanted;
        std::int64_t copies = 1;
        const auto colon = wanted.rfind(':');
        // "8901:3" has its colon at 4 and only digits after it, so it means code 8901 and 3
        // copies. "AB:" and "AB:C1" fail the test and stay whole, with one copy.
        if (colon != std::string::npos && colon + 1 < wanted.size() &&
            wanted.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            code = wanted.substr(0, colon);
            // The limit counts digits, leading zeros included, and runs before stoll, so the
            // conversion cannot overflow.
            if (wanted.size() - colon - 1 > 4) throw Failure{"At most 9999 copies of " + code};
            copies = std::stoll(wanted.substr(colon + 1));
        }
        const QString trimmed = QString::fromStdString(code).trimmed();
        // Only the operator's code is trimmed; the stored barcode must equal it exactly. One
        // unknown code stops the command before any file is written.
        const auto match =
            std::find_if(variants.begin(), variants.end(), [&](const Db::VariantWithProduct& v) {
                return textField(v.variant, "barcode") == trimmed;
            });
        if (match == variants.end()) throw Failure{"No item has the barcode " + code};
        entries.push_back(pdfs::LabelEntry{match->variant, *match->product, copies});
    }
    writeOutput(output, pdfs::buildLabelsPdf(entries), out);
    return 0;
}

int report(const std::vector<std::string>& args, std::ostream& out) {
    const Options o = parse(args, {"--from", "--to", "--pdf", "--xlsx"});
    if (o.positional.size() != 1) throw Failure{"Give the database file"};
    const QDate from = day(required(o, "--from"));
    const QDate to = day(required(o, "--to"));
    // Equal dates pass and give a period of one day.
    if (from > to) throw Failure{"The period ends before it starts"};
    const auto [kind, output] = oneOf(o, "--pdf", "--xlsx");
    openDatabase(o.positional[0]);
    const Report r = Report::load(from, to);
    writeOutput(output, kind == "--pdf" ? r.pdf() : r.excel(), out);
    return 0;
}

int eway(const std::vector<std::string>& args, std::ostream& out) {
    const Options o = parse(args, {"--json", "--xlsx"});
    if (o.positional.size() != 2) throw Failure{"Give the database file and the bill number"};
    const auto [kind, output] = oneOf(o, "--json", "--xlsx");
    openDatabase(o.positional[0]);
    const Record sale = billNumbered(o.positional[1]);
    // Stored details are used as they are; a missing or non-object value leads to the defaults
    // below.
    Record details = sale.value("eway", Record());
    if (!details.is_object()) {
        // Not filled in yet: what the e-way screen would start from, so the check says what
        // is missing.
        details = Record{
            {"toName", sale.value("customerName", "")},
            {"toGstin", sale.value("customerGstin", "")},
            {"toState", sale.value("interState", false) == true ? Record() : Eway::from()["state"]},
            {"transMode", 1}};
    }
    // The check runs before either format is built, so JSON and Excel output pass the same rules.
    const auto problems = Eway::check(sale, details);
    if (!problems.empty()) {
        for (const QString& p : problems)
            out << p.toStdString() << "\n";
        return 1;
    }
    const std::vector<Eway::Bill> bills{{sale, details}};
    writeOutput(output, kind == "--json" ? Eway::json(bills) : Eway::excel(bills), out);
    return 0;
}

// The month's GSTR-1 file; bills it cannot carry are listed and nothing is written, unless the
// only problems are customer GSTINs and the operator chose to report those bills as unregistered.
int gstr1(std::vector<std::string> args, std::ostream& out) {
    // Taken by value so the flag can be erased here. It must go before parse, which would refuse
    // it as unknown and expects a value after every option.
    const auto flag = std::find(args.begin(), args.end(), "--as-unregistered");
    const bool asUnregistered = flag != args.end();
    if (asUnregistered) args.erase(flag);
    const Options o = parse(args, {"--month", "-o"});
    if (o.positional.size() != 1) throw Failure{"Give the database file"};
    const std::string month = required(o, "--month");
    const QDate first =
        QDate::fromString(QString::fromStdString(month) + "-01", QStringLiteral("yyyy-MM-dd"));
    // The appended "-01" makes the month a full date to validate; the length test holds the input
    // to seven characters.
    if (!first.isValid() || month.size() != 7)
        throw Failure{"Not a month: " + month + " (write it as YYYY-MM)"};
    const std::string output = required(o, "-o");
    openDatabase(o.positional[0]);
    Gstr1 g = [&] {
        try {
            // The last day is one day before the next month's first: 2024-02 gives 2024-02-01 to
            // 2024-02-29.
            return Gstr1::build(first, first.addMonths(1).addDays(-1));
        } catch (const UserError& e) {
            throw Failure{e.what()};
        }
    }();
    // The same flag goes to problems() and later to json(), so the file is made under the choice
    // that was checked.
    const auto problems = g.problems(asUnregistered);
    if (!problems.empty()) {
        for (const Gstr1::Problem& p : problems)
            out << p.invoiceNo.toStdString() << ": " << p.reason.toStdString() << "\n";
        // One GSTIN problem is enough for the hint to appear, even when other kinds are listed
        // beside it.
        const bool gstins = std::any_of(problems.begin(), problems.end(),
                                        [](const Gstr1::Problem& p) { return p.gstin; });
        out << "Nothing was written. Correct these bills"
            << (gstins ? ", or add --as-unregistered to report the bills with a wrong GSTIN as "
                         "sales to unregistered customers"
                       : "")
            << ".\n";
        return 1;
    }
    writeOutput(output, g.json(asUnregistered), out);
    return 0;
}

}  // namespace

// Keep these words in step with the dispatch in runDocCommand; a word listed only here would end
// at the usage text with code 2.
bool isDocCommand(const std::string& word) {
    return word == "invoice" || word == "labels" || word == "report" || word == "eway" ||
           word == "gstr1";
}

int runDocCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        // at() throws on an empty list, and the std::exception handler below turns that into exit
        // code 2.
        if (args.at(0) == "invoice") return invoice(args, out);
        if (args.at(0) == "labels") return labels(args, out);
        if (args.at(0) == "report") return report(args, out);
        if (args.at(0) == "eway") return eway(args, out);
        if (args.at(0) == "gstr1") return gstr1(args, out);
    } catch (const Failure& f) {
        err << f.message << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << failureText(e, QStringLiteral("Could not make the document")).toStdString() << "\n";
        return 2;
    }
    err << "Usage:\n" << docUsage;
    return 2;
}

}  // namespace cli
