// Cart: the process-wide list of variants chosen on the home screen before a bill is opened,
// with its observable piece count. In memory only.
#pragma once

#include <cstdint>
#include <vector>

#include <QObject>

#include "store/record.h"

namespace Cart {

struct Line {
    Record variant;  // a variant as read, with its product under `product`
    std::int64_t qty;
};

// In the order the variants were first added, one line per variant.
const std::vector<Line>& lines();

// Adds pieces to the variant's line (taking the variant given as the newer copy), or appends
// a new line.
void add(const Record& variant, std::int64_t qty);
void clear();

// The sum of the pieces over all lines, for the cart button.
class Count : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    int value() const { return m_value; }
    void set(int value);
signals:
    void changed(int value);

private:
    int m_value = 0;
};

Count& count();

}  // namespace Cart
