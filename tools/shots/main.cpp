// zelmar-shots OUTDIR: makes a demo shop in a temporary folder, then renders each screen of the
// program at the counter's desktop sizes (1920 × 1080 down to 800 × 600) and at a 400 × 800
// phone under the offscreen platform into OUTDIR/<scene>-<kind>-<width>x<height>.png.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <string_view>

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "app/offscreen.h"
#include "app/start.h"
#include "backup/vault.h"
#include "clock.h"
#include "documents/pdfs/pdfs.h"
#include "kit/date_range.h"
#include "kit/document_preview.h"
#include "kit/shell.h"
#include "purchases/expenses_state.h"
#include "purchases/new_purchase_state.h"
#include "purchases/purchases.h"
#include "purchases/purchases_state.h"
#include "purchases/suppliers_state.h"
#include "sales/bill_draft.h"
#include "sales/credit_notes.h"
#include "sales/gst.h"
#include "sales/held_bills.h"
#include "sales/new_sale_state.h"
#include "sales/return_state.h"
#include "sales/sale_record.h"
#include "sales/sale_view_state.h"
#include "stock/products.h"
#include "store/settings.h"
#include "users/auth.h"

namespace {

// Fills a temporary database with a demo shop, then photographs the program's pages from it.
// main() makes the catalogue, the back office, the users and the bills in that order, because
// later steps look up records of earlier ones by key. After that it goes through each size and
// each chosen scene: a new engine loads the scene's QML file, the scene's function signs a user in
// and opens a page, and the window is saved as a PNG. Engine and window are new for each picture,
// but the database, the clock and the held bills carry over, so a scene that writes must cope with
// running once per size.
struct Size {
    const char* name;
    int width;
    int height;
};
constexpr Size kSizes[] = {{"desktop", 1920, 1080},
                           {"desktop", 1366, 768},
                           {"desktop", 1280, 720},
                           {"desktop", 800, 600},
                           {"phone", 400, 800}};

// One picture to take. `show` runs after the window is visible and has settled for 100 ms, and the
// picture follows 900 ms after it returns. Without a `file` of its own a scene runs in the real
// program's window.
struct Scene {
    const char* name;
    std::function<void(QQuickWindow&)> show;  // from the first page of the window
    const char* file = "qrc:/qt/qml/Zelmar/ShopApp.qml";
};

// main() recognises a gallery scene by comparing this pointer, not the text, so such scenes must
// name kGallery itself; the same path written again as a literal may not match.
constexpr char kGallery[] = "qrc:/shots/Gallery.qml";

// Lets animations run to their end before the picture is taken.
void settle(int milliseconds) {
    // A nested event loop instead of a sleep: timers, animations and queued calls go on running
    // during the wait, which is what brings a pushed page into being.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A picture for a demo product: a soft two-colour garment shape, as a base64 JPEG.
std::string demoPhoto(QColor cloth, QColor back) {
    // RGB32 has no transparency, which suits JPEG, and fill() must come before painting because a
    // new QImage holds undefined pixels.
    QImage image(360, 480, QImage::Format_RGB32);
    image.fill(back);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cloth);
    QPainterPath shirt;
    // The outline is symmetrical about x = 180: 120 pairs with 240, 40 with 320, 75 with 285 and
    // 105 with 255. It runs down the left sleeve and side, along the hem and up the right, and the
    // closing curve dips to y = 95 in the middle for the neckline.
    shirt.moveTo(120, 70);
    shirt.lineTo(40, 130);
    shirt.lineTo(75, 200);
    shirt.lineTo(105, 180);
    shirt.lineTo(105, 420);
    shirt.lineTo(255, 420);
    shirt.lineTo(255, 180);
    shirt.lineTo(285, 200);
    shirt.lineTo(320, 130);
    shirt.lineTo(240, 70);
    shirt.quadTo(180, 120, 120, 70);
    painter.drawPath(shirt);
    // A factor of 125 gives the same colour at 80 % brightness, so the collar stands out on any
    // cloth.
    painter.setBrush(cloth.darker(125));
    painter.drawEllipse(QPointF(180, 84), 26, 12);
    // Ends painting before the image is encoded, so that nothing is still pending on it when
    // save() reads the pixels.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 65);
    return jpeg.toBase64().toStdString();
}

// A saved bill of the demo shop, its lines computed as the counter computes them.
Record demoSale() {
    Record items = Record::array();
    const std::tuple<const char*, const char*, const char*, int, double, double> lines[] = {
        {"Cotton Kurta", "M", "Rust", 2, 899, 10},
        {"Linen Shirt", "42", "Blue", 1, 1299, 0},
        {"Slim Jeans", "32", "", 1, 1999, 5},
    };
    // The tuples run name, size, colour, quantity, price and discount in percent; the binding must
    // keep that order. Note that calcLine takes the discount first, then the price, with the
    // quantity last.
    for (const auto& [name, size, colour, qty, price, discount] : lines) {
        Record item = Record::object();
        item["name"] = name;
        item["size"] = size;
        // The jeans have no colour, and their item leaves the field out instead of storing an
        // empty text.
        if (*colour) item["color"] = colour;
        item["hsn"] = "6109";
        item["qty"] = qty;
        item["price"] = price;
        item["discountPct"] = discount;
        // update() merges the computed fields into the item and overwrites those of the same name,
        // so it comes after the fields set by hand.
        item.update(gst::calcLine(discount, price, -1, qty));
        items.push_back(item);
    }
    Record sale = Record::object();
    sale["invoiceNo"] = "INV-3-15";
    sale["createdAt"] = "2025-03-05T16:02:11.000";
    sale["customerName"] = "Meena Joshi";
    sale["customerPhone"] = "9825012345";
    sale["paymentMode"] = "UPI";
    sale["interState"] = false;
    sale["items"] = items;
    // Computed from the finished list of items; a line added to the sale after this would not be
    // in the totals.
    sale.update(gst::calcBill(items, false));
    return sale;
}

// One catalogue product with its colours for demoPhoto and its variants. Each variant tuple holds
// size, colour, pieces in stock and sale price, in the order in which makeDemoShop unpacks it.
struct DemoProduct {
    const char* name;
    const char* brand;
    const char* category;
    const char* cloth;
    const char* back;
    std::vector<std::tuple<const char*, const char*, int, double>> variants;  // size, colour
};

// Starts the program's store in the given folder and fills it with settings, products, variants
// and two online orders. Everything else in the demo builds on these records, so it runs first and
// once.
void makeDemoShop(const QString& folder) {
    // The demo's data folder lives beside its database, never in this user's documents.
    const QString dataFolder = QDir(folder).filePath(QStringLiteral("ZELMAR"));
    // Replaced before Start::run, so that the start already uses this folder. The path is captured
    // by value because the step stays in Start's shared set after this function has returned.
    Start::steps().dataFolder = [dataFolder] { Vault::start(dataFolder); };
    Start::run(QDir(folder).filePath(QStringLiteral("tillora.db")));
    Record patch = Record::object();
    patch["shopName"] = "ZELMAR Collection";
    patch["upiId"] = "zelmarcollection@okbank";
    Db::saveSettings(patch);
    // The order matters: orders, purchase bills and scenes name variants by number, counting from
    // 1 through this list. The kurta's sizes are 1 to 3, the linen shirts 4 and 5, the jeans 6,
    // the saree 7, the kids' shirts 8 and 9. Add new products at the end, or those numbers point
    // to other goods.
    const std::vector<DemoProduct> products = {
        {"Cotton Kurta",
         "Kapaswala",
         "Kurtas",
         "#C2410C",
         "#FDF0E6",
         {{"M", "Rust", 6, 899}, {"L", "Rust", 4, 899}, {"XL", "Rust", 0, 949}}},
        {"Linen Shirt",
         "Neelkanth Weaves",
         "Shirts",
         "#2563EB",
         "#EAF1FD",
         {{"40", "Blue", 3, 1299}, {"42", "Blue", 8, 1299}}},
        {"Slim Jeans", "Indigo Lane", "Jeans", "#1E3A8A", "#E8ECF6", {{"32", "", 12, 1999}}},
        {"Silk Saree", "Reshami Kala", "Sarees", "#BE185D", "#FCE8F1", {{"", "Pink", 2, 4999}}},
        {"Kids T-Shirt",
         "Nanha Gulab",
         "Kids",
         "#16A34A",
         "#E8F7EC",
         {{"4Y", "Green", 5, 399}, {"6Y", "Green", 1, 399}}},
        {"Printed Dupatta", "Phulkari Studio", "Women", "#7C3AED", "#F1EBFD", {{"", "", 0, 549}}},
        {"Formal Trousers",
         "Sutra & Sons",
         "Trousers",
         "#374151",
         "#EEF0F2",
         {{"32", "Grey", 7, 1499}, {"34", "Grey", 2, 1599}}},
        {"Polo T-Shirt",
         "Coastline Knits",
         "Shirts",
         "#DC2626",
         "#FDECEC",
         {{"M", "Red", 9, 799}, {"L", "Navy", 3, 799}}},
    };
    Db::transaction([&](Db::Txn& txn) {
        for (const DemoProduct& demo : products) {
            Record product = Record::object();
            product["name"] = demo.name;
            product["brand"] = demo.brand;
            product["category"] = demo.category;
            product["photo"] =
                demoPhoto(QColor(QLatin1String(demo.cloth)), QColor(QLatin1String(demo.back)));
            // The product is stored before its variants because each of them carries its key as
            // productId.
            const std::int64_t id = Db::put(txn, Db::products, std::nullopt, product);
            for (const auto& [size, color, qty, price] : demo.variants) {
                Record variant = Record::object();
                variant["productId"] = id;
                variant["size"] = size;
                variant["color"] = color;
                variant["qty"] = qty;
                variant["salePrice"] = price;
                // Purchase prices are 55 % of the sale price in whole rupees: 899 gives 494.45 and
                // is stored as 494.
                variant["purchasePrice"] = std::round(price * 0.55);
                // The barcode is drawn through the same transaction that stores the variant, so
                // the two are written together or not at all.
                variant["barcode"] = Db::newBarcode(txn).toStdString();
                Db::saveVariant(txn, std::nullopt, variant);
            }
        }
        const char* customers[][3] = {{"Asha Rao", "9876543210", "12 Lake Road, Surat"},
                                      {"Vikram Shah", "9123456780", "4 Station Lane, Surat"}};
        // The first order is for one piece of variant 1 in size M, total 899; the second for two
        // pieces of variant 2 in size L, total 1798. Name, colour and price are written out here,
        // so they must be kept in step with the kurta in the product list.
        for (int order = 0; order < 2; ++order) {
            Record placed = Record::object();
            placed["status"] = "new";
            placed["name"] = customers[order][0];
            placed["phone"] = customers[order][1];
            placed["address"] = customers[order][2];
            placed["note"] = order == 0 ? "Please call before coming" : "";
            placed["at"] = order == 0 ? "2025-03-05T11:20:00.000" : "2025-03-04T18:05:00.000";
            placed["items"] = {{{"variantId", 1 + order},
                                {"name", "Cotton Kurta"},
                                {"size", order == 0 ? "M" : "L"},
                                {"color", "Rust"},
                                {"qty", 1 + order},
                                {"price", 899}}};
            placed["total"] = 899 * (1 + order);
            Db::put(txn, Db::orders, std::nullopt, placed);
        }
    });
}

// The back office of the demo shop: suppliers, purchase bills of early March 2025 (stored as
// they stand, without moving the catalogue's stock), expenses and general purchases.
void makeDemoBackOffice() {
    // Their position gives the key the bills below refer to: 1 for the first supplier, 2 for the
    // second. The third has neither phone nor GSTIN, for the look of a sparse entry.
    const char* suppliers[][4] = {
        {"Kapaswala Mills", "9825012345", "24AAACK1234F1Z5", "Ring Road, Surat"},
        {"Neelkanth Weaves", "9898011122", "24AABCN5678K1Z2", "Manek Chowk, Ahmedabad"},
        {"Indigo Lane Traders", "", "", "Gandhi Road, Ahmedabad"},
    };
    Db::transaction([&](Db::Txn& txn) {
        for (const auto& [name, phone, gstin, address] : suppliers) {
            Record s = Record::object();
            s["name"] = name;
            s["phone"] = phone;
            s["gstin"] = gstin;
            s["address"] = address;
            Db::put(txn, Db::suppliers, std::nullopt, s);
        }
        // Builds a purchase line from the stored variant with its key and its product joined in,
        // the form passed to purchaseLine. The results of Db::get are used unchecked, so the
        // variant and its product must exist; makeDemoShop has to run before.
        auto line = [](std::int64_t variant, double qty, double rate, double gstRate) {
            Record v = *Db::get(Db::variants, variant);
            v["id"] = variant;
            v["product"] = *Db::get(Db::products, wholeNumber(v["productId"]).value());
            return Db::purchaseLine(v, qty, rate, gstRate);
        };
        // The paid amounts give three states. The second bill's 9576 is 12 × 760 = 9120 plus 5 %
        // tax, 456, so it is settled in full when the rate is before tax; the first is paid in
        // part and the third not at all.
        const std::tuple<const char*, int, const char*, const char*, std::vector<Record>, double>
            bills[] = {
                {"2025-03-01",
                 1,
                 "Kapaswala Mills",
                 "KM-2207",
                 {line(1, 10, 520, 5), line(2, 8, 520, 5)},
                 5000},
                {"2025-03-03", 2, "Neelkanth Weaves", "NW/118", {line(4, 12, 760, 5)}, 9576},
                {"2025-03-04", 0, "", "", {line(6, 6, 1150, 12)}, 0},
            };
        for (const auto& [day, supplierId, name, billNo, items, paid] : bills) {
            // The sums run over unrounded line values. Each stored figure is rounded only at the
            // end, and the total comes from the raw sums, not from the two rounded fields, so
            // rounding is not applied twice.
            double taxable = 0, tax = 0;
            for (const Record& l : items) {
                taxable += l["taxable"].get<double>();
                tax += l["tax"].get<double>();
            }
            Record p = Record::object();
            p["date"] = day;
            // 0 in the table means a purchase without a supplier and is stored as null, not as key
            // 0.
            p["supplierId"] = supplierId ? Record(supplierId) : Record();
            p["supplierName"] = name;
            p["billNo"] = billNo;
            p["items"] = Record(items);
            p["taxable"] = gst::r2(taxable);
            p["tax"] = gst::r2(tax);
            p["total"] = gst::r2(taxable + tax);
            p["paid"] = paid;
            p["note"] = "";
            p["createdBy"] = "tamsel";
            Db::put(txn, Db::purchases, std::nullopt, p);
        }
        // The columns are date, category, amount, payment mode and note. Amounts are texts because
        // the whole table is one array of strings.
        const char* expenses[][5] = {
            {"2025-03-01", "Rent", "25000", "Bank", "March rent"},
            {"2025-03-02", "Tea & Snacks", "180", "Cash", ""},
            {"2025-03-04", "Electricity", "3420.5", "UPI", "Meter 4471"},
        };
        for (const auto& [day, category, amount, mode, note] : expenses) {
            Record e = Record::object();
            e["date"] = day;
            // Stored as a number, not as the table's text. stod throws on a text that doesn't
            // start with a number, so the amount column can't be left empty as the note can.
            e["amount"] = std::stod(amount);
            e["mode"] = mode;
            e["note"] = note;
            e["category"] = category;
            e["createdBy"] = "tamsel";
            Db::put(txn, Db::expenses, std::nullopt, e);
        }
        // The fourth column is the whole amount and the fifth the GST in it: 1180 with 180 is 1000
        // plus 18 %, and 2360 with 360 is 2000 plus 18 %.
        const char* general[][6] = {
            {"2025-03-02", "Hangers (100)", "Shree Plastics", "1180", "180", "Cash"},
            {"2025-03-05", "Carry bags", "Patel Packaging", "2360", "360", "UPI"},
        };
        for (const auto& [day, item, vendor, amount, gstPaid, mode] : general) {
            Record g = Record::object();
            g["date"] = day;
            g["amount"] = std::stod(amount);
            g["mode"] = mode;
            g["note"] = "";
            g["item"] = item;
            g["vendor"] = vendor;
            g["gst"] = std::stod(gstPaid);
            g["createdBy"] = "tamsel";
            Db::put(txn, Db::general, std::nullopt, g);
        }
    });
}

// The page on top of the window's navigator, to call the functions a screen offers.
QObject* findScreen(QQuickItem* item, const char* type) {
    // Compares only the start of the class name, because the QML engine adds a suffix of its own
    // to a type's name, as in "HomeScreen_QMLTYPE_12". A type name that begins another one's name
    // would match that one too.
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String(type)))
        return item;
    // Depth first in child order, so the first match wins if a type occurs twice. With no match in
    // the whole tree the result is nullptr.
    for (QQuickItem* child : item->childItems())
        if (QObject* found = findScreen(child, type)) return found;
    return nullptr;
}

