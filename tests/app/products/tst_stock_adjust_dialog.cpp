/*
 * Drives the stock adjustment dialog through its widgets against a fake server, so both what the
 * user sees and the request body that leaves are checked. init() sets up a new server, a client
 * and default replies for each test, and a test may replace a reply before or during the dialog's
 * life. The third constructor argument picks the mode: free, with combo boxes for product and
 * warehouse, or locked to one stock row, with labels instead. The tests wait for the options to
 * load where that matters, type and click by object name, then read the error text, the dialog
 * result or the recorded requests.
 */
#include "app/screens/shared/stock_adjust_dialog.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "widget_finders.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestStockAdjustDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row. The slot ending in _data fills the table for the slot it is named after and is not run
    // as a test itself.
    void init();
    void cleanup();
    void fromTheProductsPage();
    void validationOrder();
    void quantityIsCut_data();
    void quantityIsCut();
    void decreaseSendsANegativeQuantity();
    void lockedModeSendsNoProductRequest();
    void cannotBeDismissedWhileSaving();
    void failureKeepsTheInputs();
    void enterSubmitsWhileOptionsLoad();
    void askAnswersTheOutcome();
    void presetBeyondTheLoadedOptionsStays();

private:
    // Members are destroyed in reverse order, so the client goes before the server here too, the
    // same order cleanup() uses.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// Gives the empty text while the error box is hidden, whatever its label still holds. A comparison
// with QString() therefore means that no error is shown.
QString errorText(QWidget *dlg)
{
    if (!erpShownIn(erpChild<QWidget>(dlg, "stockAdjustError"), dlg))
        return QString();
    return erpChild<QLabel>(dlg, "stockAdjustErrorText")->text();
}

// Leaves id and warehouseId at their defaults, so a dialog built from this row knows the product
// but has no warehouse to preselect.
StockRow productRow(qint64 productId, const QString &name)
{
    StockRow r;
    r.productId = productId;
    r.productName = name;
    r.quantity = 12;
    r.unit = QStringLiteral("袋");
    return r;
}

// A complete row for locked mode. Product 5 and warehouse 2 are the ids the request bodies must
// carry, and the fractional 12.5 makes the current stock label show decimals.
StockRow stockRow()
{
    StockRow r;
    r.id = 501;
    r.productId = 5;
    r.warehouseId = 2;
    r.quantity = 12.5;
    r.productName = QStringLiteral("和田骏枣");
    r.sku = QStringLiteral("1kg");
    r.warehouseName = QStringLiteral("旗舰店前仓");
    r.unit = QStringLiteral("箱");
    return r;
}

// Wraps ask() in a coroutine because a test slot cannot co_await. Callers drop the returned task:
// a QCoro task starts at the call and runs on without its handle, so api and both flags must
// outlive it. *out is written before *finished, so whoever waits for *finished can read the
// answer.
QCoro::Task<void> askInto(QWidget *opener, ErpApiClient *api, bool *out, bool *finished)
{
    *out = co_await StockAdjustDialog::ask(opener, api, stockRow(), true);
    *finished = true;
}

// Sends a real mouse press and release, so a disabled button ignores it; failureKeepsTheInputs()
// relies on that. Looking the button up as QAbstractButton covers push buttons and tool buttons
// alike.
void click(QWidget *dlg, const char *name)
{
    QTest::mouseClick(erpChild<QAbstractButton>(dlg, name), Qt::LeftButton);
}
} // namespace

void TestStockAdjustDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // Five products, of which two are usable: id 3 as a number and id "5" as text. The others have
    // id 0, an empty name and an id that is not a number, so the product box must end up with two
    // entries.
    m_server->onJson(
        "GET", "/products",
        QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 3}, {"name", "若羌灰枣"}},
                                        QJsonObject{{"id", "5"}, {"name", "和田骏枣"}},
                                        QJsonObject{{"id", 0}, {"name", "无效"}}, QJsonObject{{"id", 8}, {"name", ""}},
                                        QJsonObject{{"id", "x"}, {"name", "坏编号"}}}}});
    // Index and id differ by one here: index 0 is warehouse 1 and index 1 is warehouse 2. A dialog
    // that sent the index instead of the id would fail the body checks.
    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                     QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}}}});
    m_server->onJson("POST", "/stock/adjust", QJsonObject{{"message", "库存已调整"}});
}

