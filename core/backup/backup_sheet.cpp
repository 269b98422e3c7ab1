// Readable tables, the backup and restore requests to the Sheet web app, and the daily backup.
#include "backup/backup_sheet.h"

#include <chrono>
#include <map>

#include <QFile>
#include <QUrl>

#include "backup/backup.h"
#include "clock.h"
#include "errors.h"
#include "online/http.h"
#include "store/db.h"
#include "store/settings.h"

namespace Backup {

namespace {

// Turns a backup document into readable tables, posts them with the raw text to the Sheet web app,
// and fetches that text back for a restore. Column lists pair a heading with a record member;
// plainTable and itemTable build rows from them, and _table adds the headings and passes the
// values through _cell. toSheet notes lastBackup only once the reply is accepted, and
// autoBackupIfDue reads that time to decide whether to send. restoreFromSheet holds the address
// and secret in locals across the import, because the import replaces the settings they come from.
struct Column {
    const char* title;
    const char* field;
};

// Copies the pointers and not the text, so the titles must outlive the result; the string literals
// used for columns here do.
std::vector<const char*> titlesOf(const std::vector<Column>& columns) {
    std::vector<const char*> titles;
    for (const Column& c : columns)
        titles.push_back(c.title);
    return titles;
}

// Gives null both for a record that is no object and for a missing member, so callers need no
// check of their own; _cell later turns that null into an empty cell.
Record fieldOf(const Record& record, const char* field) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(field);
    return it == record.end() ? Record() : *it;
}

// One value per column in column order, with null for a missing member so that later cells don't
// shift to the left. Only the field names are read here, which is why some callers leave the
// titles empty.
Record rowOf(const Record& record, const std::vector<Column>& columns) {
    Record row = Record::array();
    for (const Column& c : columns)
        row.push_back(fieldOf(record, c.field));
    return row;
}

// The reference points into the document, or to one shared empty list when the store is missing or
// is no list, so the document must outlive it.
const Record& listOf(const Record& document, const char* name) {
    static const Record empty = Record::array();
    const auto it = document.find(name);
    return it != document.end() && it->is_array() ? *it : empty;
}

// Records of a list by their `id`, for the lookups of purchases and stock.
std::map<std::int64_t, const Record*> byId(const Record& list) {
    // Holds pointers into the list, so the list must stay alive and unchanged while the index is
    // in use. Records without a whole-number id are left out, and emplace keeps the first of two
    // records with the same id.
    std::map<std::int64_t, const Record*> result;
    for (const Record& r : list)
        if (const auto id = wholeNumber(fieldOf(r, "id"))) result.emplace(*id, &r);
    return result;
}

// Null both for an id that is no whole number and for one that matches no record, so each caller
// picks its own fallback.
const Record* lookup(const std::map<std::int64_t, const Record*>& index, const Record& id) {
    const auto key = wholeNumber(id);
    if (!key) return nullptr;
    const auto it = index.find(*key);
    return it == index.end() ? nullptr : it->second;
}

// One row per item with the parent's columns repeated in front: a bill with three items gives
// three rows that start with the same invoice number and date. A parent without an items list
// gives no row.
Record itemTable(const Record& document, const char* store, std::vector<Column> parentColumns,
                 const std::vector<Column>& itemColumns) {
    std::vector<Record> rows;
    for (const Record& parent : listOf(document, store)) {
        const Record items = fieldOf(parent, "items");
        if (!items.is_array()) continue;
        for (const Record& item : items) {
            Record row = rowOf(parent, parentColumns);
            for (const Record& cell : rowOf(item, itemColumns))
                row.push_back(cell);
            rows.push_back(std::move(row));
        }
    }
    // Moved only after the loop, since every row above still reads parentColumns. The titles then
    // follow the same order as the cells: parent first, item after.
    std::vector<Column> all = std::move(parentColumns);
    all.insert(all.end(), itemColumns.begin(), itemColumns.end());
    return _table(titlesOf(all), rows);
}

// Rows keep the order of the document; a store that is missing from it gives a table with the
// titles row alone.
Record plainTable(const Record& document, const char* store, const std::vector<Column>& columns) {
    std::vector<Record> rows;
    for (const Record& r : listOf(document, store))
        rows.push_back(rowOf(r, columns));
    return _table(titlesOf(columns), rows);
}

// Trimmed here so that an address made only of spaces counts as not set in the callers' isEmpty
// checks.
QString address() {
    return textField(Db::settings(), "sheetUrl").trimmed();
}

// Returned as stored and not as text, so that restoreFromSheet can put back exactly the same
// value; null when none is set.
Record storedSecret() {
    const auto it = Db::settings().find("sheetSecret");
    return it == Db::settings().end() ? Record() : *it;
}

// The reply's `error` text, or the fallback when it has none.
QString refusal(const Record& reply, const char* fallback) {
    const QString error = textField(reply, "error");
    return error.isEmpty() ? QString::fromUtf8(fallback) : error;
}

// A parsed value that is not an object becomes null, so callers only have to test is_object.
Record parsedObject(const QByteArray& body) {
    const Record parsed = parseShallow(body);
    return parsed.is_object() ? parsed : Record();
}

}  // namespace

