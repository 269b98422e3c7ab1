// UPI payments: which IDs are accepted, the payee a shop's settings give, and the payment link
// read back through its QR code as a payment app reads it.
#include "sales/upi.h"

#include <gtest/gtest.h>
#include <QUrl>
#include <QUrlQuery>

#include "doc_tools.h"

namespace {

TEST(Upi, AcceptsOnlyNameAtHandle) {
    for (const char* good : {"zelmar@okbank", "shop.surat-2@ybl", "98250_12345@upi", "ab@cd"})
        EXPECT_TRUE(upi::validId(QString::fromLatin1(good))) << good;
    for (const char* bad :
         {"", "zelmar", "zelmar@", "@okbank", "a@okbank", "zelmar@ok bank", "zel mar@okbank",
          "zelmar@@okbank", "zelmar@okbank.", "zelmar@9bank", "zelmar@okbank&am=1", "zelmar@o"})
        EXPECT_FALSE(upi::validId(QString::fromLatin1(bad))) << bad;
}

TEST(Upi, PayeeNeedsAValidIdAndNamesTheShopWhenNoNameIsGiven) {
    EXPECT_FALSE(upi::payee(Record{{"shopName", "Zelmar"}}));
    EXPECT_FALSE(upi::payee(Record{{"upiId", ""}, {"shopName", "Zelmar"}}));
    EXPECT_FALSE(upi::payee(Record{{"upiId", "not an id"}, {"shopName", "Zelmar"}}));
    const auto own = upi::payee(
        Record{{"upiId", " zelmar@okbank "}, {"upiName", "Zelmar Fabrics"}, {"shopName", "Z"}});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->id, "zelmar@okbank");
    EXPECT_EQ(own->name, "Zelmar Fabrics");
    const auto shop = upi::payee(
        Record{{"upiId", "zelmar@okbank"}, {"upiName", " "}, {"shopName", "Zelmar Clothing"}});
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->name, "Zelmar Clothing");
}

// The link's values are percent-encoded, so a name with "&" or a note with "=" cannot add or
// change a parameter; the amount always has two decimals.
TEST(Upi, LinkEncodesEveryValue) {
    const upi::Payee payee{"zelmar@okbank", "Shah & Sons = Best"};
    EXPECT_EQ(upi::payLink(payee, 1050, "INV-3-15"),
              "upi://pay?pa=zelmar@okbank&pn=Shah%20%26%20Sons%20%3D%20Best&am=1050.00&cu=INR"
              "&tn=INV-3-15");
    EXPECT_EQ(upi::payLink({"a.b@ybl", "Kapda \xe0\xa4\x98\xe0\xa4\xb0"}, 0.5),
              "upi://pay?pa=a.b@ybl&pn=Kapda%20%E0%A4%98%E0%A4%B0&am=0.50&cu=INR");
    const QUrlQuery query(QUrl(upi::payLink(payee, 999.999, "INV 1/2")));
    EXPECT_EQ(query.queryItemValue("pn", QUrl::FullyDecoded), "Shah & Sons = Best");
    EXPECT_EQ(query.queryItemValue("am"), "1000.00");
    EXPECT_EQ(query.queryItemValue("tn", QUrl::FullyDecoded), "INV 1/2");
    EXPECT_EQ(query.queryItems().size(), 5);
}

TEST(Upi, TheQrImageReadsBackAsTheLink) {
    const QString link = upi::payLink({"zelmar@okbank", "Zelmar Clothing"}, 2598, "INV-15");
    for (int scale : {2, 8}) {
        EXPECT_EQ(QString::fromStdString(docs::readQr(upi::qrImage(upi::qrCode(link), scale))),
                  link)
            << scale;
    }
}

}  // namespace