void TestStockAdjustDialog::cleanup()
{
    // The client is dropped before the server it was made from.
    m_api.reset();
    m_server.reset();
}

// Free mode with the product preset: the box must select it by id once the options arrive, while
// the warehouse stays open for the user to choose.
void TestStockAdjustDialog::fromTheProductsPage()
{
    StockAdjustDialog dlg(*m_api, productRow(5, "和田骏枣"), false);
    dlg.show();
    // Replies need the event loop, which has not run since show(), so the loading state can be
    // checked here without a race. In free mode confirm stays disabled until the options are
    // there.
    QVERIFY(dlg.isLoading());
    QVERIFY(!erpChild<QPushButton>(&dlg, "stockAdjustConfirm")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 3000);
    QVERIFY(erpChild<QPushButton>(&dlg, "stockAdjustConfirm")->isEnabled());

    // Comparing the whole query map also catches an extra parameter, not just a wrong per_page.
    QCOMPARE(m_server->requestsTo("/products").at(0).query, (QMap<QString, QString>{{"per_page", "200"}}));
    QCOMPARE(m_server->requestsTo("/master/warehouses").at(0).query, (QMap<QString, QString>{{"per_page", "200"}}));

    // Only options with an id of 1 or more and a name; the id read from its text.
    auto *products = erpChild<QComboBox>(&dlg, "stockAdjustProduct");
    QCOMPARE(products->count(), 2);
    QCOMPARE(products->itemText(1), QStringLiteral("和田骏枣"));
    QCOMPARE(products->currentText(), QStringLiteral("和田骏枣"));
    auto *warehouses = erpChild<QComboBox>(&dlg, "stockAdjustWarehouse");
    QCOMPARE(warehouses->count(), 2);
    // No warehouse is chosen on the user's behalf; index -1 makes the box show its placeholder.
    QCOMPARE(warehouses->currentIndex(), -1);
    QCOMPARE(warehouses->placeholderText(), QStringLiteral("选择仓库"));
    // The row carries a quantity of 12, yet free mode shows no current stock label.
    QVERIFY(!dlg.findChild<QLabel *>("stockAdjustCurrent"));

    // With a valid quantity typed and the product preset, the warehouse is the one thing missing,
    // so the message must name it.
    QTest::keyClicks(erpChild<QLineEdit>(&dlg, "stockAdjustQuantity"), "3");
    click(&dlg, "stockAdjustConfirm");
    QCOMPARE(errorText(&dlg), QStringLiteral("请选择仓库"));
    QCOMPARE(m_server->count("/stock/adjust"), 0);
}

