// The e-way bill form over one sale. The form starts from the details saved in the sale, else
// from the customer on the bill; the check decides whether the details are kept and a file made.
#include "reports/eway_state.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "build_settings.h"
#include "clock.h"
#include "errors.h"
#include "kit/files.h"
#include "kit/shell.h"
#include "sales/eway.h"
#include "store/db.h"
#include "ui_text.h"

namespace {

// A stored value as the text a field shows: texts as they are, numbers without a needless ".0".
QString shownText(const Record& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // Whole numbers are tested before numbers in general and written out directly, since passing
    // through double would round very large ones.
    if (value.is_number_integer()) return QString::fromStdString(value.dump());
    // Fifteen significant digits hide binary rounding: 0.1 shows as "0.1" and 72.0 as "72".
    if (value.is_number()) return QString::number(value.get<double>(), 'g', 15);
    return {};
}

// Turns a state code into its position in Eway::states(), which is what the form holds. A missing
// code and one not in the table both give -1, no state chosen.
int stateIndexOf(std::optional<std::int64_t> code) {
    if (!code) return -1;
    const auto& table = Eway::states();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].first == *code) return static_cast<int>(i);
    return -1;
}

}  // namespace

EwayState::EwayState(QObject* parent) : QObject(parent) {
    const QDate today = Clock::today();
    m_docDay.setFrom(today);
    m_docDay.setTo(today);
    // The range bar serves as a single-day picker: both ends are set to the first date chosen.
    // setText sends no signal, so textChanged is emitted here for the field to show the picked
    // date.
    connect(&m_docDay, &DateRangeBarState::chosen, this, [this](QDate day, QDate) {
        m_docDay.setFrom(day);
        m_docDay.setTo(day);
        setText(QStringLiteral("transDocDate"), day.toString(QStringLiteral("dd/MM/yyyy")));
        emit textChanged(QStringLiteral("transDocDate"));
    });
}

const QStringList& EwayState::textKeys() {
    static const QStringList keys{"toName",          "toGstin",       "toAddr1",    "toAddr2",
                                  "toPlace",         "toPincode",     "distance",   "vehicleNo",
                                  "transporterName", "transporterId", "transDocNo", "transDocDate"};
    return keys;
}

QVariantMap EwayState::sale() const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(m_sale.dump()))
        .object()
        .toVariantMap();
}

void EwayState::setSale(const QVariantMap& sale) {
    const Record parsed = parseShallow(QJsonDocument(QJsonObject::fromVariantMap(sale)).toJson());
    // Anything but an object becomes an empty one, so the lookups by key below have something to
    // search.
    m_sale = parsed.is_object() ? parsed : Record::object();
    // The stored bill, when there is one, keeps its numbers exactly as saved (a map from the
    // screen has lost whether 72.0 was real or whole), and it is what gets saved again.
    if (const auto id = m_sale.find("id"); id != m_sale.end())
        if (const auto key = wholeNumber(*id))
            if (auto stored = Db::get(Db::sales, *key)) m_sale = std::move(*stored);
    // The form takes a copy of the saved details, else what the bill says of the customer.
    const auto saved = m_sale.find("eway");
    // A copy, so editing the form leaves m_sale as it is until save() succeeds.
    const Record details = saved != m_sale.end() && saved->is_object() ? *saved : Record::object();
    m_texts.clear();
    for (const QString& key : textKeys()) {
        const auto it = details.find(key.toStdString());
        m_texts.insert(key, it != details.end() ? shownText(*it) : QString());
    }
    // Presence of the key decides, not its content: a name saved as empty stays empty and is not
    // filled from the bill again.
    if (details.find("toName") == details.end())
        m_texts.insert("toName", textField(m_sale, "customerName"));
    if (details.find("toGstin") == details.end())
        m_texts.insert("toGstin", textField(m_sale, "customerGstin"));
    const bool inter = m_sale.value("interState", false) == true;
    const auto savedState = details.find("toState");
    const auto state = savedState != details.end() ? Eway::toInt(*savedState) : std::nullopt;
    // A saved code wins even when the table lacks it, which leaves no state chosen. Without one, a
    // bill within the state starts on the seller's own state, while an inter-state bill starts on
    // none, so the user has to pick.
    if (state)
        m_stateIndex = stateIndexOf(state);
    else
        m_stateIndex = inter ? -1 : stateIndexOf(Eway::toInt(Eway::from()["state"]));
    const auto savedMode = details.find("transMode");
    const auto mode = savedMode != details.end() ? Eway::toInt(*savedMode) : std::nullopt;
    // The range is checked on the wide integer before the cast, so an oversized value cannot wrap
    // into a valid mode. Whatever lies outside 1 to 4 falls back to 1, road.
    m_mode = mode && *mode >= 1 && *mode <= 4 ? static_cast<int>(*mode) : 1;
    m_problems.clear();
    // The signals wait until all fields are set, so a handler never reads a mix of the old sale
    // and the new one.
    emit saleChanged();
    emit formChanged();
    emit problemsChanged();
}

