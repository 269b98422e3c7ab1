// PDF pages drawn with QtPdf. Every drawing opens its own QPdfDocument on the thread that draws,
// so no document object is ever shared between threads; the bytes are shared, read only.
#include "kit/pdf_pages.h"

#include <map>
#include <mutex>

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QThreadPool>

namespace {

// The documents the screens show, by key: the image provider finds the bytes of an address here.
std::mutex registryMutex;
std::map<int, QByteArray> registry;
int nextKey = 1;

int enter(const QByteArray& pdf) {
    std::lock_guard lock(registryMutex);
    const int key = nextKey++;
    registry.emplace(key, pdf);
    return key;
}

void leave(int key) {
    std::lock_guard lock(registryMutex);
    registry.erase(key);
}

QByteArray lookUp(int key) {
    std::lock_guard lock(registryMutex);
    const auto it = registry.find(key);
    return it == registry.end() ? QByteArray() : it->second;
}

// A document read from memory; the buffer must outlive it, as QtPdf reads from it on demand.
struct OpenPdf {
    explicit OpenPdf(const QByteArray& pdf) : bytes(pdf), buffer(&bytes) {
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }
    bool ready() const { return document.status() == QPdfDocument::Status::Ready; }

    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
};

// Pages are drawn one or two at a time: QtPdf draws under one lock for the whole process.
QThreadPool& drawingPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

class PageResponse : public QQuickImageResponse, public QRunnable {
public:
    PageResponse(QByteArray pdf, int page, QSize requested)
        : m_pdf(std::move(pdf)), m_page(page), m_requested(requested) {
        setAutoDelete(false);  // the engine deletes the response when it has the image
    }

    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    void run() override {
        const std::vector<QSizeF> sizes = pdfpages::pageSizes(m_pdf);
        if (m_page >= 0 && m_page < int(sizes.size())) {
            const QSizeF points = sizes[size_t(m_page)];
            // A view that names no size gets the page at twice its size in points.
            QSize pixels = (points * 2).toSize();
            if (m_requested.width() > 0)
                pixels = QSize(m_requested.width(),
                               qRound(m_requested.width() * points.height() / points.width()));
            else if (m_requested.height() > 0)
                pixels = QSize(qRound(m_requested.height() * points.width() / points.height()),
                               m_requested.height());
            m_image = pdfpages::render(m_pdf, m_page, pixels);
        }
        emit finished();
    }

private:
    QByteArray m_pdf;
    int m_page;
    QSize m_requested;
    QImage m_image;
};

}  // namespace

namespace pdfpages {

std::vector<QSizeF> pageSizes(const QByteArray& pdf) {
    std::vector<QSizeF> sizes;
    if (pdf.isEmpty()) return sizes;
    OpenPdf open(pdf);
    if (!open.ready()) return sizes;
    for (int page = 0; page < open.document.pageCount(); ++page)
        sizes.push_back(open.document.pagePointSize(page));
    return sizes;
}

QImage render(const QByteArray& pdf, int page, QSize pixels) {
    // A page larger than this in pixels would take more memory than a preview or a printer needs.
    constexpr qint64 kMostPixels = 64LL * 1024 * 1024;
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > kMostPixels) return {};
    OpenPdf open(pdf);
    if (!open.ready() || page < 0 || page >= open.document.pageCount()) return {};
    // QtPdf draws on a transparent image; paper is white.
    const QImage drawn = open.document.render(page, pixels);
    if (drawn.isNull()) return {};
    QImage paper(pixels, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, drawn);
    return paper;
}

}  // namespace pdfpages

PdfPages::~PdfPages() {
    if (m_key) leave(m_key);
}

bool PdfPages::load(const QByteArray& pdf) {
    std::vector<QSizeF> sizes = pdfpages::pageSizes(pdf);
    beginResetModel();
    if (m_key) leave(m_key);
    m_key = sizes.empty() ? 0 : enter(pdf);
    m_sizes = std::move(sizes);
    endResetModel();
    emit countChanged();
    return m_key != 0;
}

void PdfPages::clear() {
    if (!m_key && m_sizes.empty()) return;
    beginResetModel();
    if (m_key) leave(m_key);
    m_key = 0;
    m_sizes.clear();
    endResetModel();
    emit countChanged();
}

int PdfPages::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PdfPages::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const QSizeF size = m_sizes[size_t(index.row())];
    switch (role) {
        case SourceRole:
            return QStringLiteral("image://pdfpage/%1/%2").arg(m_key).arg(index.row());
        case PointWidthRole:
            return size.width();
        case PointHeightRole:
            return size.height();
        default:
            return {};
    }
}

QHash<int, QByteArray> PdfPages::roleNames() const {
    return {
        {SourceRole, "source"}, {PointWidthRole, "pointWidth"}, {PointHeightRole, "pointHeight"}};
}

QQuickImageResponse* PdfPageProvider::requestImageResponse(const QString& id,
                                                           const QSize& requestedSize) {
    const QStringList parts = id.split(QLatin1Char('/'));
    const int key = parts.value(0).toInt();
    const int page = parts.value(1).toInt();
    auto* response = new PageResponse(lookUp(key), page, requestedSize);
    drawingPool().start(response);
    return response;
}
