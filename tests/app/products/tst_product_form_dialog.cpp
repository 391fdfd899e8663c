/*
 * Drives the product form with key and mouse events against a local FakeServer and checks both the
 * screen and the JSON that reaches the server. Before each test a server, a client and a loaded
 * controller are built in that order, and they are taken down in reverse. A form is then put on
 * top of the controller, either blank or filled from a product. A save runs through the field
 * checks, then the request, and ends in an accepted dialog or an error shown inside it. Texts put
 * in with setText() bypass the typing filters, which lets the tests reach the save checks.
 */
#include "app/screens/products/product_form_dialog.h"
#include "app/state/products/product_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "widget_finders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// init() and cleanup() run around each test row, not just around each slot, so no row sees
// requests or routes left by another.
class TestProductFormDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newProductStartsEmpty();
    void createSendsEveryKey();
    void checks_data();
    void checks();
    void inputFilters();
    void marginPreview_data();
    void marginPreview();
    void numberTexts_data();
    void numberTexts();
    void editKeepsUnchangedNumbers();
    void editKeepsAnUnknownCategory();
    void refusalStaysInside();
    void cannotCloseWhileSaving();
    void limitsHoldForTypingAndPasting_data();
    void limitsHoldForTypingAndPasting();
    void numbersBeyondRangeAreRefused();
    void marginDrawnInItsColour_data();
    void marginDrawnInItsColour();

private:
    std::unique_ptr<ProductFormDialog> makeDialog(std::optional<Product> product = std::nullopt, qint64 store = 3);
    // Text in a label that isn't shown counts as no error, so a leftover message behind a hidden
    // label can't make a check pass.
    QString fieldError(QWidget *dlg, const char *name)
    {
        auto *label = erpChild<QLabel>(dlg, name);
        return erpShownIn(label, dlg) ? label->text() : QString();
    }

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<ProductListController> m_controller;
};

namespace {
Product product(const QByteArray &json)
{
    return Product::fromJson(QJsonDocument::fromJson(json).object());
}

// The numbers come as strings, as a plain number and as null. Some values are easy to damage on
// the way through the form: 0.125 has three decimals, and the status is false where a new product
// starts as true.
const QByteArray kFullProduct = R"({"id":12,"name":"购物袋","name_ug":"خالتا","category_id":7,
    "category":{"id":7,"name":"日用百货"},"barcode":"6971","product_code":"SP0030","spec":"中号","unit":"个",
    "cost_price":"0.125","retail_price":"0.30","wholesale_price":0,"labor_price":null,"alert_quantity":"2.5",
    "desc_cn":"可降解","status":false})";
} // namespace

void TestProductFormDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // The server lists category 7 before 1, while the combo box is expected to show them by name,
    // so the order on screen can't come from the reply.
    m_server->onJson("GET", "/categories",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 7}, {"name", "日用百货"}},
                                                     QJsonObject{{"id", 1}, {"name", "干果特产"}}}}});
    m_server->onJson("GET", "/products", QJsonObject{{"data", QJsonArray{}}});
    m_server->onJson("POST", "/products", QJsonObject{{"data", QJsonObject{{"id", 1}}}}, 201);
    m_server->onJson("PUT", "/products/*", QJsonObject{{"data", QJsonObject{{"id", 12}}}});
    m_controller = std::make_unique<ProductListController>(*m_api);
    // The form takes its categories from the controller, so loading has to finish before a dialog
    // is made. The log is cleared after it; otherwise the GET counts in the tests would include
    // these requests.
    ERP_AWAIT(m_controller->load());
    m_server->clearLog();
}

void TestProductFormDialog::cleanup()
{
    // Without these resets the next init() would replace the server first, while the old client
    // and controller were still alive and built on it.
    m_controller.reset();
    m_api.reset();
    m_server.reset();
}

// The dialog is given a raw pointer to the controller. Each test holds the dialog in a local
// variable, so it is gone before cleanup() deletes the controller. It is shown at once because the
// tests check visibility and send key events to its fields.
std::unique_ptr<ProductFormDialog> TestProductFormDialog::makeDialog(std::optional<Product> p, qint64 store)
{
    auto dlg = std::make_unique<ProductFormDialog>(m_controller.get(), std::move(p), store);
    dlg->show();
    return dlg;
}