QString EwayState::title() const {
    return QStringLiteral("E-way bill  ") + textField(m_sale, "invoiceNo");
}

QString EwayState::intro() const {
    // The limit only picks the wording here: exactly 50000 still gets the "normally needed only
    // above" sentence.
    const double total = numberField(m_sale, "grandTotal");
    return QStringLiteral("Bill value ") + ui::money(total) + QStringLiteral(". ") +
           (total > 50000
                ? QStringLiteral("An e-way bill is needed above Rs 50,000.")
                : QStringLiteral("An e-way bill is normally needed only above Rs 50,000.")) +
           QStringLiteral("\nThis makes the file. You upload it yourself on ") +
           QString::fromUtf8(BuildSettings::ewayPortal) +
           QStringLiteral(" > e-Waybill > Generate Bulk.");
}

QStringList EwayState::fromLines() const {
    const Record c = Eway::from();
    const auto pin = c["pincode"];
    return {textField(c, "name"), textField(c, "gstin"),
            (textField(c, "addr1") + QLatin1Char(' ') + textField(c, "addr2")).trimmed(),
            (textField(c, "place") + QLatin1Char(' ') +
             (pin.is_number() ? QString::fromStdString(pin.dump()) : QString()))
                .trimmed()};
}

// Keeps the order of Eway::states(), because stateIndex is a position in this list. Codes are
// padded to two digits, so 7 is shown as "07".
QStringList EwayState::stateNames() const {
    QStringList names;
    for (const auto& [code, name] : Eway::states())
        names << name + QStringLiteral(" - ") +
                     QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
    return names;
}

void EwayState::setStateIndex(int index) {
    // An index outside the table clears the choice, whereas setMode ignores a bad value and keeps
    // the current mode.
    if (index < -1 || index >= static_cast<int>(Eway::states().size())) index = -1;
    if (m_stateIndex == index) return;
    m_stateIndex = index;
    emit formChanged();
}

void EwayState::setMode(int mode) {
    if (mode < 1 || mode > 4 || m_mode == mode) return;
    m_mode = mode;
    emit formChanged();
}

QString EwayState::docNoLabel() const {
    return road() ? QStringLiteral("Transport document / LR number (optional)")
                  : QStringLiteral("Transport document number (RR / airway bill / bill of lading)");
}

QString EwayState::text(const QString& key) const {
    return m_texts.value(key).toString();
}

// Unknown keys are dropped, so m_texts holds just the form's own fields. No signal is sent; a
// caller that changes a text on the screen's behalf has to emit textChanged itself.
void EwayState::setText(const QString& key, const QString& value) {
    if (!textKeys().contains(key)) return;
    m_texts.insert(key, value);
}

// Trimming applies to the result only; the form keeps the text as typed.
Record EwayState::details() const {
    Record d = Record::object();
    for (const QString& key : textKeys())
        d[key.toStdString()] = text(key).trimmed().toStdString();
    // The state's code is stored, not its position in the list; null stands for no choice.
    d["toState"] = m_stateIndex >= 0
                       ? Record(Eway::states()[static_cast<std::size_t>(m_stateIndex)].first)
                       : Record();
    d["transMode"] = m_mode;
    return d;
}

bool EwayState::save(bool excel) {
    // Taken once, so the details that are checked, stored in the sale and written to the file are
    // the same.
    const Record d = details();
    QStringList problems;
    for (const QString& p : Eway::check(m_sale, d))
        problems << p;
    if (problems != m_problems) {
        m_problems = problems;
        emit problemsChanged();
    }
    if (!problems.isEmpty()) {
        // The second argument is the plural ending: 1 gives "1 thing", 3 gives "3 things".
        const auto n = problems.size();
        ui::toast(QStringLiteral("Please fix %1 thing%2 shown in red")
                      .arg(n)
                      .arg(n == 1 ? QString() : QStringLiteral("s")));
        return false;
    }
    // The write is tried on a copy. If it fails, m_sale keeps its earlier details and no file is
    // offered.
    Record updated = m_sale;
    updated["eway"] = d;
    try {
        // A bill that is not stored (none has no key) still gets its file.
        if (const auto id = updated.find("id"); id != updated.end() && wholeNumber(*id))
            Db::save(Db::sales, updated);
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not keep the e-way details. Try again.")));
        return false;
    }
    // Must come before the file is made, since its name and its content are both built from
    // m_sale.
    m_sale = std::move(updated);
    emit saleChanged();
    const std::vector<Eway::Bill> bills{{m_sale, d}};
    files::saveBytes(this, Eway::fileBaseName(m_sale) + (excel ? ".xlsx" : ".json"),
                     excel ? Eway::excel(bills) : Eway::json(bills));
    // True means the check passed and no write failed; the outcome of saveBytes is not looked at.
    return true;
}
