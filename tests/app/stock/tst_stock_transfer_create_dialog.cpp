/*
 * Drives the dialog for a new stock transfer through its widgets and checks both what the user
 * sees and which requests reach a fake server. Before each test a new server, client, window and
 * loaded transfer list are built, and the request log is then cleared, so that later counts cover
 * only what the test itself causes. A test replaces server answers where it needs to, opens the
 * dialog, and then finds widgets by object name inside it, so the lookup helpers work only once a
 * dialog is open. Answers arrive through the event loop, which is why results of a request are
 * awaited with the QTRY macros.
 */
#include "app/screens/stock/transfer_create_dialog.h"
#include "app/state/stock/transfer_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "widget_finders.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it, and
// repeats all three for each row of a _data slot. The members under the second access label are
// helpers and are not run.
class TestStockTransferCreateDialog : public QObject
{
    Q_OBJECT
private slots:
    // The theme belongs to the application, so setting it once before the first test is enough.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();
    void opensWithNothingChosen();
    void targetNeverOffersTheSource();
    void aLoneWarehouseIsNotChosenForTheUser();
    void footerAndValidityFollowTheLines_data();
    void footerAndValidityFollowTheLines();
    void numberFieldsFilterTypedAndPastedText();
    void linesAddAndRemove();
    void requestBodyCarriesEveryLine();
    void failedSaveKeepsEverything();
    void savingCannotBeDismissed();
    void unknownOutcomeReadsTheListAgain();
    void failedProductsAreSaidWithRetry();
    void capOfTheProductListIsSaid();

private:
    TransferCreateDialog *open();
    // Searches m_dialog at the time of the call, so after a second open() the same name leads to
    // the new dialog's widget.
    template <typename T> T *part(const QString &name) const { return erpChild<T>(m_dialog, name); }
    QLineEdit *quantity(int line) const
    {
        return part<QLineEdit>(QStringLiteral("transferCreateQuantity%1").arg(line));
    }
    QLineEdit *cost(int line) const { return part<QLineEdit>(QStringLiteral("transferCreateCost%1").arg(line)); }
    QComboBox *product(int line) const { return part<QComboBox>(QStringLiteral("transferCreateProduct%1").arg(line)); }
    QString total() const { return part<QLabel>("transferCreateTotal")->text(); }
    // Source 米东总仓, target 旗舰店前仓, line 0 库尔勒香梨.
    void fillValid();
    static void paste(QLineEdit *edit, const QString &text);

    // Declared in order of dependence: members are destroyed in reverse, so even without cleanup()
    // the window goes before the client and the client before the server.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<QWidget> m_window;
    // Plain pointers, since both objects are created with m_window as parent and are deleted with
    // it.
    TransferListController *m_list = nullptr;
    TransferCreateDialog *m_dialog = nullptr;
    FakePagedResource m_orders;
    // Read by the product handler at each request, so a change made here during a test shows in
    // the next answer.
    QJsonObject m_products;
};

// The order matters: the client is made by the server, and the list needs the client, the window
// and the answers registered above it before it can load.
void TestStockTransferCreateDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // The third product has no spec, so that labels with and without one can both be checked. The
    // ids differ from the positions, so a picker index sent in place of an id would be noticed.
    m_products = QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 7}, {"name", "库尔勒香梨"}, {"spec", "散装"}},
                                                 QJsonObject{{"id", 20}, {"name", "乌苏啤酒"}, {"spec", "620ml"}},
                                                 QJsonObject{{"id", 22}, {"name", "玫瑰花馕"}}}}};
    m_server->on("GET", "/products", [this](const FakeRequest &) { return FakeResponse::json(m_products); });
    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                     QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}},
                                                     QJsonObject{{"id", 3}, {"name", "喀什分仓"}}}}});
    m_server->onJson("POST", "/stock-transfers", QJsonObject{{"data", QJsonObject{{"id", 99}}}}, 201);
    // Starts from a new resource for each test, so rows or settings of the previous one do not
    // carry over, and only then is it installed on the new server.
    m_orders = FakePagedResource{};
    m_orders.install(*m_server, "/stock-transfers");
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 900);
    m_window->show();
    m_list = new TransferListController(*m_api, m_window.get());
    ERP_AWAIT(m_list->load());
    // Drops the requests of the load above; without this the counts of GET requests to
    // "/stock-transfers" in the tests would start above zero.
    m_server->clearLog();
}

