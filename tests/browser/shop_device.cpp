// zelmar-shop-device: a shop's device for the browser tests of the shop page. It keeps its
// database in DB and syncs with the service at ROOT; one command per run, one JSON line out:
//
//   prepare   a catalogue with photos, the online shop on, sync set up and joined
//             → {"variants": {"Cotton Kurta M": id, ...}}
//   many N    N invented products with photos (five sizes each, some sold out), the online
//             shop on, sync set up and joined → {"products": N, "variants": count}
//   change    a day in the shop: Linen Shirt M White down to 1, Denim Jacket L Blue sold, the
//             variant Printed Tee S Black deleted; synced → {"ok": true}
//   sync      → {"orders": [every order record]}
//   close     turns the online shop off and syncs → {"ok": true}
//
// Failures go to stderr with exit code 1.
#include <iostream>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "await_task.h"
#include "errors.h"
#include "online/sync.h"
#include "sales/sales.h"
#include "store/db.h"
#include "store/settings.h"

namespace {

const QString password = QStringLiteral("shop-page-test");

QCoro::Task<bool> yes() {
    co_return true;
}

// A garment drawn on a soft background: a base64 JPEG as the product editor stores it.
std::string photo(QColor garment, QColor background, bool longCut) {
    QImage image(480, 480, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double hem = longCut ? 440 : 380;
    QPainterPath body;
    body.moveTo(190, 70);
    body.cubicTo(210, 100, 270, 100, 290, 70);
    body.lineTo(370, 105);
    body.lineTo(415, 190);
    body.lineTo(355, 215);
    body.lineTo(335, 180);
    body.lineTo(340, hem);
    body.lineTo(140, hem);
    body.lineTo(145, 180);
    body.lineTo(125, 215);
    body.lineTo(65, 190);
    body.lineTo(110, 105);
    body.closeSubpath();
    p.fillPath(body, garment);
    p.setPen(QPen(garment.darker(130), 4));
    p.drawPath(body);
    p.drawLine(QPointF(240, 96), QPointF(240, longCut ? 200 : 150));
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 65);
    return jpeg.toBase64().toStdString();
}

void startSync() {
    wait(Sync::setup(password));
    if (!wait(Sync::join(password, yes))) throw std::runtime_error("join refused");
    wait(Sync::run(true));
}

Record prepare() {
    struct Line {
        const char* size;
        const char* color;
        Record price;
        int qty;
    };
    struct Product {
        const char* name;
        const char* brand;
        const char* category;
        std::string photo;
        std::vector<Line> lines;
    };
    const std::vector<Product> catalogue{
        {"Printed Tee",
         "Zelmar",
         "T-shirts",
         photo(QColor(40, 44, 52), QColor(236, 233, 226), false),
         {{"S", "Black", 449, 10}, {"M", "Black", 449, 10}, {"L", "Black", 449, 10}}},
        {"Wool Shawl",
         "Kesarwood",
         "Shawls",
         photo(QColor(120, 120, 124), QColor(228, 224, 236), true),
         {{"Free", "Grey", 1799, 0}}},
        {"Linen Shirt",
         "Zelmar",
         "Shirts",
         photo(QColor(245, 245, 240), QColor(190, 208, 220), false),
         {{"M", "White", 1199, 4}, {"L", "White", 1199, 2}, {"M", "Sky", 1249, 0}}},
        {"Plain Tee", "", "T-shirts", "", {{"M", "Grey", 299, 8}}},
        {"Denim Jacket <Limited>",
         "Zelmar",
         "Jackets",
         photo(QColor(52, 84, 130), QColor(230, 226, 214), false),
         {{"L", "Blue", 2499, 1}}},
        {"Silk Dupatta",
         "",
         "Dupatta",
         photo(QColor(128, 24, 48), QColor(244, 226, 206), true),
         {{"Free", "Maroon", 1499.5, 2}}},
        {"Cotton Kurta",
         "Zelmar",
         "Kurta",
         photo(QColor(38, 64, 140), QColor(226, 236, 230), true),
         {{"M", "Indigo", 899, 5}, {"L", "Indigo", 899, 3}, {"XL", "Indigo", 949, 0}}},
    };
    Record ids = Record::object();
    for (const Product& product : catalogue) {
        Record p{{"name", product.name},
                 {"category", product.category},
                 {"brand", product.brand},
                 {"hsn", "6109"},
                 {"gst", -1}};
        if (!product.photo.empty()) p["photo"] = product.photo;
        const auto productId = Db::save(Db::products, p);
        for (const Line& line : product.lines) {
            const std::string key = std::string(product.name) + " " + line.size + " " + line.color;
            ids[key] = Db::save(Db::variants, Record{{"productId", productId},
                                                     {"size", line.size},
                                                     {"color", line.color},
                                                     {"barcode", key},
                                                     {"purchasePrice", 200},
                                                     {"salePrice", line.price},
                                                     {"qty", line.qty}});
        }
    }
    Db::saveSettings(Record{{"shopName", "ZELMAR CLOTHING"},
                            {"city", "Pune"},
                            {"phone", "98220 12345"},
                            {"storeOn", true}});
    startSync();
    return Record{{"variants", ids}};
}

// A shop of many products with invented names, as a real shop's catalogue looks: a few
// categories of very different sizes, brands, five sizes per product, some sold out.
Record many(int count) {
    const std::vector<std::pair<const char*, bool>> kinds{
        {"Kurta", true},     {"Shirt", false},    {"Saree", true},   {"T-shirt", false},
        {"Jeans", false},    {"Dupatta", true},   {"Jacket", false}, {"Lehenga", true},
        {"Trousers", false}, {"Kids Frock", true}};
    const char* categories[] = {"Kurta",   "Shirts",  "Sarees",  "T-shirts", "Jeans",
                                "Dupatta", "Jackets", "Lehenga", "Trousers", "Kids"};
    const char* looks[] = {"Cotton", "Linen",       "Printed", "Striped", "Handloom", "Festive",
                           "Chikan", "Block Print", "Slub",    "Check",   "Denim",    "Silk Blend"};
    const char* colours[] = {"Indigo", "Maroon", "Mustard", "Olive", "Ivory",
                             "Teal",   "Rust",   "Black",   "Peach", "Sky"};
    const QColor paints[] = {QColor(38, 64, 140),  QColor(128, 24, 48),   QColor(214, 160, 40),
                             QColor(96, 112, 56),  QColor(238, 232, 214), QColor(20, 120, 128),
                             QColor(170, 80, 40),  QColor(36, 36, 40),    QColor(240, 170, 140),
                             QColor(130, 180, 220)};
    const char* brands[] = {"Zelmar", "Kesarwood", "Ambertide", "Surnila", "Dhaaga Lane"};
    const char* sizes[] = {"S", "M", "L", "XL", "XXL"};
    int variants = 0;
    // One transaction: a single write to the disk instead of one per record.
    Db::transaction([&](Db::Txn& txn) {
        for (int i = 0; i < count; ++i) {
            const int kind = (i * 7 + i / 10) % 10;
            const int colour = (i + kind * 3) % 10;
            const std::string name = std::string(looks[i % 12]) + " " + colours[colour] + " " +
                                     kinds[kind].first + " " + std::to_string(100 + i);
            Record p{{"name", name},
                     {"category", categories[kind]},
                     {"brand", brands[(i / 3) % 5]},
                     {"hsn", "6109"},
                     {"gst", -1},
                     {"photo", photo(paints[colour], QColor(236 - kind * 4, 232, 224 - colour * 3),
                                     kinds[kind].second)}};
            const auto productId = Db::put(txn, Db::products, std::nullopt, p);
            const int price = 299 + (i * 37) % 2700;
            for (int s = 0; s < 5; ++s) {
                // Every seventh product is sold out; others miss a size now and then.
                const int qty = i % 7 == 3 ? 0 : ((i + s) % 4 == 0 ? 0 : 1 + (i + s) % 9);
                Db::put(txn, Db::variants, std::nullopt,
                        Record{{"productId", productId},
                               {"size", sizes[s]},
                               {"color", colours[colour]},
                               {"barcode", "MANY" + std::to_string(i * 10 + s)},
                               {"purchasePrice", price / 2},
                               {"salePrice", price + (s >= 3 ? 50 : 0)},
                               {"qty", qty}});
                ++variants;
            }
        }
    });
    Db::saveSettings(Record{{"shopName", "ZELMAR CLOTHING"},
                            {"city", "Pune"},
                            {"phone", "98220 12345"},
                            {"storeOn", true}});
    startSync();
    return Record{{"products", count}, {"variants", variants}};
}

std::int64_t variantOf(const std::string& barcode) {
    for (const Record& v : Db::all(Db::variants))
        if (v.value("barcode", "") == barcode) return v["id"].get<std::int64_t>();
    throw std::runtime_error("no variant " + barcode);
}

Record change() {
    Db::transaction([](Db::Txn& txn) {
        Db::_changeStock(txn, variantOf("Linen Shirt M White"), -3);
        Db::_changeStock(txn, variantOf("Denim Jacket <Limited> L Blue"), -1);
    });
    Db::deleteRecord(Db::variants, variantOf("Printed Tee S Black"));
    wait(Sync::run(true));
    return Record{{"ok", true}};
}

Record syncAndList() {
    wait(Sync::run(true));
    Record orders = Record::array();
    for (const Record& order : Db::all(Db::orders))
        orders.push_back(order);
    return Record{{"orders", orders}};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: zelmar-shop-device DB ROOT prepare|many N|sync|close\n";
        return 2;
    }
    Db::init(QString::fromLocal8Bit(argv[1]));
    Sync::setServiceRoot(QString::fromLocal8Bit(argv[2]));
    const std::string command = argv[3];
    try {
        Record out;
        if (command == "prepare")
            out = prepare();
        else if (command == "many" && argc == 5)
            out = many(std::stoi(argv[4]));
        else if (command == "change")
            out = change();
        else if (command == "sync")
            out = syncAndList();
        else if (command == "close") {
            Db::saveSettings(Record{{"storeOn", false}});
            wait(Sync::run(true));
            out = Record{{"ok", true}};
        } else {
            std::cerr << "unknown command " << command << "\n";
            return 2;
        }
        std::cout << out.dump() << std::endl;
        return 0;
    } catch (const SyncError& e) {
        std::cerr << "sync: " << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}
