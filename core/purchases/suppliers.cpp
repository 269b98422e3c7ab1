// Saving suppliers.
#include "purchases/suppliers.h"

#include "store/db.h"

// Carries a supplier between its record and the texts of the edit dialog: from() fills the form,
// and save() writes it back.
SupplierForm SupplierForm::from(const std::optional<Record>& supplier) {
    SupplierForm form;
    if (!supplier || !supplier->is_object()) return form;
    form.id = wholeNumber(supplier->value("id", Record()));
    form.name = textField(*supplier, "name");
    form.phone = textField(*supplier, "phone");
    form.gstin = textField(*supplier, "gstin");
    form.address = textField(*supplier, "address");
    return form;
}

std::optional<std::int64_t> SupplierForm::save() const {
    if (name.trimmed().isEmpty()) return std::nullopt;
    Record s = Record::object();
    // The id is passed on only when from() found one, so a new supplier is saved without it.
    if (id) s["id"] = *id;
    s["name"] = utf8(name.trimmed());
    s["phone"] = utf8(phone.trimmed());
    s["gstin"] = utf8(gstin.trimmed().toUpper());
    s["address"] = utf8(address.trimmed());
    return Db::save(Db::suppliers, s);
}