void TestStockTransferCreateDialog::cleanup()
{
    // The window goes first because it takes the list and the dialog with it, and both were built
    // on the client. The short wait lets pending events run while client and server still exist.
    m_window.reset();
    m_dialog = nullptr;
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

TransferCreateDialog *TestStockTransferCreateDialog::open()
{
    // QDialog::open() does not block as exec() would: the call returns while the products are
    // still on their way, and the test goes on against the live dialog.
    m_dialog = new TransferCreateDialog(*m_api, *m_list, m_window.get());
    m_dialog->open();
    return m_dialog;
}

void TestStockTransferCreateDialog::fillValid()
{
    // Until the products have arrived the picker is empty and index 0 would select nothing.
    QTRY_VERIFY(!m_dialog->loadingProducts());
    // The source must be chosen first. The target then leaves it out, so index 0 means warehouse 1
    // in the first picker and warehouse 2 in the second; in the other order both would start from
    // the full list.
    part<QComboBox>("transferCreateFrom")->setCurrentIndex(0);
    part<QComboBox>("transferCreateTo")->setCurrentIndex(0);
    product(0)->setCurrentIndex(0);
}

// Replaces the whole text of a field the way a user does, so the field's own filter and its
// handling of lost focus both take part, which a plain setText() would not ensure.
void TestStockTransferCreateDialog::paste(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // Needed for an empty text: nothing is pasted then, and the field must still end up empty.
    edit->del();
    // Pasted, as keyClicks types only ASCII; then the field is left, as a user moves on.
    QGuiApplication::clipboard()->setText(text);
    if (!text.isEmpty())
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    edit->clearFocus();
}

void TestStockTransferCreateDialog::opensWithNothingChosen()
{
    // The delay keeps the loading state in place long enough to be checked before the answer
    // comes.
    m_server->on("GET", "/products",
                 [this](const FakeRequest &) { return FakeResponse::json(m_products).delayed(200); });
    open();
    QCOMPARE(m_dialog->titleLabel()->text(), QStringLiteral("新建调拨单"));
    // While the products load each line shows a bar in place of its picker.
    QVERIFY(m_dialog->loadingProducts());
    // isVisibleTo() asks whether the widget would show if the dialog did, so the check does not
    // depend on the window system having mapped the window.
    QVERIFY(part<QProgressBar>("transferCreateProductsLoading0")->isVisibleTo(m_dialog));
    QVERIFY(!product(0)->isVisibleTo(m_dialog));
    QTRY_VERIFY(!m_dialog->loadingProducts());
    // The query is compared as a whole, so an added parameter fails the test as much as a changed
    // page size.
    QCOMPARE(m_server->requestsTo("/products").first().query, (QMap<QString, QString>{{"per_page", "500"}}));
    QVERIFY(product(0)->isVisibleTo(m_dialog));
    QCOMPARE(product(0)->count(), 3);
    QCOMPARE(product(0)->itemText(0), QStringLiteral("库尔勒香梨（散装）"));
    QCOMPARE(product(0)->itemText(2), QStringLiteral("玫瑰花馕"));
    QCOMPARE(product(0)->currentIndex(), -1);
    QCOMPARE(product(0)->placeholderText(), QStringLiteral("选择商品"));

    // No warehouse chosen, one line of quantity 1 and no cost; nothing can be saved yet.
    QCOMPARE(part<QComboBox>("transferCreateFrom")->currentIndex(), -1);
    QCOMPARE(part<QComboBox>("transferCreateTo")->currentIndex(), -1);
    QCOMPARE(m_dialog->lineCount(), 1);
    QCOMPARE(quantity(0)->text(), QStringLiteral("1"));
    QCOMPARE(cost(0)->text(), QString());
    QCOMPARE(total(), QStringLiteral("1 行 · 合计 1 件"));
    QVERIFY(!m_dialog->submitButton()->isEnabled());
    QCOMPARE(m_dialog->submitButton()->text(), QStringLiteral("保存调拨单"));
    // The only line cannot be removed, so a transfer keeps at least one.
    QVERIFY(!part<QPushButton>("transferCreateRemove0")->isEnabled());
}

void TestStockTransferCreateDialog::targetNeverOffersTheSource()
{
    open();
    auto *from = part<QComboBox>("transferCreateFrom");
    auto *to = part<QComboBox>("transferCreateTo");
    const auto names = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    // Compared without waiting: the warehouses come with the list loaded in init(), not from a
    // request of the dialog.
    QCOMPARE(names(from), (QStringList{"米东总仓", "旗舰店前仓", "喀什分仓"}));
    QCOMPARE(names(to), (QStringList{"米东总仓", "旗舰店前仓", "喀什分仓"}));
    from->setCurrentIndex(0);
    QCOMPARE(names(to), (QStringList{"旗舰店前仓", "喀什分仓"}));
    // With 米东总仓 as source the target offers 旗舰店前仓 and 喀什分仓, so index 1 is the latter.
    to->setCurrentIndex(1); // 喀什分仓
    // Another source keeps a target that is still offered...
    from->setCurrentIndex(1);
    QCOMPARE(names(to), (QStringList{"米东总仓", "喀什分仓"}));
    QCOMPARE(to->currentText(), QStringLiteral("喀什分仓"));
    // ...and clears the one it takes.
    from->setCurrentIndex(2);
    QCOMPARE(names(to), (QStringList{"米东总仓", "旗舰店前仓"}));
    QCOMPARE(to->currentIndex(), -1);
    // An id of 0 in the payload stands for no choice.
    QVERIFY(m_dialog->payload().toWarehouseId == 0);
}

void TestStockTransferCreateDialog::aLoneWarehouseIsNotChosenForTheUser()
{
    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}}}}});
    // The list from init() has already loaded three warehouses, so a new one must load after the
    // answer is replaced, and the dialog is then built on it.
    m_list = new TransferListController(*m_api, m_window.get());
    ERP_AWAIT(m_list->load());
    open();
    QCOMPARE(part<QComboBox>("transferCreateFrom")->count(), 1);
    QCOMPARE(part<QComboBox>("transferCreateFrom")->currentIndex(), -1);
    QCOMPARE(m_dialog->payload().fromWarehouseId, qint64(0));
}

