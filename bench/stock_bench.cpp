// The stock screens over the five-year shop: the stock screen's load and one search keystroke
// against a 60 Hz frame, shrinking a 12-megapixel phone photo against decoding it at full size,
// and opening the editor of a product with 20 variants against a frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "as_owner.h"
#include "bench_support.h"
#include "stock/photo.h"
#include "stock/product_edit_state.h"
#include "stock/products.h"
#include "stock/stock_state.h"
#include "store/db.h"
#include "users/auth.h"

namespace {

using namespace bench;

// One frame at 60 Hz lasts about 16.67 ms. The figures divide a median by this, so a ratio of 1
// fills a whole frame and 0.5 leaves half of it.
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kFirstScreen = 20;  // the rows a desktop window shows at once, and a few more

// Reads go through the abstract model by role, so one helper serves both the stock list and the
// editor's variants. A list shorter than the first screen is read to its end, and an empty one
// costs only the role lookup. DoNotOptimize keeps the compiler from dropping values nobody uses.
void readFirstRows(const QAbstractItemModel& rows) {
    const auto roles = rows.roleNames();
    const int count = std::min(kFirstScreen, rows.rowCount());
    for (int row = 0; row < count; ++row)
        for (auto it = roles.begin(); it != roles.end(); ++it)
            benchmark::DoNotOptimize(rows.data(rows.index(row, 0), it.key()));
}

void BM_StockLoad(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "stock.db")));
    asOwner();
    std::vector<double> loads;
    std::vector<double> reads;
    int rows = 0;
    for (auto _ : state) {
        // The clock covers the constructor and the first read. It stops before the state goes out
        // of scope, so tearing the screen down is not counted.
        const auto start = Stopwatch::now();
        StockState stock;
        readFirstRows(*stock.rows());
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        loads.push_back(seconds);
        // The count is copied out because the state dies with each pass, while the figure's text
        // is built after the loop.
        rows = stock.rows()->rowCount();
        // What the load builds on: reading both stores whole.
        const auto read = Stopwatch::now();
        // This runs after the load's time is already recorded, so it adds nothing to the load.
        // Doing it in the same pass puts both medians under the same conditions.
        benchmark::DoNotOptimize(Db::all(Db::products));
        benchmark::DoNotOptimize(Db::all(Db::variants));
        reads.push_back(secondsSince(read));
    }
    const double ms = median(loads) * 1e3;
    const double readMs = median(reads) * 1e3;
    state.counters["load_ms"] = ms;
    figures().push_back({"stock screen load", format("%.1f ms", ms), format("%.1f ms", kFrameMs),
                         ms / kFrameMs, std::nullopt,
                         "StockState built over the fixture (" + std::to_string(rows) +
                             " products) and the first screen of rows read, vs one 60 Hz "
                             "frame; median of " +
                             std::to_string(loads.size()) + " runs"});
    // The ratio here is load over plain reading, not over a frame: a 30 ms load beside 20 ms of
    // reading gives 1.5, so half as much again goes on top of the reads.
    figures().push_back({"the same load over the reading it builds on", format("%.1f ms", ms),
                         format("%.1f ms: Db::all of both stores", readMs), ms / readMs,
                         std::nullopt, "same runs"});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_StockLoad)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// One state lives through the whole run, so its construction is never timed and each text filters
// from where the previous one left the list. The order of the texts is therefore part of what is
// measured. Twenty passes over ten texts give 200 samples.
void BM_StockSearchKeystroke(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "stock-search.db")));
    asOwner();
    StockState stock;
    // A word typed letter by letter, a colour, then a whole barcode: each one keystroke's filter.
    const std::vector<QString> texts = {"s", "sh",  "shi", "shir",    "shirt",
                                        "",  "red", "",    "2000123", ""};
    std::vector<double> strokes;
    for (auto _ : state) {
        for (const QString& text : texts) {
            const auto start = Stopwatch::now();
            stock.setSearch(text);
            readFirstRows(*stock.rows());
            strokes.push_back(secondsSince(start));
        }
        state.SetIterationTime(secondsSince(Stopwatch::now()));
    }
    const double ms = median(strokes) * 1e3;
    // The median hides a single slow keystroke, so the slowest goes into the note beside it.
    const double worst = *std::max_element(strokes.begin(), strokes.end()) * 1e3;
    std::size_t variants = 0;
    for (const Stock::Product& p : stock.rows()->products())
        variants += p.variants.size();
    state.counters["keystroke_ms"] = ms;
    figures().push_back(
        {"stock search, one keystroke", format("%.2f ms", ms), format("%.1f ms", kFrameMs),
         ms / kFrameMs, 1.0,
         "StockState::setSearch over " + std::to_string(stock.rows()->products().size()) +
             " products and " + std::to_string(variants) +
             " variants, rows changed in place and the first screen read; "
             "median of " +
             std::to_string(strokes.size()) + " keystrokes, slowest " + format("%.2f ms", worst)});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_StockSearchKeystroke)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 12-megapixel phone shot: smooth shading with fine detail, as a camera's JPEG holds.