Record _cell(const Record& value) {
    if (value.is_null()) return "";
    if (value.is_number() || value.is_boolean()) return value;
    // A list or an object inside a cell is shown as its JSON text.
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    // A phone number stored as the text "+9198" goes out as "'+9198". Numbers were returned above,
    // so an amount keeps its type and can still be summed in the Sheet.
    if (!text.empty() && (text[0] == '=' || text[0] == '+')) return std::string(1, '\'') + text;
    return text;
}

Record _table(const std::vector<const char*>& titles, const std::vector<Record>& rows) {
    Record table = Record::array();
    Record head = Record::array();
    for (const char* title : titles)
        head.push_back(title);
    table.push_back(std::move(head));
    for (const Record& row : rows) {
        Record cells = Record::array();
        // Runs over the titles and not over the row: under three titles a row of two values gets
        // one "" added, a row of five loses its last two, and a row that is no list becomes three
        // "".
        for (std::size_t i = 0; i < titles.size(); ++i)
            cells.push_back(row.is_array() && i < row.size() ? _cell(row[i]) : Record(""));
        table.push_back(std::move(cells));
    }
    return table;
}

// The member names set here are the table names that the web app receives. A store missing from
// the document still gets its table, with the titles row only.
Record readableTables(const Record& document) {
    Record tables = Record::object();
    tables["Sales"] = plainTable(document, "sales",
                                 {{"Invoice", "invoiceNo"},
                                  {"Date", "createdAt"},
                                  {"Customer", "customerName"},
                                  {"Phone", "customerPhone"},
                                  {"GSTIN", "customerGstin"},
                                  {"Payment", "paymentMode"},
                                  {"Taxable", "taxable"},
                                  {"CGST", "cgst"},
                                  {"SGST", "sgst"},
                                  {"IGST", "igst"},
                                  {"RoundOff", "roundOff"},
                                  {"Total", "grandTotal"},
                                  {"By", "createdBy"}});
    // A credit note's lines are a bill's lines taken back: the same columns.
    const std::vector<Column> lineColumns{
        {"Item", "name"},       {"Size", "size"},         {"Color", "color"},
        {"HSN", "hsn"},         {"Barcode", "barcode"},   {"Qty", "qty"},
        {"Price", "price"},     {"Disc%", "discountPct"}, {"GST%", "gstRate"},
        {"Taxable", "taxable"}, {"Tax", "tax"},           {"Total", "total"}};
    tables["SaleItems"] = itemTable(document, "sales",
                                    {{"Invoice", "invoiceNo"}, {"Date", "createdAt"}}, lineColumns);

    tables["CreditNotes"] = plainTable(document, "credit_notes",
                                       {{"Credit Note", "creditNoteNo"},
                                        {"Date", "createdAt"},
                                        {"Invoice", "invoiceNo"},
                                        {"Customer", "customerName"},
                                        {"Phone", "customerPhone"},
                                        {"GSTIN", "customerGstin"},
                                        {"Reason", "reason"},
                                        {"Refund", "refundMode"},
                                        {"Taxable", "taxable"},
                                        {"CGST", "cgst"},
                                        {"SGST", "sgst"},
                                        {"IGST", "igst"},
                                        {"RoundOff", "roundOff"},
                                        {"Total", "grandTotal"},
                                        {"Used By", "usedBy"},
                                        {"By", "createdBy"}});
    tables["CreditNoteItems"] =
        itemTable(document, "credit_notes",
                  {{"Credit Note", "creditNoteNo"}, {"Date", "createdAt"}}, lineColumns);

    // The index points into the document, which the caller keeps alive for the whole call.
    const auto suppliers = byId(listOf(document, "suppliers"));
    std::vector<Record> purchases;
    for (const Record& p : listOf(document, "purchases")) {
        const Record* supplier = lookup(suppliers, fieldOf(p, "supplierId"));
        // The titles are left empty because the headings are given to _table below. The cells must
        // therefore be pushed in that order: two here, the supplier third, then five more, which
        // makes the eight columns.
        Record row = rowOf(p, {{"", "billNo"}, {"", "date"}});
        // The supplier's own record comes first, so its present name is shown; the name kept on
        // the purchase is used only when the id matches no supplier.
        row.push_back(supplier ? fieldOf(*supplier, "name") : fieldOf(p, "supplierName"));
        for (const Record& cell :
             rowOf(p, {{"", "taxable"}, {"", "tax"}, {"", "total"}, {"", "paid"}, {"", "note"}}))
            row.push_back(cell);
        purchases.push_back(std::move(row));
    }
    tables["Purchases"] = _table(
        {"Bill No", "Date", "Supplier", "Taxable", "GST", "Total", "Paid", "Note"}, purchases);
    tables["PurchaseItems"] =
        itemTable(document, "purchases", {{"Bill No", "billNo"}, {"Date", "date"}},
                  {{"Item", "name"},
                   {"Size", "size"},
                   {"Color", "color"},
                   {"Qty", "qty"},
                   {"Rate", "rate"},
                   {"GST%", "gstRate"},
                   {"Total", "total"}});
    tables["Expenses"] = plainTable(document, "expenses",
                                    {{"Date", "date"},
                                     {"Category", "category"},
                                     {"Amount", "amount"},
                                     {"Mode", "mode"},
                                     {"Note", "note"},
                                     {"By", "createdBy"}});
    tables["GeneralPurchases"] = plainTable(document, "general_purchases",
                                            {{"Date", "date"},
                                             {"Item", "item"},
                                             {"Vendor", "vendor"},
                                             {"Amount", "amount"},
                                             {"GST", "gst"},
                                             {"Mode", "mode"},
                                             {"Note", "note"},
                                             {"By", "createdBy"}});

    const auto products = byId(listOf(document, "products"));
    // A variant whose product is not found still gets its row, with the four product cells empty,
    // so its quantity stays visible in the table.
    static const Record noProduct = Record::object();
    std::vector<Record> stock;
    for (const Record& v : listOf(document, "variants")) {
        const Record* product = lookup(products, fieldOf(v, "productId"));
        Record row = rowOf(product ? *product : noProduct,
                           {{"", "name"}, {"", "category"}, {"", "brand"}, {"", "hsn"}});
        for (const Record& cell : rowOf(v, {{"", "size"},
                                            {"", "color"},
                                            {"", "barcode"},
                                            {"", "qty"},
                                            {"", "purchasePrice"},
                                            {"", "salePrice"}}))
            row.push_back(cell);
        stock.push_back(std::move(row));
    }
    tables["Stock"] = _table({"Product", "Category", "Brand", "HSN", "Size", "Color", "Barcode",
                              "Qty", "Purchase Price", "Sale Price"},
                             stock);
    tables["Suppliers"] = plainTable(
        document, "suppliers",
        {{"Name", "name"}, {"Phone", "phone"}, {"GSTIN", "gstin"}, {"Address", "address"}});
    return tables;
}