// Searches from the window's content item. A page is found only once it has been created, which is
// why scenes call settle() between opening a page and asking for it.
QObject* topScreen(QQuickWindow& window, const char* type) {
    return findScreen(window.contentItem(), type);
}

// A few bills of the demo day, for the bills list and the bill view.
void makeDemoBills() {
    // The second bill has no customer. Scenes fetch these bills as INV-1, INV-2 and INV-3, so
    // their order decides which picture shows whom.
    const char* people[][2] = {{"Asha Rao", "9876543210"}, {"", ""}, {"Vikram Shah", "9123456780"}};
    int n = 0;
    for (const auto& [name, phone] : people) {
        // Each bill takes one piece of every variant up to a limit that grows with n: keys 1 to 3
        // for the first bill, 1 to 5 for the second, 1 to 7 for the third.
        BillDraft draft(QString::fromUtf8(name), QString::fromUtf8(phone));
        for (const Db::VariantWithProduct& line : Db::variantsWithProduct())
            if (numberField(line.variant, "id") <= 3 + 2 * n) draft.addVariant(Db::joined(line), 1);
        draft.paymentMode = n == 1 ? QStringLiteral("UPI") : QStringLiteral("Cash");
        draft.save();
        // Puts 47 minutes between bills. From main()'s 10:12 they are saved at 10:12, 10:59 and
        // 11:46, and the clock is left at 12:33.
        Clock::advance(47 * 60 * 1000);
        ++n;
    }
}