// Starts with nothing filled in and repairs one field at a time. Each click must report the first
// problem in the order product, warehouse, quantity, even though later fields are wrong as well.
void TestStockAdjustDialog::validationOrder()
{
    StockAdjustDialog dlg(*m_api, std::nullopt, false);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 3000);
    QCOMPARE(errorText(&dlg), QString());

    click(&dlg, "stockAdjustConfirm");
    QCOMPARE(errorText(&dlg), QStringLiteral("请选择商品"));
    erpChild<QComboBox>(&dlg, "stockAdjustProduct")->setCurrentIndex(0);
    click(&dlg, "stockAdjustConfirm");
    QCOMPARE(errorText(&dlg), QStringLiteral("请选择仓库"));
    erpChild<QComboBox>(&dlg, "stockAdjustWarehouse")->setCurrentIndex(1);

    auto *qty = erpChild<QLineEdit>(&dlg, "stockAdjustQuantity");
    // Four texts that do not amount to a number above 0: nothing, a point without digits, and zero
    // in two spellings. "0.00" shows that the value is tested, not the text.
    for (const QString &text : {QString(), QStringLiteral("."), QStringLiteral("0"), QStringLiteral("0.00")}) {
        qty->setText(text);
        click(&dlg, "stockAdjustConfirm");
        QCOMPARE(errorText(&dlg), QStringLiteral("请输入大于 0 的数量"));
    }
    // Six clicks have been refused by now, and none of them may have sent an adjustment.
    QCOMPARE(m_server->count("/stock/adjust"), 0);

    qty->setText("2.5");
    click(&dlg, "stockAdjustConfirm");
    QTRY_COMPARE_WITH_TIMEOUT(dlg.result(), int(QDialog::Accepted), 3000);
    // Product index 0 has to become id 3 and warehouse index 1 id 2, so the body proves that ids
    // are sent, not positions.
    const QJsonObject body = m_server->requestsTo("/stock/adjust").at(0).json();
    QCOMPARE(body.value("product_id").toInteger(), 3);
    QCOMPARE(body.value("warehouse_id").toInteger(), 2);
    QCOMPARE(body.value("quantity").toDouble(), 2.5);
    QCOMPARE(body.value("reason").toString(), QString()); // an empty reason is sent as the empty text
    // toString() also gives the empty text for a missing key, so contains() is needed to tell an
    // empty reason from an absent one.
    QVERIFY(body.contains("reason"));
}

// Each row pairs the keys pressed with the text the field must end up with. In "1..5" the second
// point is refused but the 5 after it is still taken, giving "1.5". In "1.234" the 4 would be a
// third decimal and is dropped.
void TestStockAdjustDialog::quantityIsCut_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two decimals at most") << "1.234"
                                          << "1.23";
    QTest::newRow("letters dropped as typed") << "1a2"
                                              << "12";
    QTest::newRow("one point") << "1..5"
                               << "1.5";
    QTest::newRow("minus refused") << "-5"
                                   << "5";
    QTest::newRow("leading point") << ".5"
                                   << ".5";
}

void TestStockAdjustDialog::quantityIsCut()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    StockAdjustDialog dlg(*m_api, stockRow(), true);
    dlg.show();
    auto *qty = erpChild<QLineEdit>(&dlg, "stockAdjustQuantity");
    // keyClicks() sends one character at a time, so a refused key is skipped and typing goes on
    // after it. That is how "1a2" becomes "12".
    QTest::keyClicks(qty, typed);
    QCOMPARE(qty->text(), shown);

    // Pasted text keeps its leading readable part.
    QCOMPARE(StockAdjustDialog::cutQuantity("12.345.6"), QStringLiteral("12.34"));
    QCOMPARE(StockAdjustDialog::cutQuantity("abc"), QString());
    // This is a digit by Unicode's rules, so a filter built on QChar::isDigit() would let it
    // through.
    QCOMPARE(StockAdjustDialog::cutQuantity("٣"), QString()); // only ASCII digits
    qty->clear();
    // insert() puts the whole text in at once, as a paste does, so the field itself must apply the
    // cut: "8.999x" leaves "8.99".
    qty->insert("8.999x");
    QCOMPARE(qty->text(), QStringLiteral("8.99"));
}

// The user types a plain amount and picks a direction; the minus sign is added when the request is
// built.
void TestStockAdjustDialog::decreaseSendsANegativeQuantity()
{
    StockAdjustDialog dlg(*m_api, stockRow(), true);
    dlg.show();
    auto *qty = erpChild<QLineEdit>(&dlg, "stockAdjustQuantity");
    QCOMPARE(qty->placeholderText(), QStringLiteral("增加多少"));
    click(&dlg, "stockAdjustDecrease");
    QVERIFY(!dlg.increase());
    QCOMPARE(qty->placeholderText(), QStringLiteral("减少多少"));
    QTest::keyClicks(qty, "5");
    erpChild<QPlainTextEdit>(&dlg, "stockAdjustReason")->insertPlainText("  破损报废 ");
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 3000);
    click(&dlg, "stockAdjustConfirm");
    QTRY_COMPARE_WITH_TIMEOUT(dlg.result(), int(QDialog::Accepted), 3000);
    const QJsonObject body = m_server->requestsTo("/stock/adjust").at(0).json();
    // The whole body is compared, so an extra key would fail as well. The typed "5" leaves as -5,
    // and the spaces around the reason are trimmed.
    QCOMPARE(body, (QJsonObject{{"product_id", 5}, {"warehouse_id", 2}, {"quantity", -5}, {"reason", "破损报废"}}));
}

