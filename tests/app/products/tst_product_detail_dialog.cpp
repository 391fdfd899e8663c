/*
 * Builds product detail dialogs from small JSON records and checks what a user would see: label
 * texts, colours, the status badge, the thumbnail state and the choice left behind by a click.
 * Widgets are looked up by object name, so those names and the Chinese texts are part of what the
 * tests pin down. Records go through Product::fromJson before they reach the dialog, so the JSON
 * defaults are tested along with the display. The picture tests start a FakeServer and wait on the
 * event loop; the others need no server.
 */
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "fake_server.h"
#include "app/screens/products/product_detail_dialog.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Qt Test runs the private slots in declaration order. A slot ending in _data fills a table, and
// the slot of the same name without the suffix then runs once per row, so a renamed pair must keep
// both names in step.
class TestProductDetailDialog : public QObject
{
    Q_OBJECT
private slots:
    void missingValuesShowDashes();
    void prices();
    void profit_data();
    void profit();
    void stock_data();
    void stock();
    void descriptionAndDate();
    void pictureIsFetchedWithoutTheToken();
    void brokenPictures_data();
    void brokenPictures();
    void choices();
};

namespace {
// A literal that doesn't parse gives an empty object here, not a failure, so a typo in the JSON
// shows up as a product with default values.
Product product(const QByteArray &json)
{
    return Product::fromJson(QJsonDocument::fromJson(json).object());
}

QString text(QWidget *dlg, const QString &name)
{
    auto *label = dlg->findChild<QLabel *>(name);
    if (!label) {
        qWarning("no label %s", qPrintable(name));
        return QStringLiteral("<none>");
    }
    return label->text();
}

// A missing label gives an invalid colour, which can't equal the valid colours the tests compare
// with, so the check fails without a null dereference.
QColor color(QWidget *dlg, const QString &name)
{
    auto *label = dlg->findChild<QLabel *>(name);
    return label ? label->palette().color(QPalette::WindowText) : QColor();
}

QByteArray png()
{
    QImage image(64, 40, QImage::Format_ARGB32);
    image.fill(QColor(0x9B2C2C));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

void TestProductDetailDialog::missingValuesShowDashes()
{
    ProductDetailDialog dlg(product(R"({"id":7,"name":"散装红糖","alert_quantity":12.6})"));
    const QString id = QStringLiteral("productDetailIdentity:");
    QCOMPARE(text(&dlg, id + "条码"), QStringLiteral("—"));
    QCOMPARE(text(&dlg, id + "商品编码"), QStringLiteral("—"));
    QCOMPARE(text(&dlg, id + "规格"), QStringLiteral("—"));
    QCOMPARE(text(&dlg, id + "单位"), QStringLiteral("—"));
    QCOMPARE(text(&dlg, id + "标签"), QStringLiteral("—"));
    QCOMPARE(text(&dlg, id + "预警库存"), QStringLiteral("13"));
    QCOMPARE(text(&dlg, "productDetailMeta"), QStringLiteral("ID 7"));
    QVERIFY(!dlg.findChild<QLabel *>("productDetailNameUg"));
    QCOMPARE(dlg.findChild<ErpStatusBadge *>("productDetailStatus")->label(), QStringLiteral("在售"));

    ProductDetailDialog full(product(R"({"id":3,"name":"灰枣","name_ug":"قىزىل چىلان","barcode":"6971234500011",
        "product_code":"SP0001","spec":"500g","unit":"袋","tags":["热销","新疆特产"],"status":false,
        "category":{"id":1,"name":"干果特产"}})"));
    QCOMPARE(text(&full, id + "标签"), QStringLiteral("热销 / 新疆特产"));
    QCOMPARE(text(&full, id + "条码"), QStringLiteral("6971234500011"));
    QCOMPARE(text(&full, "productDetailNameUg"), QStringLiteral("قىزىل چىلان"));
    // The line joins the category, the spec and the ID. Parts that are missing go together with
    // their separator, which is why the first dialog shows just ID 7.
    QCOMPARE(text(&full, "productDetailMeta"), QStringLiteral("干果特产  ·  500g  ·  ID 3"));
    auto *badge = full.findChild<ErpStatusBadge *>("productDetailStatus");
    QCOMPARE(badge->label(), QStringLiteral("下架"));
    QCOMPARE(badge->kind(), ErpStatusKind::voided);
}

void TestProductDetailDialog::prices()
{
    const QString s = QStringLiteral("productDetailPrices:");
    // Three kinds of missing price are told apart: wholesale falls back to ¥0.00, the two member
    // prices say that retail applies, and the labour fee shows a dash.
    ProductDetailDialog unset(product(R"({"cost_price":"8","retail_price":"1234.5"})"));
    QCOMPARE(text(&unset, s + "成本价"), QStringLiteral("¥8.00"));
    QCOMPARE(text(&unset, s + "零售价"), QStringLiteral("¥1,234.50"));
    QCOMPARE(text(&unset, s + "批发价"), QStringLiteral("¥0.00"));
    QCOMPARE(text(&unset, s + "惠购会员价"), QStringLiteral("未设置（按零售价）"));
    QCOMPARE(text(&unset, s + "VIP 惠购价"), QStringLiteral("未设置（按零售价）"));
    QCOMPARE(text(&unset, s + "施工/服务费"), QStringLiteral("—"));

    ProductDetailDialog set(product(R"({"hui_gou_price":25.5,"vip_hui_gou_price":"24","labor_price":2})"));
    QCOMPARE(text(&set, s + "惠购会员价"), QStringLiteral("¥25.50"));
    QCOMPARE(text(&set, s + "VIP 惠购价"), QStringLiteral("¥24.00"));
    QCOMPARE(text(&set, s + "施工/服务费"), QStringLiteral("¥2.00"));
}

void TestProductDetailDialog::profit_data()
{
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("retail");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QColor>("figureColor");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QColor>("rateColor"); // invalid: faint
    QTest::addColumn<QString>("note");     // empty: none
    const QColor green(0xFF15803D), red(0xFFC62828);
    // Without a cost the margin is still 12 - 0 = 12, but the rate would come out as a misleading
    // 100%, so a message takes its place.
    QTest::newRow("no cost") << 0.0 << 12.0 << "+12.00" << green << "成本价缺失，无法计算毛利率" << QColor()
                             << "未设置成本价";
    // The rate is taken on the retail price: (10 - 8) / 10 = 20%. Dividing by the cost would give
    // 25%.
    QTest::newRow("gain") << 8.0 << 10.0 << "+2.00" << green << "毛利率 20.0%" << green << "";
    QTest::newRow("loss") << 12.0 << 10.0 << "-2.00" << red << "毛利率 -20.0%" << red << "";
    QTest::newRow("no retail") << 5.0 << 0.0 << "-5.00" << red << "零售价缺失，无法计算毛利率" << QColor()
                               << "未设置零售价";
}

void TestProductDetailDialog::profit()
{
    QFETCH(double, cost);
    QFETCH(double, retail);
    QFETCH(QString, figure);
    QFETCH(QColor, figureColor);
    QFETCH(QString, rate);
    QFETCH(QColor, rateColor);
    QFETCH(QString, note);
    ProductDetailDialog dlg(Product::fromJson(QJsonObject{{"cost_price", cost}, {"retail_price", retail}}));
    auto *money = dlg.findChild<ErpMoney *>("productDetailMargin");
    QCOMPARE(money->text(), QStringLiteral("¥") + figure);
    QCOMPARE(money->textColor(), figureColor);
    QCOMPARE(text(&dlg, "productDetailRate"), rate);
    if (rateColor.isValid())
        QCOMPARE(color(&dlg, "productDetailRate"), rateColor);
    if (note.isEmpty())
        QVERIFY(!dlg.findChild<QLabel *>("productDetailProfitNote"));
    else
        QCOMPARE(text(&dlg, "productDetailProfitNote"), note);
}

void TestProductDetailDialog::stock_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QColor>("totalColor"); // invalid: the normal text colour
    QTest::addColumn<QString>("warning");   // empty: none
    const QColor red(0xFFC62828), amber(0xFFB45309);
    // Zero stock is red and brings no low-stock warning, although 0 is below the alert of 5. The
    // warning belongs to stock that is low but not gone, as in the next row.
    QTest::newRow("no lines") << QByteArray(R"({"alert_quantity":5})") << "0" << red << "";
    QTest::newRow("low") << QByteArray(R"({"alert_quantity":5,"stock":[{"quantity":3}]})") << "3" << amber
                         << "低于预警值 5，建议补货";
    QTest::newRow("normal") << QByteArray(R"({"alert_quantity":5,"stock":[{"quantity":4},{"quantity":6}]})") << "10"
                            << QColor() << "";
    QTest::newRow("zero alert, zero stock") << QByteArray(R"({"stock":[{"quantity":0}]})") << "0" << red << "";
    QTest::newRow("thousands") << QByteArray(R"({"stock":[{"quantity":2400.4}]})") << "2,400" << QColor() << "";
}

void TestProductDetailDialog::stock()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, total);
    QFETCH(QColor, totalColor);
    QFETCH(QString, warning);
    ProductDetailDialog dlg(product(json));
    QCOMPARE(text(&dlg, "productDetailStockTotal"), total);
    if (totalColor.isValid())
        QCOMPARE(color(&dlg, "productDetailStockTotal"), totalColor);
    QCOMPARE(text(&dlg, "productDetailStockUnit"), QStringLiteral("件"));
    // The empty-stock label depends on whether there are stock lines, not on the total. The row
    // with one line of quantity 0 therefore has a total of 0 and no such label.
    QCOMPARE(dlg.findChild<QLabel *>("productDetailNoStock") != nullptr, product(json).stock.isEmpty());
    if (warning.isEmpty())
        QVERIFY(!dlg.findChild<QLabel *>("productDetailStockWarning"));
    else
        QCOMPARE(text(&dlg, "productDetailStockWarning"), warning);

    // This part uses no row data and simply repeats for each row. Line labels are numbered from 0
    // in the order of the array, so Qty1 is the second warehouse, whose negative stock is kept and
    // drawn in red.
    ProductDetailDialog lines(product(R"({"unit":"袋","stock":[{"warehouse_name":"米东总仓","quantity":12},
        {"warehouse_name":"旗舰店前仓","quantity":-2}]})"));
    QCOMPARE(text(&lines, "productDetailStockUnit"), QStringLiteral("袋"));
    QCOMPARE(text(&lines, "productDetailStockName0"), QStringLiteral("米东总仓"));
    QCOMPARE(text(&lines, "productDetailStockQty1"), QStringLiteral("-2"));
    QCOMPARE(color(&lines, "productDetailStockQty1"), QColor(0xFFC62828));
}