void TestProductFormDialog::newProductStartsEmpty()
{
    auto dlg = makeDialog();
    QCOMPARE(erpChild<QLabel>(dlg.get(), "productFormTitle")->text(), QStringLiteral("新增商品"));
    QCOMPARE(erpChild<QPushButton>(dlg.get(), "productFormSave")->text(), QStringLiteral("创建商品"));
    for (const char *name : {"productFormName", "productFormNameUg", "productFormBarcode", "productFormCode",
                             "productFormSpec", "productFormUnit", "productFormCost", "productFormRetail",
                             "productFormWholesale", "productFormLabor", "productFormAlert"})
        QCOMPARE(erpChild<QLineEdit>(dlg.get(), name)->text(), QString());
    QCOMPARE(erpChild<QLineEdit>(dlg.get(), "productFormRetail")->placeholderText(), QStringLiteral("零售价"));
    QCOMPARE(erpChild<QLineEdit>(dlg.get(), "productFormCost")->placeholderText(), QStringLiteral("0.00"));
    auto *category = erpChild<QComboBox>(dlg.get(), "productFormCategory");
    QCOMPARE(category->currentText(), QStringLiteral("不分类"));
    QCOMPARE(category->count(), 3);
    QCOMPARE(category->itemText(1), QStringLiteral("干果特产")); // the controller's order, by name
    QVERIFY(erpChild<QCheckBox>(dlg.get(), "productFormStatus")->isChecked());
    QVERIFY(!erpChild<QWidget>(dlg.get(), "productFormError")->isVisibleTo(dlg.get()));
    QCOMPARE(erpChild<QLabel>(dlg.get(), "productFormMarginText")->text(),
             QStringLiteral("填写成本价与零售价后可实时查看毛利。"));
}

void TestProductFormDialog::createSendsEveryKey()
{
    auto dlg = makeDialog();
    erpChild<QLineEdit>(dlg.get(), "productFormName")->setText("  雪菊花茶  ");
    erpChild<QLineEdit>(dlg.get(), "productFormRetail")->setText("39");
    erpChild<QLineEdit>(dlg.get(), "productFormAlert")->setText("2.5");
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dlg->result(), int(QDialog::Accepted), 3000);
    QCOMPARE(m_server->count("/products", "POST"), 1);
    const QJsonObject body = m_server->requestsTo("/products", "POST").at(0).json();
    // Fields left blank are still sent: texts as "", numbers as 0 and the category as null.
    // Comparing whole objects fails on an extra key as well as on a missing one.
    const QJsonObject expected{
        {"store_id", 3},         {"name", "雪菊花茶"}, {"name_ug", ""},        {"category_id", QJsonValue()},
        {"barcode", ""},         {"product_code", ""}, {"spec", ""},           {"unit", ""},
        {"cost_price", 0},       {"retail_price", 39}, {"wholesale_price", 0}, {"labor_price", 0},
        {"alert_quantity", 2.5}, {"desc_cn", ""},      {"status", true}};
    QCOMPARE(body, expected);
    // isNull() is false for a key that isn't there, because value() then returns an undefined
    // value. This proves that the null was really sent.
    QVERIFY(body.value("category_id").isNull());
    // The controller does not reload by itself: the page does.
    QCOMPARE(m_server->count("/products", "GET"), 0);
}

void TestProductFormDialog::checks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("errorLabel");
    QTest::addColumn<QString>("error");
    QTest::newRow("blank name") << "productFormName"
                                << "   "
                                << "productFormNameError"
                                << "请输入商品名称";
    QTest::newRow("long name") << "productFormName" << QString(256, QChar(u'枣')) << "productFormNameError"
                               << "不能超过 255 个字符";
    QTest::newRow("empty retail") << "productFormRetail"
                                  << ""
                                  << "productFormRetailError"
                                  << "请填写零售价";
    QTest::newRow("two points") << "productFormCost"
                                << "1.2.3"
                                << "productFormCostError"
                                << "请输入数字";
    QTest::newRow("lone point") << "productFormAlert"
                                << "."
                                << "productFormAlertError"
                                << "请输入数字";
    // A typed minus sign is dropped, as inputFilters() shows for the cost field, so a negative
    // value has to be set from code.
    QTest::newRow("negative") << "productFormWholesale"
                              << "-4"
                              << "productFormWholesaleError"
                              << "不能为负数";
}