// In locked mode the row fixes product and warehouse, so the product list is not requested. The
// warehouse list is still read once.
void TestStockAdjustDialog::lockedModeSendsNoProductRequest()
{
    StockAdjustDialog dlg(*m_api, stockRow(), true);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 3000);
    QCOMPARE(m_server->count("/products"), 0);
    QCOMPARE(m_server->count("/master/warehouses"), 1);
    // Here a null result from findChild() is the wanted one: the boxes must not exist at all,
    // rather than be hidden or disabled.
    QVERIFY(!dlg.findChild<QComboBox *>("stockAdjustProduct"));
    QVERIFY(!dlg.findChild<QComboBox *>("stockAdjustWarehouse"));
    QCOMPARE(erpChild<QLabel>(&dlg, "stockAdjustLockedProduct")->text(), QStringLiteral("和田骏枣"));
    QCOMPARE(erpChild<QLabel>(&dlg, "stockAdjustLockedSecond")->text(), QStringLiteral("1kg"));
    QCOMPARE(erpChild<QLabel>(&dlg, "stockAdjustLockedWarehouse")->text(), QStringLiteral("旗舰店前仓"));
    // A fractional quantity is shown with two decimals, 12.5 as "12.50"; the second dialog below
    // shows that a whole one has none, and that a negative stock keeps its sign.
    QCOMPARE(erpChild<QLabel>(&dlg, "stockAdjustCurrent")->text(), QStringLiteral("当前库存：12.50 箱"));

    StockRow whole = stockRow();
    whole.quantity = -3;
    // This dialog is not shown, so its label has to be filled by the constructor already.
    StockAdjustDialog other(*m_api, whole, true);
    QCOMPARE(erpChild<QLabel>(&other, "stockAdjustCurrent")->text(), QStringLiteral("当前库存：-3 箱"));

    QTest::keyClicks(erpChild<QLineEdit>(&dlg, "stockAdjustQuantity"), "4");
    click(&dlg, "stockAdjustConfirm");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock/adjust"), 1, 3000);
    const QJsonObject body = m_server->requestsTo("/stock/adjust").at(0).json();
    QCOMPARE(body.value("product_id").toInteger(), 5);
    QCOMPARE(body.value("warehouse_id").toInteger(), 2);
    QCOMPARE(body.value("quantity").toDouble(), 4.0);
}

void TestStockAdjustDialog::cannotBeDismissedWhileSaving()
{
    // Replaces the default reply with one held back for 600 ms, which leaves time for the checks
    // below while the save is still running.
    m_server->on("POST", "/stock/adjust", [](const FakeRequest &) {
        FakeResponse r = FakeResponse::json(QJsonObject{{"message", "ok"}});
        return r.delayed(600);
    });
    StockAdjustDialog dlg(*m_api, stockRow(), true);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 3000);
    QTest::keyClicks(erpChild<QLineEdit>(&dlg, "stockAdjustQuantity"), "1");
    click(&dlg, "stockAdjustConfirm");
    // Checked straight after the click, without waiting: the saving state has to be set before the
    // click handler gives control back.
    QVERIFY(dlg.isSaving());
    QVERIFY(erpChild<QWidget>(&dlg, "stockAdjustConfirmBusy")->isVisible());
    QVERIFY(!erpChild<QWidget>(&dlg, "stockAdjustClose")->isEnabled());
    QVERIFY(!erpChild<QWidget>(&dlg, "stockAdjustCancel")->isEnabled());
    QVERIFY(!erpChild<QWidget>(&dlg, "stockAdjustConfirm")->isEnabled());

    // Three ways out are tried: the Escape key, a direct reject() and closing the window. close()
    // returns false when the dialog refuses the close event.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    dlg.reject();
    QVERIFY(!dlg.close());
    QVERIFY(dlg.isVisible());
    // A second confirm (Enter) while saving sends nothing more.
    QTest::keyClick(erpChild<QLineEdit>(&dlg, "stockAdjustQuantity"), Qt::Key_Return);

    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 3000);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Read after the save has finished; a count of 1 shows that Enter did not add a second
    // adjustment.
    QCOMPARE(m_server->count("/stock/adjust"), 1);
}