void TestStockTransferCreateDialog::footerAndValidityFollowTheLines_data()
{
    // The two lists run in parallel, one entry for each line of the form, and must have the same
    // length.
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QStringList>("costs");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("lastError"); // the last line's message
    // The pieces add up to 3.504 and the footer shows 4, since it rounds to whole pieces.
    QTest::newRow("0.004 is below 0.01") << QStringList{"1", "2.5", "0.004"} << QStringList{"", "", ""}
                                         << "3 行 · 合计 4 件" << false << "数量至少为 0.01";
    // The footer rounds 0.01 to 0 pieces, yet the form is valid: the limit applies to the quantity
    // as entered, not to the rounded total.
    QTest::newRow("0.01 is enough") << QStringList{"0.01"} << QStringList{""} << "1 行 · 合计 0 件" << true << "";
    // Rounded to two decimals 0.009 would pass as 0.01, so this row holds the check to the
    // unrounded value.
    QTest::newRow("0.009 is not") << QStringList{"0.009"} << QStringList{""} << "1 行 · 合计 0 件" << false
                                  << "数量至少为 0.01";
    QTest::newRow("empty quantity") << QStringList{""} << QStringList{""} << "1 行 · 合计 0 件" << false
                                    << "数量至少为 0.01";
    // The filter lets digits and points through, so a text with two points can stand in the field;
    // it counts as 0 in the total.
    QTest::newRow("two points") << QStringList{"1.2.3"} << QStringList{""} << "1 行 · 合计 0 件" << false
                                << "数量至少为 0.01";
    QTest::newRow("cost given") << QStringList{"3"} << QStringList{"12.5"} << "1 行 · 合计 3 件" << true << "";
    // A cost that does not read is refused, not sent as 0.
    QTest::newRow("unreadable cost") << QStringList{"3"} << QStringList{"1..2"} << "1 行 · 合计 3 件" << false
                                     << "单位成本不是有效的数字";
    QTest::newRow("a lone point") << QStringList{"3"} << QStringList{"."} << "1 行 · 合计 3 件" << false
                                  << "单位成本不是有效的数字";
    // 1200 and 34.4 make 1234.4, shown as 1,234 with a group separator.
    QTest::newRow("large totals grouped")
        << QStringList{"1200", "34.4"} << QStringList{"", ""} << "2 行 · 合计 1,234 件" << true << "";
}