void TestProductFormDialog::checks()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, errorLabel);
    QFETCH(QString, error);
    auto dlg = makeDialog();
    // Name and retail price are made valid first, so that the field of the row is the one thing
    // wrong. When the row is about one of these two, its text replaces the valid one.
    erpChild<QLineEdit>(dlg.get(), "productFormName")->setText("卡瓦斯");
    erpChild<QLineEdit>(dlg.get(), "productFormRetail")->setText("9.5");
    // Set from code as a record or a paste would bring it; the save check then refuses it.
    dlg->findChild<QLineEdit *>(field)->setText(text);
    QVERIFY(fieldError(dlg.get(), qPrintable(errorLabel)).isEmpty()); // checked only when saving
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    QCOMPARE(fieldError(dlg.get(), qPrintable(errorLabel)), error);
    // Gives a request sent by mistake the time to reach the server. Counting at once could find 0
    // even if the check had let it through.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/products", "POST"), 0);
    QVERIFY(dlg->isVisible());
}

void TestProductFormDialog::inputFilters()
{
    auto dlg = makeDialog();
    auto *barcode = erpChild<QLineEdit>(dlg.get(), "productFormBarcode");
    QTest::keyClicks(barcode, "69 71 23");
    QCOMPARE(barcode->text(), QStringLiteral("697123"));
    barcode->clear();
    barcode->insert(" 6\t9\u3000"); // a paste, with a tab and an ideographic space
    QCOMPARE(barcode->text(), QStringLiteral("69"));

    auto *cost = erpChild<QLineEdit>(dlg.get(), "productFormCost");
    // Letters are dropped one by one and the rest is kept, so "1a2.b5" leaves 12.5. The input
    // isn't refused as a whole.
    QTest::keyClicks(cost, "1a2.b5");
    QCOMPARE(cost->text(), QStringLiteral("12.5"));
    QTest::keyClicks(cost, "-");
    QCOMPARE(cost->text(), QStringLiteral("12.5"));
    QTest::keyClicks(cost, ".3"); // "1.2.3" can be typed and is refused on saving
    QCOMPARE(cost->text(), QStringLiteral("12.5.3"));

    // Text fields keep to their limits as they are typed.
    auto *unit = erpChild<QLineEdit>(dlg.get(), "productFormUnit");
    unit->insert(QString(60, QChar(u'箱')));
    QCOMPARE(unit->text().size(), 50);
}

void TestProductFormDialog::marginPreview_data()
{
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("retail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tone");
    // The rate is based on the retail price: (8 - 10) / 8 = -25.0%. On the cost it would be
    // -20.0%.
    QTest::newRow("loss") << "10"
                          << "8"
                          << "毛利 -2.00（-25.0%），零售价低于成本价，确认无误？"
                          << "danger";
    // Selling at cost isn't a loss: the warning begins when retail is below cost, and the tone
    // stays success.
    QTest::newRow("break even") << "10"
                                << "10"
                                << "毛利 0.00，毛利率 0.0%"
                                << "success";
    QTest::newRow("gain") << "8"
                          << "10"
                          << "毛利 2.00，毛利率 20.0%"
                          << "success";
    QTest::newRow("big gain grouped") << "1000"
                                      << "12000"
                                      << "毛利 11,000.00，毛利率 91.7%"
                                      << "success";
    // A blank cost isn't counted as a cost of 0, which would give a margin of 8 and a rate of
    // 100%.
    QTest::newRow("no cost") << ""
                             << "8"
                             << "未填成本价，无法计算毛利。补上成本价后才能统计利润。"
                             << "warning";
    QTest::newRow("nothing") << ""
                             << ""
                             << "填写成本价与零售价后可实时查看毛利。"
                             << "warning";
    QTest::newRow("no retail") << "5"
                               << ""
                               << "请填写零售价"
                               << "info";
}