// Two kinds of failure in one dialog. A 422 is a clear refusal, so the inputs stay and another try
// is allowed; a 500 leaves the outcome open, so confirm is locked.
void TestStockAdjustDialog::failureKeepsTheInputs()
{
    m_server->onJson("POST", "/stock/adjust", QJsonObject{{"message", "库存不足：当前库存 3，不能减少 5"}}, 422);
    StockAdjustDialog dlg(*m_api, stockRow(), true);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 3000);
    click(&dlg, "stockAdjustDecrease");
    QTest::keyClicks(erpChild<QLineEdit>(&dlg, "stockAdjustQuantity"), "5");
    erpChild<QPlainTextEdit>(&dlg, "stockAdjustReason")->insertPlainText("盘亏");
    click(&dlg, "stockAdjustConfirm");
    // The server's own message is shown word for word.
    QTRY_COMPARE_WITH_TIMEOUT(errorText(&dlg), QStringLiteral("库存不足：当前库存 3，不能减少 5"), 3000);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.isSaving());
    QCOMPARE(erpChild<QLineEdit>(&dlg, "stockAdjustQuantity")->text(), QStringLiteral("5"));
    QCOMPARE(erpChild<QPlainTextEdit>(&dlg, "stockAdjustReason")->toPlainText(), QStringLiteral("盘亏"));
    QVERIFY(!dlg.increase());
    QVERIFY(erpChild<QWidget>(&dlg, "stockAdjustConfirm")->isEnabled());

    // A server failure is sent once only: the adjustment is not idempotent. Its outcome is unknown (the stock may
    // have moved), so the same adjustment is not offered again either.
    m_server->onJson("POST", "/stock/adjust", QJsonObject{{"message", "boom"}}, 500);
    click(&dlg, "stockAdjustConfirm");
    QTRY_COMPARE_WITH_TIMEOUT(
        errorText(&dlg),
        QStringLiteral("服务器没有给出明确答复，不确定操作是否成功，关闭后刷新库存即可查看，请核对后再操作"), 3000);
    // One request for the 422 and one for the 500. A client that repeated the failed call by
    // itself would make this 3 or more.
    QCOMPARE(m_server->count("/stock/adjust"), 2);
    QVERIFY(!erpChild<QWidget>(&dlg, "stockAdjustConfirm")->isEnabled());
    click(&dlg, "stockAdjustConfirm");
    // Gives a wrongly sent request time to reach the server; without the wait the count could be
    // read too early to notice it.
    QTest::qWait(100);
    QCOMPARE(m_server->count("/stock/adjust"), 2);

    // The reason is capped at 200 characters.
    auto *reason = erpChild<QPlainTextEdit>(&dlg, "stockAdjustReason");
    // The text is set in one go, so the cap must cut what is already in the field and not just
    // block further keys: 230 characters become 200, and the counter follows.
    reason->setPlainText(QString(230, QChar(u'损')));
    QCOMPARE(reason->toPlainText().size(), 200);
    QCOMPARE(erpChild<QLabel>(&dlg, "stockAdjustReasonCounter")->text(), QStringLiteral("200/200"));
}