void TestProductDetailDialog::descriptionAndDate()
{
    ProductDetailDialog none(product(R"({"desc_cn":""})"));
    QVERIFY(!none.findChild<QWidget *>("productDetailDescription"));
    QCOMPARE(text(&none, "productDetailCreated"), QString());

    ProductDetailDialog with(product(R"({"desc_cn":"昆仑雪菊，泡水饮用","created_at":"2024-03-05 08:07:33"})"));
    QCOMPARE(text(&with, "productDetailDescription:描述"), QStringLiteral("昆仑雪菊，泡水饮用"));
    QCOMPARE(text(&with, "productDetailCreated"), QStringLiteral("创建于 2024-03-05 08:07"));

    // A time with a zone is shown in local time.
    const QDateTime utc(QDate(2024, 3, 5), QTime(0, 7), Qt::UTC);
    // The expected text is converted with toLocalTime() too, so the test doesn't depend on the
    // time zone of the machine.
    QCOMPARE(ProductDetailDialog::formatDate(utc), utc.toLocalTime().toString("yyyy-MM-dd HH:mm"));
    QCOMPARE(ProductDetailDialog::formatDate(QDateTime(QDate(987, 1, 2), QTime(3, 4))),
             QStringLiteral("987-01-02 03:04"));
}

void TestProductDetailDialog::pictureIsFetchedWithoutTheToken()
{
    FakeServer server;
    // The handler refuses a request that carries either header, so a leaked one would also keep
    // the thumbnail from reaching the image state.
    server.on("GET", "/img/*", [](const FakeRequest &r) {
        if (!r.header("authorization").isEmpty() || !r.header("x-store-id").isEmpty())
            return FakeResponse::empty(403);
        return FakeResponse::raw(png(), "image/png");
    });
    // The server client of the run holds a token and a store id; the picture must carry neither.
    auto api = server.makeClient();
    api->setToken(QStringLiteral("secret-token"));
    api->setStoreId(2);

    const QString url = server.baseUrl() + "/img/1.png";
    ProductDetailDialog dlg(Product::fromJson(QJsonObject{{"images", QJsonArray{QJsonObject{{"url", url}}}}}));
    // Has to be read before the event loop runs again: the constructor starts the fetch, and the
    // reply can be handled no sooner than the wait below.
    QCOMPARE(dlg.thumbnail(), ProductDetailDialog::Thumbnail::loading);
    QTRY_COMPARE_WITH_TIMEOUT(dlg.thumbnail(), ProductDetailDialog::Thumbnail::image, 3000);
    const FakeRequest sent = server.requestsTo("/img/1.png").at(0);
    QVERIFY(sent.header("authorization").isEmpty());
    QVERIFY(sent.header("x-store-id").isEmpty());
    QVERIFY(!dlg.findChild<QLabel *>("productDetailThumbnail")->pixmap().isNull());
}

