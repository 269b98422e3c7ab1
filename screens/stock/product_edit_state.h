// The product editor's state: the product's fields, its photo and the pick under way, the quick
// generation of sizes and colours, the variant rows, and save, delete and going back. Everything
// stays in memory until "Save".
#pragma once

#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include "stock/product_draft.h"
#include "stock/variant_rows.h"

class ProductEditState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The product to edit; -1 (the start) for a new product.
    Q_PROPERTY(int productId READ productId WRITE setProductId NOTIFY opened)
    Q_PROPERTY(bool isNew READ isNew NOTIFY opened)
    Q_PROPERTY(QString title READ title NOTIFY opened)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY fieldsChanged)
    Q_PROPERTY(QString brand READ brand WRITE setBrand NOTIFY fieldsChanged)
    Q_PROPERTY(QString hsn READ hsn WRITE setHsn NOTIFY fieldsChanged)
    // The drop-down's choice; -1 for a stored rate that is none of the six.
    Q_PROPERTY(int gstIndex READ gstIndex WRITE setGstIndex NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList gstChoices READ gstChoices CONSTANT)
    Q_PROPERTY(QString sizes READ sizes WRITE setSizes NOTIFY fieldsChanged)
    Q_PROPERTY(QString colors READ colors WRITE setColors NOTIFY fieldsChanged)
    Q_PROPERTY(QString purchaseRate READ purchaseRate WRITE setPurchaseRate NOTIFY fieldsChanged)
    Q_PROPERTY(QString saleRate READ saleRate WRITE setSaleRate NOTIFY fieldsChanged)
    Q_PROPERTY(QString stockEach READ stockEach WRITE setStockEach NOTIFY fieldsChanged)
    // An image address of the photo, "" for none.
    Q_PROPERTY(QString photoSource READ photoSource NOTIFY photoChanged)
    Q_PROPERTY(QString photoHeading READ photoHeading NOTIFY opened)
    // "Add photo", "Change photo", or "Adding photo..." while a pick is under way.
    Q_PROPERTY(QString photoButton READ photoButton NOTIFY photoChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY photoChanged)
    Q_PROPERTY(bool canRemovePhoto READ canRemovePhoto NOTIFY photoChanged)
    Q_PROPERTY(VariantRows* variants READ variants CONSTANT)
    Q_PROPERTY(QString variantsHeading READ variantsHeading NOTIFY rowsChanged)
    // Something was changed since the screen opened or last saved.
    Q_PROPERTY(bool dirty READ dirty NOTIFY dirtyChanged)

public:
    explicit ProductEditState(QObject* parent = nullptr);
    ~ProductEditState() override;

    int productId() const { return m_productId; }
    void setProductId(int id);
    bool isNew() const { return m_draft->isNew(); }
    QString title() const;
    QString name() const { return m_draft->name; }
    void setName(const QString& text) { setText(m_draft->name, text); }
    QString category() const { return m_draft->category; }
    void setCategory(const QString& text) { setText(m_draft->category, text); }
    QString brand() const { return m_draft->brand; }
    void setBrand(const QString& text) { setText(m_draft->brand, text); }
    QString hsn() const { return m_draft->hsn; }
    void setHsn(const QString& text) { setText(m_draft->hsn, text); }
    int gstIndex() const;
    void setGstIndex(int index);
    QStringList gstChoices() const;
    QString sizes() const { return m_draft->sizes; }
    void setSizes(const QString& text) { setText(m_draft->sizes, text, false); }
    QString colors() const { return m_draft->colors; }
    void setColors(const QString& text) { setText(m_draft->colors, text, false); }
    QString purchaseRate() const { return m_draft->purchaseRate; }
    void setPurchaseRate(const QString& text) { setText(m_draft->purchaseRate, text, false); }
    QString saleRate() const { return m_draft->saleRate; }
    void setSaleRate(const QString& text) { setText(m_draft->saleRate, text, false); }
    QString stockEach() const { return m_draft->stockEach; }
    void setStockEach(const QString& text) { setText(m_draft->stockEach, text, false); }
    QString photoSource() const;
    QString photoHeading() const;
    QString photoButton() const;
    bool picking() const { return m_picking; }
    bool canRemovePhoto() const { return !isNew() && m_draft->photo && !m_draft->photo->isEmpty(); }
    VariantRows* variants() { return &m_rows; }
    QString variantsHeading() const;
    bool dirty() const { return m_dirty; }
    const ProductDraft& draft() const { return *m_draft; }

    // "Create variants" and "Add another variant".
    Q_INVOKABLE void createVariants();
    Q_INVOKABLE void addVariant();
    Q_INVOKABLE void removeVariant(int row);
    // A row's field as typed ("size", "color", "purchase", "mrp", "stock", "barcode").
    Q_INVOKABLE void setRowText(int row, const QString& field, const QString& text);
    // The scanner for a row's barcode; a scanned code replaces the row's text.
    Q_INVOKABLE void scanBarcode(int row);
    // The thumbnail: the photo full size when there is one, else a pick.
    Q_INVOKABLE void tapPhoto();
    // "Add photo" / "Change photo": the file dialog, then the shrink; ignored while one runs.
    Q_INVOKABLE void pickPhoto() { pick(); }
    QCoro::Task<> pick();
    Q_INVOKABLE void removePhoto();
    // "Save" (and Ctrl+S): a toast for the first check that fails, else the screen closes with
    // true. Returns whether it saved.
    Q_INVOKABLE bool save();
    // The bin button: asks, then deletes the product with its variants and closes.
    Q_INVOKABLE void deleteProduct() { askDelete(); }
    QCoro::Task<> askDelete();
    // Back (Escape, the back button): asks first when there are unsaved changes.
    Q_INVOKABLE void back() { askBack(); }
    QCoro::Task<> askBack();

signals:
    void opened();
    void fieldsChanged();
    void photoChanged();
    void rowsChanged();
    void dirtyChanged();
    // The thumbnail asks for the photo full size.
    void photoShown(const QString& source);

private:
    // Quick-add texts are no change of the product: leaving them unused loses nothing.
    void setText(QString& field, const QString& text, bool ofProduct = true);
    void markDirty();

    std::unique_ptr<ProductDraft> m_draft;
    VariantRows m_rows;
    int m_productId = -1;
    bool m_picking = false;
    bool m_dirty = false;
    bool m_closing = false;
};