QByteArray phoneShot() {
    // RGB32 holds four bytes a pixel, which is what lets a scan line be written as QRgb below. The
    // 12,000,000 pixels take 48 MB before encoding.
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Red steps every 16 columns and green every 12 rows, so both run from 0 to 249 at this
        // size and never wrap. Blue changes from pixel to pixel between 120 and 183. At x = 100, y
        // = 50 the colour is (6, 4, 142).
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x / 16) % 256, (y / 12) % 256, ((x ^ y) & 0x3f) + 120);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return jpeg;
}

void BM_ShrinkPhoto(benchmark::State& state) {
    // The picture is drawn and encoded once, outside the loop, so neither timing includes making
    // it.
    const QByteArray shot = phoneShot();
    std::vector<double> shrinks;
    std::vector<double> decodes;
    QString text;
    for (auto _ : state) {
        auto start = Stopwatch::now();
        text = photo::shrinkPhoto(shot);
        shrinks.push_back(secondsSince(start));
        start = Stopwatch::now();
        // A new buffer and reader each pass start the decode from the first byte. The reader opens
        // the buffer itself, as it is handed over unopened.
        QBuffer buffer;
        buffer.setData(shot);
        QImageReader reader(&buffer);
        benchmark::DoNotOptimize(reader.read());
        decodes.push_back(secondsSince(start));
        // Only the shrink counts as the benchmark's own time; the decode is kept apart as the
        // baseline.
        state.SetIterationTime(shrinks.back());
    }
    const double ms = median(shrinks) * 1e3;
    const double full = median(decodes) * 1e3;
    state.counters["shrink_ms"] = ms;
    // A ratio below 1 means shrinking costs less than one full decode. The note counts three bytes
    // for every four characters of the text: 40,960 characters give 30 KB.
    figures().push_back(
        {"shrinkPhoto of a 12-megapixel JPEG (4000 × 3000, " + std::to_string(shot.size() / 1024) +
             " KB)",
         format("%.1f ms", ms), format("%.1f ms: QImageReader decoding it at full size", full),
         ms / full, std::nullopt,
         "gives " + std::to_string(text.size() * 3 / 4 / 1024) +
             " KB of JPEG at 480 × 360; median of " + std::to_string(shrinks.size()) + " runs"});
}
BENCHMARK(BM_ShrinkPhoto)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenEditor(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "editor.db")));
    asOwner();
    // The fixture's products have about five variants; this one has twenty, and a photo like
    // theirs.
    const auto photoText = Db::all(Db::products).front().value("photo", Record(""));
    // The product is put first because its new key goes into every variant's productId. The key is
    // then handed out of the transaction for the timed loop.
    const std::int64_t product = Db::transaction([&](Db::Txn& txn) {
        Record p = Record::object();
        p["name"] = "Bench Kurta";
        p["photo"] = photoText;
        const std::int64_t key = Db::put(txn, Db::products, std::nullopt, p);
        for (int i = 0; i < 20; ++i) {
            Record v = Record::object();
            v["productId"] = key;
            // Sizes run from 28 to 46 in steps of two and repeat after ten, when the colour
            // changes, so all twenty size and colour pairs differ. For i = 13 the variant is size
            // 34 in Black.
            v["size"] = std::to_string(28 + 2 * (i % 10));
            v["color"] = i < 10 ? "Indigo" : "Black";
            v["barcode"] = Db::newBarcode(txn).toStdString();
            v["purchasePrice"] = 600.0;
            v["salePrice"] = 1299.0;
            v["qty"] = 4.0;
            Db::saveVariant(txn, std::nullopt, v);
        }
        return key;
    });
    std::vector<double> opens;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        // Each pass opens a fresh editor, so no pass starts with the product already set.
        ProductEditState edit;
        edit.setProductId(static_cast<int>(product));
        readFirstRows(*edit.variants());
        benchmark::DoNotOptimize(edit.photoSource());
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        opens.push_back(seconds);
    }
    const double ms = median(opens) * 1e3;
    state.counters["open_ms"] = ms;
    figures().push_back({"open the editor of a product with 20 variants", format("%.2f ms", ms),
                         format("%.1f ms", kFrameMs), ms / kFrameMs, std::nullopt,
                         "ProductEditState over the five-year shop: the product, its variants "
                         "by the productId index, the rows read; median of " +
                             std::to_string(opens.size()) + " runs"});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_OpenEditor)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
