// A sale record as it crosses between screens in a page's properties: a map of variants, turned
// back into a record on the other side.
#pragma once

#include <QVariantMap>

#include "store/record.h"

QVariantMap saleToVariant(const Record& sale);
Record saleFromVariant(const QVariantMap& sale);