void TestProductDetailDialog::brokenPictures_data()
{
    QTest::addColumn<QString>("path"); // below the server, or a whole address when it has a scheme
    QTest::addColumn<int>("state");
    QTest::newRow("404") << "/img/missing.jpg" << int(ProductDetailDialog::Thumbnail::broken);
    // The reply claims to be image/png but its body is the text "hello", so the failed decoding
    // must lead to the broken state, whatever the declared type.
    QTest::newRow("not a picture") << "/text" << int(ProductDetailDialog::Thumbnail::broken);
    QTest::newRow("unreachable") << "http://127.0.0.1:9/x.jpg" << int(ProductDetailDialog::Thumbnail::broken);
    QTest::newRow("local file is not fetched") << "file:///etc/hostname" << int(ProductDetailDialog::Thumbnail::broken);
    QTest::newRow("no address") << "" << int(ProductDetailDialog::Thumbnail::placeholder);
}

void TestProductDetailDialog::brokenPictures()
{
    QFETCH(QString, path);
    QFETCH(int, state);
    FakeServer server;
    server.on("GET", "/img/*", [](const FakeRequest &) { return FakeResponse::raw("nope", "text/plain", 404); });
    server.on("GET", "/text", [](const FakeRequest &) { return FakeResponse::raw("hello", "image/png"); });
    // The || binds tighter than the ?:, so whole addresses and the empty path stay as they are,
    // while "/text" gets the server's base address in front.
    const QString url = path.contains("://") || path.isEmpty() ? path : server.baseUrl() + path;
    ProductDetailDialog dlg(
        Product::fromJson(QJsonObject{{"name", "哈密瓜"}, {"images", QJsonArray{QJsonObject{{"url", url}}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(int(dlg.thumbnail()), state, 3000);
    // The rest of the card is unaffected.
    QCOMPARE(text(&dlg, "productDetailName"), QStringLiteral("哈密瓜"));
}

void TestProductDetailDialog::choices()
{
    const Product p = product(R"({"id":9,"name":"卡瓦斯"})");
    for (const char *button : {"productDetailEdit", "productDetailAdjust"}) {
        // Each button needs its own dialog, because the click closes it. The choice is read
        // afterwards, while the object is still alive.
        ProductDetailDialog dlg(p);
        dlg.show();
        QTest::mouseClick(dlg.findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.choice(), QByteArray(button) == "productDetailEdit" ? ProductDetailDialog::Choice::edit
                                                                         : ProductDetailDialog::Choice::adjustStock);
    }
    // A click outside closes it with no choice.
    ProductDetailDialog outside(p);
    outside.show();
    QSignalSpy finished(&outside, &QDialog::finished);
    // The point lies above and to the left of the dialog's own area. The press alone has to close
    // it; no release follows.
    QTest::mousePress(&outside, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!outside.isVisible());
    QCOMPARE(outside.choice(), ProductDetailDialog::Choice::closed);
}

QTEST_MAIN(TestProductDetailDialog)
#include "tst_product_detail_dialog.moc"