void TestProductFormDialog::marginPreview()
{
    QFETCH(QString, cost);
    QFETCH(QString, retail);
    QFETCH(QString, text);
    QFETCH(QString, tone);
    auto dlg = makeDialog();
    // Typed: the preview follows every keystroke.
    QTest::keyClicks(erpChild<QLineEdit>(dlg.get(), "productFormCost"), cost);
    QTest::keyClicks(erpChild<QLineEdit>(dlg.get(), "productFormRetail"), retail);
    QCOMPARE(erpChild<QLabel>(dlg.get(), "productFormMarginText")->text(), text);
    QCOMPARE(erpChild<QWidget>(dlg.get(), "productFormMargin")->property("tone").toString(), tone);

    // A loss only warns: saving still works.
    if (tone == "danger") {
        // The name was left blank until now; without it the save would stop at the field check.
        erpChild<QLineEdit>(dlg.get(), "productFormName")->setText("亏本清仓");
        QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dlg->result(), int(QDialog::Accepted), 3000);
    }
}

void TestProductFormDialog::numberTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Zero becomes an empty field, and an empty field is sent as 0, so a stored 0 comes through an
    // edit unchanged.
    QTest::newRow("zero is empty") << 0.0 << "";
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("three decimals kept") << 0.125 << "0.125";
    QTest::newRow("long fraction kept") << 3.14159 << "3.14159";
    QTest::newRow("negative") << -3.0 << "-3";
    // Default number formatting would switch to an exponent such as 1e+21 here. The field works
    // with plain digits, since its filter drops typed letters.
    QTest::newRow("large stays fixed") << 1e21 << "1000000000000000000000";
    QTest::newRow("small stays fixed") << 1e-7 << "0.0000001";
}

void TestProductFormDialog::numberTexts()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ProductFormDialog::numText(value), text);
    QVERIFY(ProductFormDialog::numText(std::nullopt).isEmpty());
    // Two decimals wouldn't do: 0.125 would come back as 0.12 or 0.13, and opening and saving a
    // product would change its price.
    if (!text.isEmpty())
        QCOMPARE(text.toDouble(), value); // reads back exactly
}

void TestProductFormDialog::editKeepsUnchangedNumbers()
{
    auto dlg = makeDialog(product(kFullProduct), 3);
    QCOMPARE(erpChild<QLabel>(dlg.get(), "productFormTitle")->text(), QStringLiteral("编辑商品"));
    QCOMPARE(erpChild<QPushButton>(dlg.get(), "productFormSave")->text(), QStringLiteral("保存修改"));
    QCOMPARE(erpChild<QLineEdit>(dlg.get(), "productFormCost")->text(), QStringLiteral("0.125"));
    QCOMPARE(erpChild<QLineEdit>(dlg.get(), "productFormRetail")->text(), QStringLiteral("0.3"));
    QCOMPARE(erpChild<QLineEdit>(dlg.get(), "productFormWholesale")->text(), QString());
    QCOMPARE(erpChild<QLineEdit>(dlg.get(), "productFormAlert")->text(), QStringLiteral("2.5"));
    QCOMPARE(erpChild<QLineEdit>(dlg.get(), "productFormNameUg")->text(), QStringLiteral("خالتا"));
    QCOMPARE(erpChild<QComboBox>(dlg.get(), "productFormCategory")->currentText(), QStringLiteral("日用百货"));
    QVERIFY(!erpChild<QCheckBox>(dlg.get(), "productFormStatus")->isChecked());
    QCOMPARE(erpChild<QPlainTextEdit>(dlg.get(), "productFormDesc")->toPlainText(), QStringLiteral("可降解"));

    // Only the name changes; every key goes back, the numbers exactly as loaded.
    erpChild<QLineEdit>(dlg.get(), "productFormName")->setText("购物袋（中）");
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dlg->result(), int(QDialog::Accepted), 3000);
    QCOMPARE(m_server->count("/products/12", "PUT"), 1);
    const QJsonObject body = m_server->requestsTo("/products/12", "PUT").at(0).json();
    // The wholesale price of 0 and the labour fee of null both go back as 0, so a null isn't
    // preserved. The cost keeps its third decimal.
    const QJsonObject expected{{"store_id", 3},         {"name", "购物袋（中）"}, {"name_ug", "خالتا"},
                               {"category_id", 7},      {"barcode", "6971"},      {"product_code", "SP0030"},
                               {"spec", "中号"},        {"unit", "个"},           {"cost_price", 0.125},
                               {"retail_price", 0.3},   {"wholesale_price", 0},   {"labor_price", 0},
                               {"alert_quantity", 2.5}, {"desc_cn", "可降解"},    {"status", false}};
    QCOMPARE(body, expected);
}

