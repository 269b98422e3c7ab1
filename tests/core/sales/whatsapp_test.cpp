// The WhatsApp chat link of a bill: which numbers are Indian mobiles, the message, its encoding.
#include "sales/whatsapp.h"

#include <gtest/gtest.h>
#include <QUrlQuery>

namespace {

TEST(WhatsApp, TakesIndianMobilesInTheirUsualForms) {
    struct Case {
        const char* typed;
        const char* digits;  // "" when refused
    };
    // What must remain is ten digits with a mobile's first digit, once +91, 91 or a single 0 is
    // taken off. "0261 2345678" leaves 2612345678, a number starting with 2, and is refused;
    // "00919876543210" has two zeros in front and is refused too.
    const Case cases[] = {{"9876543210", "9876543210"},
                          {"+91 98765 43210", "9876543210"},
                          {"+91-98765-43210", "9876543210"},
                          {"919876543210", "9876543210"},
                          {"098765 43210", "9876543210"},
                          {"(0) 6012345678", "6012345678"},
                          {" 7012345678 ", "7012345678"},
                          {"5876543210", ""},
                          {"987654321", ""},
                          {"98765432101", ""},
                          {"0261 2345678", ""},
                          {"+1 9876543210", ""},
                          {"98765x3210", ""},
                          {"", ""},
                          {"+91", ""},
                          {"00919876543210", ""}};
    for (const Case& c : cases) {
        const auto digits = whatsapp::indianMobile(QString::fromLatin1(c.typed));
        // A refusal comes back as an empty optional, which value_or turns into the "" of the
        // table.
        EXPECT_EQ(digits.value_or(QString()), QString::fromLatin1(c.digits)) << c.typed;
    }
}

TEST(WhatsApp, TheLinkCarriesTheMessageWhole) {
    const Record sale{{"invoiceNo", "INV-3-15"},
                      {"createdAt", "2025-03-05T14:07:09.120"},
                      {"grandTotal", 129999.5}};
    // The shop name holds "&" and "#", which unencoded would end the parameter or start a
    // fragment. The total is grouped the Indian way, 1,29,999.50.
    const QString text = whatsapp::billText(sale, Record{{"shopName", "Shah & Sons #1"}});
    EXPECT_EQ(text, QStringLiteral("Shah & Sons #1\nBill INV-3-15 of 05 Mar 2025\nTotal: "
                                   "\u20B91,29,999.50\nThank you for shopping with us"));
    // chatLink takes the bare ten digits and puts the 91 in front itself.
    const QUrl link = whatsapp::chatLink(QStringLiteral("9876543210"), text);
    EXPECT_EQ(link.host(), "wa.me");
    EXPECT_EQ(link.path(), "/919876543210");
    EXPECT_EQ(link.fragment(), QString()) << "the # stayed inside the message";
    const QUrlQuery query(link);
    // A single parameter shows that the "&" did not split the message.
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
}

}  // namespace