void TestStockTransferCreateDialog::footerAndValidityFollowTheLines()
{
    QFETCH(QStringList, quantities);
    QFETCH(QStringList, costs);
    QFETCH(QString, footer);
    QFETCH(bool, valid);
    QFETCH(QString, lastError);
    open();
    fillValid();
    for (int i = 0; i < quantities.size(); ++i) {
        if (i > 0) {
            QTest::mouseClick(part<QPushButton>("transferCreateAddLine"), Qt::LeftButton);
            // An added line has no product, which alone would block the save; choosing one leaves
            // the quantity and cost to decide.
            product(i)->setCurrentIndex(1);
        }
        paste(quantity(i), quantities.at(i));
        paste(cost(i), costs.at(i));
    }
    QCOMPARE(total(), footer);
    QCOMPARE(m_dialog->canSave(), valid);
    QCOMPARE(m_dialog->submitButton()->isEnabled(), valid);
    auto *error = part<QLabel>(QStringLiteral("transferCreateLineError%1").arg(quantities.size() - 1));
    // A hidden label counts as no message, whatever text it may still hold.
    QCOMPARE(error->isVisibleTo(m_dialog) ? error->text() : QString(), lastError);
}

void TestStockTransferCreateDialog::numberFieldsFilterTypedAndPastedText()
{
    open();
    // The full-width １, the letter, the blank and 件 are dropped, which leaves 2.5: only ASCII
    // digits and the point are kept.
    paste(quantity(0), QStringLiteral("１2a.5 件"));
    QCOMPARE(quantity(0)->text(), QStringLiteral("2.5"));
    // The comma is dropped, not read as a decimal point, and the minus goes too, so "¥-3,5"
    // becomes 35.
    paste(cost(0), QStringLiteral("¥-3,5"));
    QCOMPARE(cost(0)->text(), QStringLiteral("35"));
    cost(0)->setFocus();
    QTest::keyClicks(cost(0), "x.e1");
    QCOMPARE(cost(0)->text(), QStringLiteral("35.1"));
    // While typed in, the field's message waits; it comes when the field is left.
    paste(quantity(0), QString());
    quantity(0)->setFocus();
    QTRY_VERIFY(quantity(0)->hasFocus());
    // "0." is below the minimum of 0.01, but a user may be on the way to 0.5, so no error shows
    // yet.
    QTest::keyClicks(quantity(0), "0.");
    QVERIFY(!part<QLabel>("transferCreateLineError0")->isVisibleTo(m_dialog));
    quantity(0)->clearFocus();
    QTRY_VERIFY(part<QLabel>("transferCreateLineError0")->isVisibleTo(m_dialog));
}