QCoro::Task<> toSheet() {
    const QString url = address();
    if (url.isEmpty())
        throw UserError(QStringLiteral("Enter the Google Sheet link (Web app URL) first"));
    // The tables and the raw text are both made from this one export, before the first co_await,
    // so they agree even if data changes during the upload.
    Record document = Db::exportAll();
    // Must come before the tables and the raw text are built, so that neither carries the secret;
    // it travels only in the body's own "secret" member.
    document["settings"].erase("sheetSecret");
    Record body = Record::object();
    body["secret"] = storedSecret();
    body["tables"] = readableTables(document);
    // Stored as a string inside the JSON body, so the web app can keep and return it as plain
    // text; restoreFromSheet parses it on its own.
    body["raw"] = document.dump();

    // A large shop takes long to upload, so no time limit; the web app's usual answer to a POST
    // is a redirect to its result, which counts as done without following it.
    Http::Request request{.url = QUrl(url),
                          .body = QByteArray::fromStdString(body.dump()),
                          .timeout = std::chrono::milliseconds(0),
                          .followRedirects = false};
    request.headers.append(
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain;charset=utf-8")});
    const Http::Reply reply = co_await Http::send(std::move(request));
    if (!reply.reached()) throw UserError(reply.errorText);
    // A 200 needs a look at its body as well, because the web app can refuse in a normal reply: an
    // object whose "ok" is missing or not true throws with its error text.
    if (reply.status != 302) {
        if (reply.status != 200)
            throw UserError(QStringLiteral("Backup failed (code %1)").arg(reply.status));
        const Record answer = parsedObject(reply.body);
        if (answer.is_object() && answer.value("ok", Record()) != true)
            throw UserError(refusal(answer, "Backup failed"));
    }
    Record patch = Record::object();
    // Reached only after every refusal above has thrown, so a failed upload keeps the old time and
    // the daily backup stays due.
    patch["lastBackup"] = utf8(Clock::isoNow());
    Db::saveSettings(patch);
}

QCoro::Task<> restoreFromSheet(Db::Progress progress) {
    const QString url = address();
    if (url.isEmpty()) throw UserError(QStringLiteral("Enter the Google Sheet link first"));
    // Copied before the import, which replaces the settings it is read from.
    const Record secret = storedSecret();

    QUrl request(url);
    // Encoded in full, so a secret with "+", "&" or "#" arrives as typed.
    request.setQuery(
        QStringLiteral("secret=") + QString::fromLatin1(QUrl::toPercentEncoding(textOf(secret))),
        QUrl::StrictMode);
    Http::Request get{.url = request};
    get.method = QByteArrayLiteral("GET");
    const Http::Reply reply = co_await Http::send(std::move(get));
    if (!reply.reached()) throw UserError(reply.errorText);
    // The reply holds the whole shop twice (its tables and the raw document): both parsed on a
    // worker thread, so the window goes on drawing.
    std::function<Record()> make = [body = reply.body, status = reply.status] {
        // The body and the status are captured by copy, so the worker does not depend on this
        // coroutine's locals. A refusal thrown here is met through documentFromWorker.
        const Record answer = parsedObject(body);
        if (!answer.is_object())
            throw UserError(
                QStringLiteral("Could not read the reply from the Sheet (code %1)").arg(status));
        if (answer.value("ok", Record()) != true)
            throw UserError(refusal(answer, "Restore failed"));
        const auto raw = answer.find("raw");
        const std::string_view text = raw != answer.end() && raw->is_string()
                                          ? std::string_view(raw->get_ref<const std::string&>())
                                          : std::string_view();
        // fromRawData does not copy: the bytes belong to answer, which lives until the parsing is
        // over.
        return parseDocument(
            QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    };
    // Fetched and parsed in full before the import starts, so a refused reply leaves the database
    // as it was.
    Record document = co_await documentFromWorker(std::move(make));
    co_await Db::importAllInBackground(std::move(document), std::move(progress));
    // The imported settings carry the address and secret of the device that made the backup.
    Record patch = Record::object();
    patch["sheetUrl"] = utf8(url);
    // toSheet removes the secret from what it sends, so without this line the next backup from
    // this device would go out without one.
    patch["sheetSecret"] = secret;
    Db::saveSettings(patch);
}

QCoro::Task<> autoBackupIfDue() {
    if (address().isEmpty()) co_return;
    const QDateTime last =
        QDateTime::fromString(textField(Db::settings(), "lastBackup"), Qt::ISODateWithMs);
    // A lastBackup that is missing or can't be read gives an invalid date and counts as due. The
    // limit is 86400 seconds: one second less returns here, exactly that many sends.
    if (last.isValid() && last.secsTo(Clock::now()) < 24 * 3600) co_return;
    try {
        // Awaited inside the try, since an error of a coroutine comes out where it is awaited.
        co_await toSheet();
    } catch (const std::exception&) {
        // Tried again at the next opening of the home screen.
    }
}

QString scriptText() {
    QFile file(QStringLiteral(":/assets/sheet_backup.gs"));
    // Read from the program's own resources; the result is empty when the entry can't be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace Backup
