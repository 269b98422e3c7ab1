// gst: the tax figures of a bill under Indian GST as the shop applies it to clothing, and the
// amount in words. Pure functions over the current settings; nothing is kept between calls.
#pragma once

#include <vector>

#include <QString>

#include "store/record.h"

namespace gst {

// Rounds to paise, halves away from zero.
double r2(double x);

// The fixed rate when it is 0 or more, else the low rate for a test price up to the limit and
// the high rate above it.
int resolveGstRate(double fixedRate, double testPrice);

// {unitNet, gstRate, taxable, tax, total} of one bill line. fixedRate is the product's GST
// percent, or -1 for the rate by the price rule.
Record calcLine(double discountPct, double price, double fixedRate, double qty);

// {taxable, tax, cgst, sgst, igst, roundOff, grandTotal, byRate} of lines holding at least
// taxable, tax, total and gstRate (a JSON list of line maps).
Record calcBill(const Record& lines, bool interState);
Record calcBill(const std::vector<Record>& lines, bool interState);

// "One Lakh Twenty Five Thousand Rupees Only".
QString amountInWords(double amount);

}  // namespace gst