void TestProductFormDialog::editKeepsAnUnknownCategory()
{
    // Category 42 isn't in the list loaded by init(), which holds 7 and 1, so the combo box has
    // nothing to select.
    auto dlg = makeDialog(product(R"({"id":5,"name":"x","retail_price":1,"category_id":42})"));
    auto *category = erpChild<QComboBox>(dlg.get(), "productFormCategory");
    QCOMPARE(category->currentIndex(), -1);
    // body() gives the data a save would send. The unknown id has to survive in it, or saving an
    // unrelated change would silently move the product out of its category.
    QCOMPARE(dlg->body().value("category_id").toInteger(), 42);

    // Choosing "不分类" sends null.
    category->setCurrentIndex(0);
    // setCurrentIndex() from code doesn't emit activated(), which Qt keeps for choices by the
    // user. The test emits it to stand for such a choice.
    Q_EMIT category->activated(0);
    QVERIFY(dlg->body().value("category_id").isNull());
    QVERIFY(dlg->body().contains("category_id"));
}

void TestProductFormDialog::refusalStaysInside()
{
    // Takes the place of the route set in init(). The 422 is a refusal by the server of a form
    // that has passed the dialog's own field checks.
    m_server->onJson("PUT", "/products/*",
                     QJsonObject{{"message", "条码 6971 已被「若羌灰枣」使用"},
                                 {"errors", QJsonObject{{"barcode", QJsonArray{"条码 6971 已被「若羌灰枣」使用"}}}}},
                     422);
    auto dlg = makeDialog(product(kFullProduct));
    erpChild<QLineEdit>(dlg.get(), "productFormSpec")->setText("大号");
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QLabel>(dlg.get(), "productFormErrorText")->text(),
                              QStringLiteral("条码 6971 已被「若羌灰枣」使用"), 3000);
    QVERIFY(erpChild<QWidget>(dlg.get(), "productFormError")->isVisibleTo(dlg.get()));
    QVERIFY(dlg->isVisible());
    QVERIFY(!dlg->isSaving());
    QVERIFY(erpChild<QPushButton>(dlg.get(), "productFormSave")->isEnabled());
    QCOMPARE(erpChild<QLineEdit>(dlg.get(), "productFormSpec")->text(), QStringLiteral("大号"));

    // The banner stays through a failed field check and goes once a save passes them.
    erpChild<QLineEdit>(dlg.get(), "productFormName")->setText(" ");
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    QVERIFY(erpChild<QWidget>(dlg.get(), "productFormError")->isVisibleTo(dlg.get()));
    m_server->onJson("PUT", "/products/*", QJsonObject{{"data", QJsonObject{}}});
    erpChild<QLineEdit>(dlg.get(), "productFormName")->setText("购物袋");
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    // Checked before the wait for the result: the banner goes when the new save starts, not when
    // it succeeds.
    QVERIFY(!erpChild<QWidget>(dlg.get(), "productFormError")->isVisibleTo(dlg.get()));
    QTRY_COMPARE_WITH_TIMEOUT(dlg->result(), int(QDialog::Accepted), 3000);
}

