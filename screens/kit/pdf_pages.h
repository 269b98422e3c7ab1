// The pages of one PDF for the screens: their sizes as a list model, and page images drawn off
// the UI thread at the pixel size the view asks for, so that a page is sharp at any width.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QImage>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QSizeF>
#include <vector>

class PdfPages : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A document preview owns its pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { SourceRole = Qt::UserRole + 1, PointWidthRole, PointHeightRole };

    explicit PdfPages(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    ~PdfPages() override;

    // Shows the pages of the PDF; false, and no pages, when the bytes are not a PDF with pages.
    bool load(const QByteArray& pdf);
    void clear();

    int count() const { return int(m_sizes.size()); }
    // A page's size in points (1/72 inch).
    QSizeF pointSize(int page) const { return m_sizes.at(size_t(page)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    int m_key = 0;  // the shown document's key with the image provider, 0 for none
    std::vector<QSizeF> m_sizes;
};

namespace pdfpages {

// Every page's size in points; empty when the bytes are not a PDF with pages.
std::vector<QSizeF> pageSizes(const QByteArray& pdf);
// The page drawn on white into an image of exactly this pixel size; a null image when the
// bytes or the page number are not good.
QImage render(const QByteArray& pdf, int page, QSize pixels);

}  // namespace pdfpages

// Serves "image://pdfpage/<document>/<page>" to QML; each image is drawn on a worker.
class PdfPageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;
};