// The sale record of a bill number, as the bills list opens it.
QVariantMap storedSale(const char* invoiceNo) {
    // Reads the store each time, so a scene gets the bill as it stands then. An unknown number
    // gives an empty map.
    for (const Record& sale : Db::all(Db::sales))
        if (sale["invoiceNo"] == invoiceNo) return saleToVariant(sale);
    return {};
}

// Two credit notes against Asha's bill, made once for every size: a shirt back for a defect,
// refunded in cash, and one taken back for a size exchange whose new bill is still to come.
// Gives the key of the exchange's note.
std::int64_t makeDemoCreditNotes() {
    // An exchange note already stored means an earlier scene or size has made both, so its key is
    // given back and nothing is added. The note that main() stores has refundMode "Cash" and is
    // therefore not mistaken for it.
    for (const Record& note : Db::all(Db::creditNotes))
        if (note["refundMode"] == "Exchange") return note["id"].get<std::int64_t>();
    const Record sale = saleFromVariant(storedSale("INV-1"));
    Db::saveCreditNote(sale, {{0, 1}}, QStringLiteral("Defect"), QStringLiteral("Cash"));
    // Gives the two notes different times. It happens once in a run, and later scenes go on with
    // the clock 20 minutes further.
    Clock::advance(20 * 60 * 1000);
    const Record note =
        Db::saveCreditNote(sale, {{1, 1}}, QStringLiteral("Size exchange"), Db::exchangeRefund);
    return note["id"].get<std::int64_t>();
}