void TestProductFormDialog::cannotCloseWhileSaving()
{
    // The half second keeps the request open long enough for the checks below, which need the
    // dialog in its saving state.
    m_server->on("POST", "/products", [](const FakeRequest &) {
        FakeResponse r = FakeResponse::json(QJsonObject{{"data", QJsonObject{}}}, 201);
        return r.delayed(500);
    });
    auto dlg = makeDialog();
    erpChild<QLineEdit>(dlg.get(), "productFormName")->setText("馕");
    erpChild<QLineEdit>(dlg.get(), "productFormRetail")->setText("5");
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    QVERIFY(dlg->isSaving());
    QVERIFY(erpChild<QWidget>(dlg.get(), "productFormBusy")->isVisible());
    QVERIFY(!erpChild<QWidget>(dlg.get(), "productFormClose")->isEnabled());
    QVERIFY(!erpChild<QWidget>(dlg.get(), "productFormCancel")->isEnabled());
    QVERIFY(!erpChild<QWidget>(dlg.get(), "productFormSave")->isEnabled());
    // Escape, reject() and close() are three ways out of a dialog, and all three must be blocked:
    // if it went away now, a refusal of the save would have nowhere to show.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    dlg->reject();
    QVERIFY(!dlg->close());
    QVERIFY(dlg->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(dlg->result(), int(QDialog::Accepted), 3000);
    QCOMPARE(m_server->count("/products", "POST"), 1);

    // Closing without saving answers no value and sends nothing.
    auto other = makeDialog();
    QTest::mouseClick(erpChild<QToolButton>(other.get(), "productFormClose"), Qt::LeftButton);
    QVERIFY(!other->isVisible());
    QCOMPARE(other->result(), int(QDialog::Rejected));
    // The log still holds the POST of the first dialog, so 1 means that the second one sent
    // nothing.
    QCOMPARE(m_server->count("/products", "POST"), 1);
}

void TestProductFormDialog::limitsHoldForTypingAndPasting_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    QTest::newRow("name") << "productFormName" << 255;
    QTest::newRow("uyghur name") << "productFormNameUg" << 255;
    QTest::newRow("unit") << "productFormUnit" << 50;
    QTest::newRow("barcode") << "productFormBarcode" << 100;
    QTest::newRow("code") << "productFormCode" << 100;
    QTest::newRow("spec") << "productFormSpec" << 255;
}

void TestProductFormDialog::limitsHoldForTypingAndPasting()
{
    QFETCH(QString, field);
    QFETCH(int, limit);
    auto dlg = makeDialog();
    auto *edit = erpChild<QLineEdit>(dlg.get(), qPrintable(field));
    // Typed well beyond the first cut, then pasted, at the end and in the middle.
    QTest::keyClicks(edit, QString(limit + 45, QLatin1Char('a')));
    QCOMPARE(edit->text().size(), limit);
    edit->insert(QStringLiteral("bbbbbbbbbb"));
    QCOMPARE(edit->text().size(), limit);
    // Inserting in the middle of a full field is a separate case: the length must hold there too,
    // not just for text added at the end.
    edit->setCursorPosition(3);
    edit->insert(QStringLiteral("cc"));
    QCOMPARE(edit->text().size(), limit);
    // A shorter text can grow again up to the limit.
    edit->setText(QString(limit - 2, QLatin1Char('d')));
    QTest::keyClicks(edit, QStringLiteral("eeee"));
    QCOMPARE(edit->text().size(), limit);

    // A longer text from elsewhere (a stored record) is not cut: the save names it and sends nothing.
    erpChild<QLineEdit>(dlg.get(), "productFormName")->setText("卡瓦斯");
    erpChild<QLineEdit>(dlg.get(), "productFormRetail")->setText("9.5");
    // Set last, so that it also overrides the valid name when the row tests the name field itself.
    edit->setText(QString(limit + 1, QLatin1Char('f')));
    // setMaxLength() alone would not do: QLineEdit applies it to setText() too and would shorten a
    // stored text without a word.
    QCOMPARE(edit->text().size(), limit + 1);
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    // The error is read from the ErpField that is the direct parent of the edit. The cast gives
    // null if the layout changes, and the check below stops the test there.
    auto *box = qobject_cast<ErpField *>(edit->parentWidget());
    QVERIFY(box);
    QCOMPARE(box->error(), std::optional<QString>(QStringLiteral("不能超过 %1 个字符").arg(limit)));
    QTest::qWait(50);
    QCOMPARE(m_server->count("/products", "POST"), 0);
    QVERIFY(dlg->isVisible());
}