void TestStockTransferCreateDialog::linesAddAndRemove()
{
    open();
    fillValid();
    QTest::mouseClick(part<QPushButton>("transferCreateAddLine"), Qt::LeftButton);
    QCOMPARE(m_dialog->lineCount(), 2);
    QCOMPARE(quantity(1)->text(), QStringLiteral("1"));
    QCOMPARE(product(1)->currentIndex(), -1);
    QVERIFY(part<QPushButton>("transferCreateRemove0")->isEnabled());
    // A line without a product counts in the total and blocks the save.
    QCOMPARE(total(), QStringLiteral("2 行 · 合计 2 件"));
    QVERIFY(!m_dialog->submitButton()->isEnabled());
    paste(quantity(1), QStringLiteral("6"));
    paste(cost(1), QStringLiteral("2.5"));
    // Index 2 is product 22, which tells this line from the first one once that is removed.
    product(1)->setCurrentIndex(2);
    QVERIFY(m_dialog->submitButton()->isEnabled());

    // Removing the first leaves the second with its texts.
    QTest::mouseClick(part<QPushButton>("transferCreateRemove0"), Qt::LeftButton);
    QCOMPARE(m_dialog->lineCount(), 1);
    QCOMPARE(m_dialog->payload().items.size(), 1);
    QCOMPARE(m_dialog->payload().items.at(0).productId, qint64(22));
    QCOMPARE(m_dialog->payload().items.at(0).quantity, 6.0);
    QCOMPARE(m_dialog->payload().items.at(0).costPrice, 2.5);
    QCOMPARE(total(), QStringLiteral("1 行 · 合计 6 件"));
    // The remaining line keeps its number 1, and as it is now the only one its button is disabled.
    QTRY_VERIFY(!part<QPushButton>("transferCreateRemove1")->isEnabled());
}

void TestStockTransferCreateDialog::requestBodyCarriesEveryLine()
{
    open();
    fillValid();
    paste(quantity(0), QStringLiteral("3"));
    paste(cost(0), QStringLiteral("12.5"));
    // The same product twice, without a cost: both sent, the cost as 0.
    QTest::mouseClick(part<QPushButton>("transferCreateAddLine"), Qt::LeftButton);
    product(1)->setCurrentIndex(0);
    paste(quantity(1), QStringLiteral("0.01"));
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    const QList<FakeRequest> posts = m_server->requestsTo("/stock-transfers", "POST");
    QCOMPARE(posts.size(), 1);
    const QJsonObject expected = QJsonDocument::fromJson(R"({"from_warehouse_id":1,"to_warehouse_id":2,"items":[
        {"product_id":7,"variant_id":0,"quantity":3,"cost_price":12.5},
        {"product_id":7,"variant_id":0,"quantity":0.01,"cost_price":0}]})")
                                     .object();
    // Compared as parsed objects, so key order and the way numbers are written do not matter.
    QCOMPARE(posts.first().json(), expected);
    // The dialog reads no list.
    QCOMPARE(m_server->count("/stock-transfers", "GET"), 0);
}

void TestStockTransferCreateDialog::failedSaveKeepsEverything()
{
    // A 422 is a definite refusal: nothing was created, so the same form may be sent again.
    m_server->onJson("POST", "/stock-transfers", QJsonObject{{"message", "调出仓和调入仓不能相同"}}, 422);
    open();
    fillValid();
    paste(quantity(0), QStringLiteral("8"));
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->banner()->text(), QStringLiteral("调出仓和调入仓不能相同"));
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->submitButton()->isEnabled());
    QCOMPARE(m_dialog->submitButton()->text(), QStringLiteral("保存调拨单"));
    QCOMPARE(quantity(0)->text(), QStringLiteral("8"));
    QCOMPARE(product(0)->currentIndex(), 0);

    m_server->onJson("POST", "/stock-transfers", QJsonObject{{"data", QJsonObject{{"id", 99}}}}, 201);
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    // One refused and one accepted request: the dialog sends once for each click and does not
    // repeat by itself.
    QCOMPARE(m_server->count("/stock-transfers", "POST"), 2);
}

