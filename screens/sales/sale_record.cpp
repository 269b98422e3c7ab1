// Through JSON both ways, so that lists and maps inside the sale come across whole.
#include "sales/sale_record.h"

#include <QJsonDocument>
#include <QJsonObject>

QVariantMap saleToVariant(const Record& sale) {
    if (!sale.is_object()) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(sale.dump())).object().toVariantMap();
}

Record saleFromVariant(const QVariantMap& sale) {
    const Record record = parseShallow(
        QJsonDocument(QJsonObject::fromVariantMap(sale)).toJson(QJsonDocument::Compact));
    return record.is_object() ? record : Record::object();
}