void TestProductFormDialog::numbersBeyondRangeAreRefused()
{
    auto dlg = makeDialog();
    erpChild<QLineEdit>(dlg.get(), "productFormName")->setText("金条");
    QTest::keyClicks(erpChild<QLineEdit>(dlg.get(), "productFormCost"), "1");
    // Twenty-one zeros are far beyond a signed 64-bit integer, which ends near 9.2e18. As a
    // double, 1e21 - 1 rounds back to 1e21, hence the full margin and 100.0%.
    QTest::keyClicks(erpChild<QLineEdit>(dlg.get(), "productFormRetail"), "1000000000000000000000");
    // The preview reads the typed numbers as they are; nothing overflows on the way.
    QCOMPARE(erpChild<QLabel>(dlg.get(), "productFormMarginText")->text(),
             QStringLiteral("毛利 1,000,000,000,000,000,000,000.00，毛利率 100.0%"));
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    QCOMPARE(fieldError(dlg.get(), "productFormRetailError"), QStringLiteral("不能超过 999,999,999.99"));
    QTest::qWait(50);
    QCOMPARE(m_server->count("/products", "POST"), 0);

    // At the bound itself it is taken.
    erpChild<QLineEdit>(dlg.get(), "productFormRetail")->setText("999999999.99");
    // The limit itself is allowed, and the error from the earlier attempt doesn't keep this save
    // from going out.
    QTest::mouseClick(erpChild<QPushButton>(dlg.get(), "productFormSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/products", "POST"), 1, 3000);
}

// In the first row 0.3 - 0.125 = 0.175, which as a double is slightly less and prints as 0.17; the
// rate is 0.175 / 0.3 = 58.3%. With the cost rounded to 0.13 first, it would be 56.7%.
void TestProductFormDialog::marginDrawnInItsColour_data()
{
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("retail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    const ErpSemanticColors &c = ErpTheme::semantic();
    // From the numbers as read: no price is rounded to cents first.
    QTest::newRow("three decimals") << "0.125"
                                    << "0.3"
                                    << "毛利 0.17，毛利率 58.3%" << c.successColor;
    // The difference is -0.003, which prints as 0.00 without a minus sign. It still counts as a
    // loss, because the comparison uses the prices as typed and not the rounded margin.
    QTest::newRow("loss under a cent") << "10.004"
                                       << "10.001"
                                       << "毛利 0.00（0.0%），零售价低于成本价，确认无误？" << c.dangerColor;
    QTest::newRow("gain") << "8"
                          << "10"
                          << "毛利 2.00，毛利率 20.0%" << c.successColor;
    QTest::newRow("no cost") << ""
                             << "10"
                             << "未填成本价，无法计算毛利。补上成本价后才能统计利润。" << c.warningColor;
}

void TestProductFormDialog::marginDrawnInItsColour()
{
    QFETCH(QString, cost);
    QFETCH(QString, retail);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    auto dlg = makeDialog();
    QTest::keyClicks(erpChild<QLineEdit>(dlg.get(), "productFormCost"), cost);
    QTest::keyClicks(erpChild<QLineEdit>(dlg.get(), "productFormRetail"), retail);
    auto *label = erpChild<QLabel>(dlg.get(), "productFormMarginText");
    QCOMPARE(label->text(), text);
    QApplication::processEvents();
    // The text as drawn: its darkest pixels are in the tone's colour.
    const QImage image = label->grab().toImage();
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            // On a light background the edges of letters are blended and come out lighter than
            // their core, so the darkest pixel is closest to the true text colour. Partly
            // transparent pixels are skipped, as their colour isn't final.
            if (px.alpha() == 255 && px.lightness() < darkest.lightness())
                darkest = px;
        }
    // The sum of the three channel differences. With 15 off in each channel it is 45 and passes;
    // 20 in each gives 60 and fails.
    const int distance = std::abs(darkest.red() - color.red()) + std::abs(darkest.green() - color.green()) +
                         std::abs(darkest.blue() - color.blue());
    QVERIFY2(distance < 60, qPrintable(darkest.name() + " drawn for " + color.name()));
}

QTEST_MAIN(TestProductFormDialog)
#include "tst_product_form_dialog.moc"