void TestStockTransferCreateDialog::savingCannotBeDismissed()
{
    // The late answer leaves time to try every way out while the save is running.
    m_server->on("POST", "/stock-transfers", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 99}}}}, 201).delayed(300);
    });
    open();
    fillValid();
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QVERIFY(m_dialog->isBusy());
    // The cross, "取消", Esc and the window's close all wait for the answer: a created order is never hidden.
    QVERIFY(!m_dialog->closeButton()->isEnabled());
    QVERIFY(!m_dialog->cancelButton()->isEnabled());
    QVERIFY(!m_dialog->submitButton()->isEnabled());
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    m_dialog->reject();
    // close() returns false when the widget refuses the close event, so this also covers the
    // window's own close button.
    QVERIFY(!m_dialog->close());
    QVERIFY(m_dialog->isVisible());
    QVERIFY(!part<QPushButton>("transferCreateAddLine")->isEnabled());
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_server->count("/stock-transfers", "POST"), 1);
}

void TestStockTransferCreateDialog::unknownOutcomeReadsTheListAgain()
{
    m_api = m_server->makeClient(300, 20);
    m_list = new TransferListController(*m_api, m_window.get());
    ERP_AWAIT(m_list->load());
    // The new list was loaded after init() cleared the log, so its requests must be cleared again
    // for the single GET below to mean the refresh after the timeout.
    m_server->clearLog();
    m_server->on("POST", "/stock-transfers", [](const FakeRequest &) {
        FakeResponse never;
        never.neverAnswer = true;
        return never;
    });
    open();
    fillValid();
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), 3000);
    QCOMPARE(m_dialog->banner()->text(),
             QStringLiteral("请求超时，不确定操作是否成功，已刷新调拨单列表，请核对后再操作"));
    QCOMPARE(m_server->count("/stock-transfers", "POST"), 1);
    QCOMPARE(m_server->count("/stock-transfers", "GET"), 1);
    QVERIFY(m_dialog->isVisible());
    // The order may exist: the same create is not offered again.
    QVERIFY(!m_dialog->submitButton()->isEnabled());
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    // Gives a request that was wrongly sent time to reach the server before it is counted.
    QTest::qWait(100);
    QCOMPARE(m_server->count("/stock-transfers", "POST"), 1);
}

void TestStockTransferCreateDialog::failedProductsAreSaidWithRetry()
{
    m_server->onJson("GET", "/products", QJsonObject{{"message", "商品服务维护中"}}, 422);
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    QVERIFY(part<QWidget>("transferCreateProductsFailed")->isVisibleTo(m_dialog));
    QCOMPARE(part<QLabel>("transferCreateProductsFailedText")->text(),
             QStringLiteral("商品没有加载成功：商品服务维护中"));
    QCOMPARE(product(0)->count(), 0);

    m_server->on("GET", "/products", [this](const FakeRequest &) { return FakeResponse::json(m_products); });
    QTest::mouseClick(part<QPushButton>("transferCreateProductsRetry"), Qt::LeftButton);
    QTRY_COMPARE(product(0)->count(), 3);
    QVERIFY(!part<QWidget>("transferCreateProductsFailed")->isVisibleTo(m_dialog));
    // The first request and the retry; the log was empty when the dialog opened.
    QCOMPARE(m_server->count("/products"), 2);
}

void TestStockTransferCreateDialog::capOfTheProductListIsSaid()
{
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    QVERIFY(!part<QLabel>("transferCreateProductCap")->isVisibleTo(m_dialog));
    // A last page beyond the current one means that more products exist than were read.
    m_products.insert("meta", QJsonObject{{"current_page", 1}, {"last_page", 2}, {"total", 640}});
    // A dialog reads its products when it is opened, so the changed answer needs a new one.
    m_dialog->close();
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    QVERIFY(part<QLabel>("transferCreateProductCap")->isVisibleTo(m_dialog));
    // The label names the 3 products actually received, not the page size of 500 or the total of
    // 640.
    QCOMPARE(part<QLabel>("transferCreateProductCap")->text(), QStringLiteral("只显示前 3 个商品"));
}

QTEST_MAIN(TestStockTransferCreateDialog)
#include "tst_stock_transfer_create_dialog.moc"