// A locked dialog already knows both ids, so Enter has to submit without waiting for the options.
void TestStockAdjustDialog::enterSubmitsWhileOptionsLoad()
{
    m_server->on("GET", "/master/warehouses", [](const FakeRequest &) {
        FakeResponse r = FakeResponse::json(QJsonObject{{"data", QJsonArray{}}});
        // The 800 ms delay is longer than the 600 ms allowed for the adjustment below. The POST
        // can meet that limit only if it does not wait for the warehouses.
        return r.delayed(800);
    });
    StockAdjustDialog dlg(*m_api, stockRow(), true);
    dlg.show();
    QVERIFY(dlg.isLoading());
    auto *qty = erpChild<QLineEdit>(&dlg, "stockAdjustQuantity");
    QTest::keyClicks(qty, "2");
    QTest::keyClick(qty, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock/adjust"), 1, 600);
    QVERIFY(dlg.isLoading());
}

void TestStockAdjustDialog::askAnswersTheOutcome()
{
    QWidget opener;
    opener.resize(900, 700);
    opener.show();
    // Starts as true so that the false expected after cancelling must have been written by ask().
    bool adjusted = true;
    bool done = false;
    askInto(&opener, m_api.get(), &adjusted, &done);
    // The dialog is created inside ask(), so the test finds it by type among the opener's
    // children.
    QTRY_VERIFY_WITH_TIMEOUT(opener.findChild<StockAdjustDialog *>(), 2000);
    auto *dlg = opener.findChild<StockAdjustDialog *>();
    QTRY_VERIFY_WITH_TIMEOUT(dlg->isVisible(), 2000);
    QVERIFY(dlg->isModal());
    QVERIFY(dlg->width() <= 480);
    click(dlg, "stockAdjustCancel");
    QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
    QVERIFY(!adjusted);

    // Must be cleared, or the next wait for done would pass at once. adjusted is false from the
    // first round, so true can only come from the second.
    done = false;
    askInto(&opener, m_api.get(), &adjusted, &done);
    // dlg still points to the first dialog, so the condition looks the child up anew and asks for
    // a visible one before dlg is set again.
    QTRY_VERIFY_WITH_TIMEOUT(
        opener.findChild<StockAdjustDialog *>() && opener.findChild<StockAdjustDialog *>()->isVisible(), 2000);
    dlg = opener.findChild<StockAdjustDialog *>();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->isLoading(), 2000);
    QTest::keyClicks(erpChild<QLineEdit>(dlg, "stockAdjustQuantity"), "1");
    click(dlg, "stockAdjustConfirm");
    QTRY_VERIFY_WITH_TIMEOUT(done, 3000);
    QVERIFY(adjusted);
}

// Product 950 is not among the loaded options. The dialog has to keep it as the selection, with
// the name from the row, and still send its id.
void TestStockAdjustDialog::presetBeyondTheLoadedOptionsStays()
{
    StockAdjustDialog dlg(*m_api, productRow(950, "第 950 个商品"), false);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 3000);
    auto *products = erpChild<QComboBox>(&dlg, "stockAdjustProduct");
    QCOMPARE(products->currentText(), QStringLiteral("第 950 个商品"));
    erpChild<QComboBox>(&dlg, "stockAdjustWarehouse")->setCurrentIndex(0);
    QTest::keyClicks(erpChild<QLineEdit>(&dlg, "stockAdjustQuantity"), "1");
    click(&dlg, "stockAdjustConfirm");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock/adjust"), 1, 3000);
    QCOMPARE(m_server->requestsTo("/stock/adjust").at(0).json().value("product_id").toInteger(), 950);
    QCOMPARE(m_server->requestsTo("/stock/adjust").at(0).json().value("warehouse_id").toInteger(), 1);
}

// Widgets need the QApplication that QTEST_MAIN creates. The .moc include is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestStockAdjustDialog)
#include "tst_stock_adjust_dialog.moc"