// The state a back-office screen on top of the window draws.
template <typename State>
State* screenState(QQuickWindow& window, const char* screen, const char* property) {
    // Gives nullptr when the page isn't there or the property holds no State. Callers then skip
    // their extra steps, and the picture is still taken of whatever the window shows.
    QObject* page = topScreen(window, screen);
    return page ? qobject_cast<State*>(page->property(property).value<QObject*>()) : nullptr;
}

// Puts the home page in the place of the current one, while the other screens are pushed on top of
// the first page. The user must be set before, as the home scenes differ only in who that is.
void showHome() {
    Shell::instance().replace(QStringLiteral("HomeScreen"), {});
}

// The accounts of the users screens: an admin, a staff user and a disabled one.
std::int64_t addDemoUsers() {
    // Stores one account and gives its key. `active` is what makes the second account below show
    // as disabled.
    const auto add = [](const char* username, const char* name, const char* role, Record perms,
                        bool active) {
        Record user = Record::object();
        user["username"] = username;
        user["name"] = name;
        user["role"] = role;
        user["active"] = active;
        user["perms"] = std::move(perms);
        user["salt"] = "demo";
        user["hash"] = "demo";
        return Db::save(Db::users, user);
    };
    add("arjun", "Arjun Rao", "admin", Record::object(), true);
    add("kavya", "Kavya Nair", "staff", {{"sale", true}}, false);
    // The key of this account is the one returned; main() hands it to the "user-editor" scene,
    // where its three permissions show as a mixed set.
    return add("meena", "Meena Joshi", "staff", {{"sale", true}, {"stock", true}, {"labels", true}},
               true);
}

// Two deleted things waiting in the recycle bin, deleted by the owner.
void addDemoBin(const Record& owner) {
    // Signed in for the time of the two deletions, so that they happen under the owner's name, and
    // signed out again at the end.
    Auth::setUser(owner);
    Record supplier = Record::object();
    supplier["name"] = "Shree Looms";
    // The inner save() stores the record and gives the key that deleteRecord then needs; a record
    // has to exist before it can reach the bin.
    Db::deleteRecord(Db::suppliers, Db::save(Db::suppliers, supplier));
    Record expense = Record::object();
    expense["category"] = "Electricity";
    expense["amount"] = 1840.0;
    expense["date"] = "2025-03-03";
    Db::deleteRecord(Db::expenses, Db::save(Db::expenses, expense));
    Auth::setUser(std::nullopt);
}

}  // namespace

// Gives 0 when every chosen picture was written or help was asked for, 2 for a missing or wrong
// folder argument, and 1 when the temporary folder, a scene's window or the writing of a picture
// failed.
int main(int argc, char** argv) {
    // Has to come before QGuiApplication, which chooses its platform plugin while it is being
    // constructed.
    Offscreen::prepare();
    QGuiApplication app(argc, argv);
    // An option is not a folder: "--help" would otherwise fill a folder of that name.
    if (argc < 2 || argv[1][0] == '-') {
        std::cerr << "usage: zelmar-shots OUTDIR [SCENE...]\n";
        // Tests argc first because argv[1] may not exist here. Asking for help counts as success,
        // any other way to this line as wrong usage.
        return argc >= 2 && std::string_view(argv[1]) == "--help" ? 0 : 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    // Holds the database and the demo's data folder, and is deleted with them when main() returns.
    // It is declared ahead of the engines so that it outlives them all.
    QTemporaryDir data;
    if (!data.isValid()) return 1;
    // The order is fixed: the back office reads variants made by the shop, and the bills below are
    // drawn from the same catalogue.
    makeDemoShop(data.path());
    makeDemoBackOffice();
    const std::int64_t demoStaff = addDemoUsers();
    // Pictures of a fixed day, so that the period texts are the same in every run.
    Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(10, 12)));
    makeDemoBills();
    // Moves on from the 12:33 the bills left behind. The latest time written into the demo data is
    // 16:02:11 on this day, so nothing in the pictures lies in the future.
    Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(16, 7)));

    // The signed-in users of the scenes are plain records handed to Auth::setUser. They are not
    // saved as accounts, so the users screen lists only those from addDemoUsers().
    Record owner = Record::object();
    owner["id"] = -1;
    owner["username"] = "tamsel";
    owner["name"] = "Tamsel";
    owner["role"] = "super";
    owner["email"] = "tamsel@example.com";
    Record stockOnly = Record::object();
    stockOnly["id"] = 7;
    stockOnly["username"] = "ravi";
    stockOnly["name"] = "Ravi";
    stockOnly["role"] = "staff";
    stockOnly["perms"] = {{"stock", true}};
    addDemoBin(owner);
    // A copy of the stock user with another name and no permissions at all, for the home page of
    // somebody who may open nothing.
    Record nobody = stockOnly;
    nobody["name"] = "Asha";
    nobody["perms"] = Record::object();

    // Both previews are passed to QML as pointers and captured by reference in the scenes, so they
    // must stay alive until the last engine is gone.
    DocumentPreview preview;
    preview.setFileName(QStringLiteral("Bill_INV-3-15.pdf"));
    preview.show(pdfs::buildInvoicePdf(demoSale()));
    DocumentPreview failedPreview;
    failedPreview.fail(QStringLiteral("Choose at least one label to print."));

    // A few days of bills and spending for the report, and a bill for the e-way form.
    QVariantMap ewaySale;
    {
        const char* modes[] = {"UPI", "Cash", "Card", "UPI", "Cash"};
        // Days 1 to 5 become bills INV-3-11 to INV-3-15 with the same goods; number, date and
        // payment mode differ.
        for (int day = 1; day <= 5; ++day) {
            Record sale = demoSale();
            sale["invoiceNo"] = "INV-3-" + std::to_string(10 + day);
            sale["date"] = QDate(2025, 3, day).toString(Qt::ISODate).toStdString();
            sale["paymentMode"] = modes[day - 1];
            const std::int64_t id = Db::save(Db::sales, sale);
            // The last day's bill is kept for the e-way scenes. Its key is added by hand because
            // `sale` is the copy from before saving, and the way through JSON text turns the
            // record into the plain map a QML page takes.
            if (day == 5) {
                sale["id"] = id;
                ewaySale = QJsonDocument::fromJson(QByteArray::fromStdString(sale.dump()))
                               .object()
                               .toVariantMap();
            }
        }
        // One kurta of the second day's bill comes back for another size.
        Record note = demoSale();
        // A copy of the bill's first line, two kurtas at 899 less 10 %. With the quantity set to 1
        // the line has to be computed again, or it would keep the amounts for two.
        Record kurta = note["items"][0];
        kurta["qty"] = 1;
        kurta.update(gst::calcLine(10, 899, -1, 1));
        kurta["costPrice"] = 520;
        // The position of the returned line in the bill, counted from 0.
        kurta["line"] = 0;
        note["items"] = Record::array({kurta});
        // Must follow the new items list: the note began as a full sale and would otherwise keep
        // the totals of all three lines.
        note.update(gst::calcBill(note["items"], false));
        note["creditNoteNo"] = "CN-3-1";
        // Day 2 of the loop above gave 10 + 2, hence this number, and the invoice date is that
        // same day. Change them together.
        note["invoiceNo"] = "INV-3-12";
        note["invoiceDate"] = "2025-03-02";
        note["date"] = "2025-03-04";
        note["createdAt"] = "2025-03-04T12:30:00.000";
        note["reason"] = "Size exchange";
        note["refundMode"] = "Cash";
        // Left over from the sale the note was copied from; a note says how it was refunded in
        // refundMode instead.
        note.erase("paymentMode");
        Db::save(Db::creditNotes, note);
        Db::save(Db::expenses, {{"date", "2025-03-02"}, {"amount", 12000}, {"category", "Rent"}});
        Db::save(Db::expenses, {{"date", "2025-03-04"}, {"amount", 850}, {"category", "Tea"}});
        Db::save(Db::purchases, {{"date", "2025-03-03"},
                                 {"supplierName", "Surat Weaves"},
                                 {"total", 18400},
                                 {"paid", 10000},
                                 {"tax", 876.19}});
    }

    // Each scene begins with nobody signed in and the window on its first page, so it sets its own
    // user before opening a screen. The functions run once per size, long after this list is
    // built, so users and the e-way bill are captured by value. What a scene writes to the
    // database stays there for those after it.
    const std::vector<Scene> scenes = {
        {"login", [](QQuickWindow&) {}},
        {"lock",
         [owner](QQuickWindow&) {
             // The user comes first, since the lock belongs to somebody who is signed in.
             Auth::setUser(owner);
             Shell::instance().openLock();
         }},
        {"recovery-email",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("RecoveryEmailScreen"));
         }},
        {"forgot-password",
         [](QQuickWindow&) {
             // Runs without a signed-in user; the id is the username of the staff account from
             // addDemoUsers().
             ui::push(QStringLiteral("ForgotPasswordScreen"), {{"userId", "meena"}});
         }},
        {"home",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             showHome();
         }},
        {"product-sheet",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             showHome();
             // The page is looked up by walking the item tree, so it has to be loaded first.
             settle(400);
             // openProduct is called with a QVariant, the type of an untyped parameter of a QML
             // function. Methods declared with an int, such as toggle and raise below, need
             // Q_ARG(int, ...). A mismatch is not caught at build time; the call just fails when
             // it runs.
             if (QObject* home = topScreen(window, "HomeScreen"))
                 QMetaObject::invokeMethod(home, "openProduct", Q_ARG(QVariant, 0));
         }},
        {"drawer",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             showHome();
             settle(400);
             if (QObject* home = topScreen(window, "HomeScreen"))
                 QMetaObject::invokeMethod(home, "openMenu");
         }},
        {"home-stock-only",
         [stockOnly](QQuickWindow&) {
             Auth::setUser(stockOnly);
             showHome();
         }},
        {"home-no-access",
         [nobody](QQuickWindow&) {
             Auth::setUser(nobody);
             showHome();
         }},
        {"stock",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("StockScreen"));
         }},
        {"stock-open",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("StockScreen"));
             settle(400);
             if (QObject* stock = topScreen(window, "StockScreen"))
                 if (auto* state = stock->property("stock").value<QObject*>())
                     QMetaObject::invokeMethod(state, "toggle", Q_ARG(int, 0));
         }},
        {"product-new",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("ProductEditScreen"));
         }},
        {"product-edit",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("ProductEditScreen"), {{"productId", 1}});
         }},
        {"labels",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("LabelPrintScreen"));
             settle(400);
             if (QObject* labels = topScreen(window, "LabelPrintScreen"))
                 if (auto* state = labels->property("labels").value<QObject*>()) {
                     // Two steps up for the first row and one for the third, so the picture has
                     // rows with different counts and an untouched one between them.
                     QMetaObject::invokeMethod(state, "raise", Q_ARG(int, 0));
                     QMetaObject::invokeMethod(state, "raise", Q_ARG(int, 0));
                     QMetaObject::invokeMethod(state, "raise", Q_ARG(int, 2));
                 }
         }},
        {"new-sale-empty",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("NewSaleScreen"));
         }},
        {"new-sale",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             // Variants 1, 4, 6 and 9 are a kurta, a linen shirt, jeans and a kids' shirt. With
             // two of variant 4 the goods come to 899 + 2598 + 1999 + 399 = 5895 at sale price.
             QVariantList lines;
             for (int variant : {1, 4, 6, 9})
                 lines.push_back(
                     QVariantMap{{"variantId", variant}, {"qty", variant == 4 ? 2 : 1}});
             ui::push(QStringLiteral("NewSaleScreen"), {{"startLines", lines},
                                                        {"customerName", "Asha Rao"},
                                                        {"customerNumber", "9876543210"}});
         }},
        {"edit-line",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("NewSaleScreen"),
                      {{"startLines", QVariantList{QVariantMap{{"variantId", 4}, {"qty", 2}}}}});
             settle(500);
             if (QObject* bill = topScreen(window, "NewSaleScreen"))
                 QMetaObject::invokeMethod(bill, "editLine", Q_ARG(QVariant, 0));
         }},
        {"upi-qr",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("NewSaleScreen"),
                      {{"startLines", QVariantList{QVariantMap{{"variantId", 4}, {"qty", 2}}}}});
             settle(500);
             if (auto* s = screenState<NewSaleState>(window, "NewSaleScreen", "bill"))
                 s->choosePayment(QStringLiteral("UPI"));
         }},
        {"held-bills",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             // The same two held bills at every size.
             for (const HeldBills::Entry& entry : HeldBills::list())
                 HeldBills::discard(entry.id);
             ui::push(QStringLiteral("NewSaleScreen"),
                      {{"startLines", QVariantList{QVariantMap{{"variantId", 4}, {"qty", 2}}}},
                       {"customerName", "Asha Rao"},
                       {"customerNumber", "9876543210"}});
             settle(500);
             auto* s = screenState<NewSaleState>(window, "NewSaleScreen", "bill");
             if (!s) return;
             // The first hold() puts away the customer's bill with UPI chosen, the second one the
             // bill of variants 1, 6 and 9. Variant 2 is added after both, so a bill is in
             // progress behind the list when it opens.
             s->setPaymentMode(QStringLiteral("UPI"));
             s->hold();
             for (int variant : {1, 6, 9})
                 s->addVariant(variant);
             s->hold();
             s->addVariant(2);
             settle(300);
             s->openHeld();
         }},
        {"held-bills-empty",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             // The "held-bills" scene leaves two entries behind, so the list has to be emptied
             // here to show its empty state.
             for (const HeldBills::Entry& entry : HeldBills::list())
                 HeldBills::discard(entry.id);
             ui::push(QStringLiteral("NewSaleScreen"));
             settle(500);
             if (auto* s = screenState<NewSaleState>(window, "NewSaleScreen", "bill"))
                 s->openHeld();
         }},
        {"variant-picker",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("VariantPicker"));
         }},
        {"scan", [owner](QQuickWindow&) { ui::push(QStringLiteral("ScanScreen")); }},
        {"sales-list",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("SalesListScreen"));
         }},
        {"sale-view",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             // INV-2 is the bill saved without name and phone; the next scene shows INV-1, which
             // has both.
             ui::push(QStringLiteral("SaleViewScreen"), {{"sale", storedSale("INV-2")}});
         }},
        {"sale-view-customer",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("SaleViewScreen"), {{"sale", storedSale("INV-1")}});
         }},
        {"sale-view-returns",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             // Called before the page is pushed, so the bill's returns are already stored when the
             // page loads.
             makeDemoCreditNotes();
             ui::push(QStringLiteral("SaleViewScreen"), {{"sale", storedSale("INV-1")}});
         }},
        {"return-dialog",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             // INV-3 has no credit notes, as the demo's notes are against INV-1. The dialog is
             // filled in but never saved, so it looks the same at every size.
             ui::push(QStringLiteral("SaleViewScreen"), {{"sale", storedSale("INV-3")}});
             settle(500);
             auto* view = screenState<SaleViewState>(window, "SaleViewScreen", "view");
             if (!view) return;
             // The dialog is opened first and its counts are raised afterwards, on two different
             // lines of the bill.
             view->openReturn();
             view->returns()->raise(1);
             view->returns()->raise(3);
         }},
        {"exchange-bill",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             // Reuses the exchange note if another scene has already made it. The key is wrapped
             // with fromValue because std::int64_t can be a plain long, which QVariant does not
             // take directly.
             const std::int64_t note = makeDemoCreditNotes();
             ui::push(QStringLiteral("NewSaleScreen"),
                      {{"creditNoteId", QVariant::fromValue(note)},
                       {"customerName", "Asha Rao"},
                       {"customerNumber", "9876543210"},
                       {"startLines", QVariantList{QVariantMap{{"variantId", 3}, {"qty", 1}}}}});
         }},
        {"online-orders",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("OnlineOrdersScreen"));
         }},
        {"plain-page", [](QQuickWindow&) { ui::push(QStringLiteral("Sync")); }},
        {"settings",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("SettingsScreen"));
         }},
        {"settings-security",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("SettingsScreen"));
             settle(500);
             // Scrolls towards the end by setting contentY. The content's height is known only
             // after layout, hence the wait before; a height of 2000 in a 1080 window gives 980.
             if (QObject* page = topScreen(window, "SettingsScreen"))
                 if (auto* flick = page->property("flickable").value<QObject*>())
                     flick->setProperty("contentY", flick->property("contentHeight").toDouble() -
                                                        window.height() + 60);
         }},
        {"recycle-bin",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("RecycleBinScreen"));
         }},
        {"sync-off",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("SyncScreen"));
         }},
        {"backup",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("BackupScreen"));
         }},
        {"backup-help",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("BackupScreen"));
             settle(500);
             if (QObject* page = topScreen(window, "BackupScreen")) {
                 // Opening the help makes the page longer, so it gets a moment to lay itself out
                 // before it is scrolled.
                 page->setProperty("helpOpen", true);
                 settle(100);
                 if (auto* flick = page->property("flickable").value<QObject*>())
                     flick->setProperty("contentY", 420);
             }
         }},
        {"backup-restoring",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("BackupScreen"));
             settle(500);
             if (QObject* page = topScreen(window, "BackupScreen")) {
                 // Only the page's own properties are set: it draws a restore at 42 % while none
                 // is running.
                 page->setProperty("busy", true);
                 page->setProperty("progress", 0.42);
             }
         }},
        {"update-dialog",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             // The text is JSON in raw string literals joined into one. The \n in it therefore
             // reaches the page as a JSON escape, and only the JSON parser makes a line break of
             // it.
             ui::push(
                 QStringLiteral("UpdateDialog"),
                 {{"infoText", R"({"build":42,"version":"1.0.42","notes":"Bills print faster on )"
                               R"(thermal rolls.\nThe stock screen remembers its filter.",)"
                               R"("winSha256":"ab","key":"desktop 42"})"}});
         }},
        {"users",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("UsersScreen"));
         }},
        {"user-editor",
         [owner, demoStaff](QQuickWindow&) {
             Auth::setUser(owner);
             // Narrowed to int for the page's parameter, which is fine for the small keys of a
             // fresh demo database.
             ui::push(QStringLiteral("UserEditorScreen"),
                      {{"userId", static_cast<int>(demoStaff)}});
         }},
        {"user-editor-new",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("UserEditorScreen"));
         }},
        {"confirm",
         [](QQuickWindow&) {
             ui::confirm(QStringLiteral("Delete this bill?"),
                         QStringLiteral("The bill goes to the recycle bin for 30 days."),
                         [](bool) {});
         }},
        {"toast", [](QQuickWindow&) { ui::toast(QStringLiteral("Added to the cart")); }},
        {"preview",
         [&preview](QQuickWindow&) {
             ui::push(QStringLiteral("PreviewScreen"),
                      {{"title", "Bill INV-3-15"}, {"preview", QVariant::fromValue(&preview)}});
         }},
        {"preview-failed",
         [&failedPreview](QQuickWindow&) {
             ui::push(QStringLiteral("PreviewScreen"),
                      {{"title", "Labels"}, {"preview", QVariant::fromValue(&failedPreview)}});
         }},
        {"reports",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("ReportsScreen"));
         }},
        {"reports-end",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("ReportsScreen"));
             settle(700);
             // The scrolling item is found by its objectName. Content of 1500 in a height of 600
             // scrolls to 900; if the report fits the window the difference is negative and max()
             // keeps the page at the top.
             if (QObject* screen = topScreen(window, "ReportsScreen"))
                 if (auto* scroller = screen->findChild<QObject*>(QStringLiteral("scroller")))
                     scroller->setProperty(
                         "contentY", std::max(0.0, scroller->property("contentHeight").toDouble() -
                                                       scroller->property("height").toDouble()));
         }},
        {"eway",
         [owner, ewaySale](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("EwayScreen"), {{"sale", ewaySale}});
         }},
        {"eway-problems",
         [owner, ewaySale](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("EwayScreen"), {{"sale", ewaySale}});
             settle(500);
             // Asks for the file straight after opening, with nothing entered in the form; the
             // "eway" scene shows the same page untouched.
             if (QObject* screen = topScreen(window, "EwayScreen"))
                 QMetaObject::invokeMethod(screen->property("eway").value<QObject*>(), "saveJson");
         }},
        {"purchases",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("PurchasesScreen"));
             settle(400);
             if (auto* s = screenState<PurchasesState>(window, "PurchasesScreen", "purchases"))
                 s->toggle(1);
         }},
        {"new-purchase",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("NewPurchaseScreen"));
             settle(400);
             auto* s = screenState<NewPurchaseState>(window, "NewPurchaseScreen", "purchase");
             if (!s) return;
             // Supplier 2 and variants 4 and 5 belong together: the weaver of the linen shirts and
             // their two sizes.
             s->useSupplier(2);
             s->setBillNo(QStringLiteral("NW/121"));
             for (const auto& [variant, pieces, rate] :
                  {std::tuple{4, "6", "760"}, std::tuple{5, "4", "1,180"}}) {
                 // Picking a variant comes first because item() is the line being entered; its
                 // pieces and rate are set next, and addItem() then takes it onto the bill.
                 // Numbers are passed as texts, thousands comma included, as they would be typed.
                 s->pickVariant(variant);
                 s->item()->setPieces(QString::fromLatin1(pieces));
                 s->item()->setRate(QString::fromLatin1(rate));
                 s->addItem();
             }
             s->setPaid(QStringLiteral("5,000"));
             settle(400);
         }},
        {"add-item",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("NewPurchaseScreen"));
             settle(400);
             if (auto* s = screenState<NewPurchaseState>(window, "NewPurchaseScreen", "purchase"))
                 s->scan(QStringLiteral("20000001"));
         }},
        {"suppliers",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("SuppliersScreen"));
         }},
        {"suppliers-select",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("SuppliersScreen"), {{"select", true}});
         }},
        {"supplier-edit",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("SuppliersScreen"));
             settle(400);
             if (auto* s = screenState<SuppliersState>(window, "SuppliersScreen", "suppliers"))
                 s->tap(1);
         }},
        {"expenses",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             // One screen serves both books; `kind` chooses between expenses and general
             // purchases, and its state is the property "book" in either case.
             ui::push(QStringLiteral("ExpensesScreen"), {{"kind", "expense"}});
         }},
        {"expense-edit",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("ExpensesScreen"), {{"kind", "expense"}});
             settle(400);
             if (auto* s = screenState<ExpensesState>(window, "ExpensesScreen", "book")) s->tap(0);
         }},
        {"general-purchases",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("ExpensesScreen"), {{"kind", "general"}});
         }},
        {"general-purchase-new",
         [owner](QQuickWindow& window) {
             Auth::setUser(owner);
             ui::push(QStringLiteral("ExpensesScreen"), {{"kind", "general"}});
             settle(400);
             if (auto* s = screenState<ExpensesState>(window, "ExpensesScreen", "book")) {
                 // add() has to come before editor() is used, as it begins the new entry. The
                 // amount "12..5" has two points and is not a number, so the picture shows the
                 // editor with a bad input.
                 s->add();
                 s->editor()->setAmount(QStringLiteral("12..5"));
             }
         }},
        {"kit", [](QQuickWindow&) {}, kGallery},
        {"date-picker",
         [](QQuickWindow& window) { QMetaObject::invokeMethod(&window, "openPicker"); }, kGallery},
        {"sheet", [](QQuickWindow& window) { QMetaObject::invokeMethod(&window, "openSheet"); },
         kGallery},
    };
    // Passed by pointer to each gallery engine, so it is made once here and outlives them. The
    // dates span the same five days as the demo bills.
    DateRangeBarState range;
    range.setFrom(QDate(2025, 3, 1));
    range.setTo(QDate(2025, 3, 5));

    int failures = 0;
    // Scenes named after the folder: only those.
    QStringList only;
    // Names must match a scene exactly. A name that fits none selects nothing and is not counted
    // as a failure.
    for (int i = 2; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    // All scenes run at one size before the next size starts, so from the second size on they meet
    // the records the first round wrote.
    for (const Size& size : kSizes) {
        for (const Scene& scene : scenes) {
            if (!only.isEmpty() && !only.contains(QLatin1String(scene.name))) continue;
            // Clears the user of the scene before, ahead of loading, so that the window starts
            // signed out and "login" needs no step of its own.
            Auth::setUser(std::nullopt);
            QQmlApplicationEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));  // where the module's files are
            // Initial properties take effect only when set before load(), which creates the root
            // object. Only the gallery is given `range`.
            if (scene.file == kGallery)
                engine.setInitialProperties(
                    {{QStringLiteral("range"), QVariant::fromValue(&range)}});
            engine.load(QUrl(QString::fromLatin1(scene.file)));
            auto* window = engine.rootObjects().isEmpty()
                               ? nullptr
                               : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
            // A file that doesn't load leaves no root object. This ends the whole run, unlike a
            // picture that can't be saved, which is counted while the others go on.
            if (!window) return 1;
            window->resize(size.width, size.height);
            window->show();
            // Lets the window create its first page and navigator before the scene opens anything
            // on them.
            settle(100);
            scene.show(*window);
            settle(900);
            // Gives names such as login-desktop-1920x1080.png. The size belongs in the name
            // because four of the sizes share the kind "desktop".
            const QString file =
                out.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                 .arg(QLatin1String(scene.name), QLatin1String(size.name))
                                 .arg(size.width)
                                 .arg(size.height));
            // The format follows from the .png ending. save() doesn't throw; its result is the
            // only sign that the folder can't be written.
            if (!window->grabWindow().save(file)) {
                std::cerr << "could not write " << file.toStdString() << "\n";
                ++failures;
            } else {
                std::cout << file.toStdString() << "\n";
            }
            // Closed while its engine still exists; the engine goes at the end of this round and
            // takes the window with it.
            window->close();
        }
    }
    return failures == 0 ? 0 : 1;
}
