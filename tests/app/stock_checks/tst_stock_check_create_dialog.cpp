/*
 * Drives the dialog that starts a stock count through its real widgets, against a fake HTTP server
 * that logs requests. A typical test opens the dialog on a loaded controller, waits until the
 * stock pages have become sheet lines, then types, searches, picks products or presses a button.
 * It checks what the dialog shows and, from the request log, what was or was not posted. One
 * table-driven test leaves the dialog out and checks the sheet model alone. Server, client,
 * controller, window and stock rows are rebuilt before each test, so a handler or row changed in
 * one does not reach the next.
 */
#include "app/screens/stock/product_pick_dialog.h"
#include "app/screens/stock/stock_check_create_dialog.h"
#include "app/screens/stock/widgets/stock_check_sheet.h"
#include "app/state/stock/stock_check_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

// QtTest runs the private slots as tests, except init and cleanup, which it calls around each test
// or data row, and the _data slot, which fills the table for the slot it is named after. The plain
// private functions are helpers and run only when a test calls them.
class TestStockCheckCreateDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void withoutWarehouses();
    void anEmptySheet();
    void theFullSheetReadsEveryPage();
    void aPageThatRepeatsEndsTheSheet();
    void theBodySendsEveryLine();
    void draftAndScope();
    void unreadableCountsAreRefusedAndNamed();
    void theCountedFieldTakesDigitsAndOneDot();
    void differenceColumn_data();
    void differenceColumn();
    void handAddedProducts();
    void anotherWarehouseStartsANewSheet();
    void aRefusalKeepsEverything();
    void aLostAnswerWarnsOfADuplicate();

private:
    void loadController(const QJsonArray &warehouses);
    StockCheckCreateDialog *open();
    StockCheckSheetModel *sheet(StockCheckCreateDialog *d) const { return d->sheet()->sheet(); }
    QLineEdit *editCell(StockCheckCreateDialog *d, int row, int column);
    void type(StockCheckCreateDialog *d, int row, int column, const QString &text, bool paste = false);
    // Gives the text only while the banner is showing. A hidden or absent banner reads as an empty
    // string, so tests can wait for a non-empty result to know that an error has come on screen.
    QString banner(StockCheckCreateDialog *d) const
    {
        auto *b = erpChild<ErpBanner>(d, "stockCheckCreateError");
        return b && b->isShowing() ? b->text() : QString();
    }
    // Sends a real mouse event, which a disabled button ignores. Tests rely on that to press start
    // or draft while they are locked and then check that no further POST was logged.
    void press(StockCheckCreateDialog *d, const char *name)
    {
        QTest::mouseClick(erpChild<QPushButton>(d, name), Qt::LeftButton);
    }
    // Reads only the latest POST, so the number sent has to be checked separately with count. With
    // none logged it gives an empty object, which makes the comparison fail instead of calling
    // last() on an empty list.
    QJsonObject sentBody() const
    {
        const auto sent = m_server->requestsTo("/stock-counts", "POST");
        return sent.isEmpty() ? QJsonObject{} : sent.last().json();
    }

    // Declared in order of dependence: the server makes the client, the controller is built on the
    // client, and dialogs under the window get the controller. Members are destroyed in reverse
    // order, which matches the order cleanup follows.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<StockCheckController> m_c;
    std::unique_ptr<QWidget> m_window;
    FakePagedResource m_stock;
};

namespace {
// One stock row as the server sends it. The row's own id differs from the product id, for example
// 101 for product 1 in warehouse 1 and 1102 for product 11 in warehouse 2, so a body that sent row
// ids would not match the expected items.
QJsonObject entry(int id, const char *name, double quantity, const char *barcode = "", int warehouse = 1)
{
    return QJsonObject{
        {"id", id * 100 + warehouse},
        {"product_id", id},
        {"warehouse_id", warehouse},
        {"quantity", quantity},
        {"product", QJsonObject{{"id", id}, {"name", name}, {"spec", "500g"}, {"unit", "袋"}, {"barcode", barcode}}}};
}

// One expected line of the posted body. Without a remark the key is absent, not empty, because the
// whole objects are compared and an extra key would make them differ.
QJsonObject item(int id, double actual, const char *remark = nullptr)
{
    QJsonObject o{{"product_id", id}, {"actual_quantity", actual}};
    if (remark)
        o.insert("remark", remark);
    return o;
}
} // namespace

// Leaves a shown window with a toast host, seven stock rows over two warehouses, a POST that
// succeeds, and a controller that already knows both warehouses. Tests replace single handlers
// after this, and the later registration is the one that answers.
void TestStockCheckCreateDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(3000, 20);
    m_c = std::make_unique<StockCheckController>(*m_api);
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 850);
    new ErpToastHost(m_window.get());
    m_window->show();
    m_stock = FakePagedResource{};
    // Products 1, 2, 3, 7 and 9 belong to warehouse 1, and 11 and 12 to warehouse 2. Tests address
    // lines by position, so the order here matters: row 3 is the one with 86.5 and row 4 the one
    // with 3.
    m_stock.rows = {entry(1, "若羌灰枣", 46, "6971234500011"),
                    entry(2, "吐鲁番葡萄干", 30, "6971234500028"),
                    entry(3, "阿克苏核桃", 18, "6971234500035"),
                    entry(7, "库尔勒香梨", 86.5),
                    entry(9, "哈密瓜", 3),
                    entry(11, "精河枸杞", 14, "", 2),
                    entry(12, "红花籽油", 11, "", 2)};
    // The query holds strings, so the row's number is turned into text before comparing. A request
    // for warehouse 1 matches five rows, one for warehouse 2 matches two.
    m_stock.filter = [](const QJsonObject &row, const FakeRequest &r) {
        return QString::number(row.value("warehouse_id").toInt()) == r.query.value("warehouse_id");
    };
    // Used only when a test sets failNext; until then the stock requests succeed. The message is
    // what the dialog's banner is expected to repeat.
    m_stock.failure = FakeResponse::json(QJsonObject{{"message", "库存服务超时"}}, 422);
    m_stock.install(*m_server, "/stock");
    m_server->onJson("POST", "/stock-counts", QJsonObject{{"data", QJsonObject{{"id", 46}}}}, 201);
    loadController(
        QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}}, QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}});
}

// The order matters: the window owns the dialogs, and these hold the controller and the client, so
// it goes first. Then the controller goes before the client it was built on, and the server last.
void TestStockCheckCreateDialog::cleanup()
{
    m_window.reset();
    // Lets the event loop run once the dialogs are gone, so work they left queued is handled while
    // the controller and client still exist.
    QTest::qWait(20);
    m_c.reset();
    m_api.reset();
    m_server.reset();
}

// Replaces the controller, so it must run before a dialog is opened, because open hands the raw
// pointer over. An empty array gives a controller that knows no warehouse.
void TestStockCheckCreateDialog::loadController(const QJsonArray &warehouses)
{
    m_c = std::make_unique<StockCheckController>(*m_api);
    m_server->onJson("GET", "/master/warehouses", QJsonObject{{"data", warehouses}});
    m_server->onJson("GET", "/stock-counts", FakePagedResource::envelope({}, 1, 1, 0));
    ERP_AWAIT(m_c->load());
    // Drops the requests made by the load itself, among them a GET to /stock-counts, so that the
    // counts and positions checked later start with the dialog's own requests.
    m_server->clearLog();
}

// The dialog deletes itself on close, so the pointer must not be used after close() or after a
// successful send. Tests that look at it past that point hold a QPointer.
StockCheckCreateDialog *TestStockCheckCreateDialog::open()
{
    auto *d = new StockCheckCreateDialog(*m_api, m_c.get(), m_window.get());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    return d;
}

// Opens the editor of one cell and returns its line edit, or null if none appeared. The row is
// that of the view's model, which the search narrows, so it equals the position in lines() only
// while no search is set.
QLineEdit *TestStockCheckCreateDialog::editCell(StockCheckCreateDialog *d, int row, int column)
{
    StockCheckSheetView *view = d->sheet();
    view->setCurrentIndex(view->model()->index(row, column));
    view->edit(view->model()->index(row, column));
    const QString name = column == StockCheckSheetModel::counted ? QStringLiteral("stockCheckCountedEdit")
                                                                 : QStringLiteral("stockCheckRemarkEdit");
    // An item view can keep an editor it has closed, hidden, until its deferred deletion runs. The
    // visibility check picks the one just opened rather than a leftover with the same name.
    for (QLineEdit *e : view->findChildren<QLineEdit *>(name))
        if (e->isVisible())
            return e;
    return nullptr;
}

// Selecting all first makes the new text replace the old. Typing sends one character at a time,
// while paste puts the whole text in at once, so the two show separately how the field treats
// unwanted characters. The Chinese remarks go in by paste.
void TestStockCheckCreateDialog::type(StockCheckCreateDialog *d, int row, int column, const QString &text, bool paste)
{
    QLineEdit *e = editCell(d, row, column);
    QVERIFY(e);
    e->selectAll();
    if (paste)
        e->insert(text);
    else
        QTest::keyClicks(e, text);
}

void TestStockCheckCreateDialog::withoutWarehouses()
{
    loadController(QJsonArray{});
    StockCheckCreateDialog *d = open();
    QCOMPARE(erpChild<QComboBox>(d, "stockCheckCreateWarehouse")->count(), 0);
    QVERIFY(!d->warehouseId());
    // Gives a stock request time to show up if the dialog made one; without a warehouse there must
    // be none.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock"), 0);
    press(d, "stockCheckCreateStart");
    QCOMPARE(banner(d), QStringLiteral("请选择仓库"));
    press(d, "stockCheckCreateDraft");
    QCOMPARE(banner(d), QStringLiteral("请选择仓库"));
    QCOMPARE(m_server->count("/stock-counts", "POST"), 0);
    d->close();
}

void TestStockCheckCreateDialog::anEmptySheet()
{
    m_stock.rows = {QJsonObject{{"id", 5}, {"quantity", 3}, {"product", QJsonObject{{"name", "无编号"}}}}};
    StockCheckCreateDialog *d = open();
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    // An entry without a product id never becomes a line.
    QVERIFY(d->lines().isEmpty());
    QVERIFY(erpShownIn(erpChild<QLabel>(d, "stockCheckCreateNoLines"), d));
    QCOMPARE(erpChild<QLabel>(d, "stockCheckCreateNoLines")->text(),
             QStringLiteral("该仓库暂无在库商品，可点「添加商品」手工加入"));
    // With no lines the press ends at a banner, and the check on the log after it shows that no
    // count was created on the server.
    press(d, "stockCheckCreateStart");
    QCOMPARE(banner(d), QStringLiteral("盘点清单为空，请刷新库存或手工添加商品"));
    QCOMPARE(m_server->count("/stock-counts", "POST"), 0);
    d->close();
}

void TestStockCheckCreateDialog::theFullSheetReadsEveryPage()
{
    // A server that answers at most two rows a page, whatever is asked for.
    m_server->on("GET", "/stock", [this](const FakeRequest &r) {
        // The cap is set on a copy, so the request in the log keeps the page size the dialog asked
        // for. Five matching rows at two a page give pages of 2, 2 and 1, so a reader that trusted
        // its own page size would stop too early.
        FakeRequest capped = r;
        capped.query.insert("per_page", "2");
        QList<QJsonObject> rows;
        for (const QJsonObject &row : std::as_const(m_stock.rows))
            if (m_stock.filter(row, r))
                rows << row;
        return FakeResponse::json(FakePagedResource::page(capped, rows)).delayed(150);
    });
    StockCheckCreateDialog *d = open();
    // Nothing has been chosen by the test: the first warehouse is preselected and its stock is
    // loaded on opening.
    QCOMPARE(d->warehouseId(), std::optional<qint64>(1));
    // While the sheet loads it cannot be sent.
    QTRY_VERIFY(d->isLoading());
    QVERIFY(!erpChild<QPushButton>(d, "stockCheckCreateStart")->isEnabled());
    QVERIFY(!erpChild<QPushButton>(d, "stockCheckCreateDraft")->isEnabled());
    QVERIFY(!erpChild<QPushButton>(d, "stockCheckCreateReload")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    QVERIFY(erpChild<QPushButton>(d, "stockCheckCreateStart")->isEnabled());

    // Three requests, with the page going from 1 to 3 and the other parameters unchanged. The list
    // is compared as a whole map, so an additional query parameter would fail here.
    const auto asked = m_server->requestsTo("/stock");
    QCOMPARE(asked.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(asked.at(i).query, (QMap<QString, QString>{
                                        {"page", QString::number(i + 1)}, {"per_page", "500"}, {"warehouse_id", "1"}}));
    // The lines keep the order of the pages, and the two products of warehouse 2 are not among
    // them.
    QStringList names;
    for (const StockCheckLine &l : d->lines())
        names << l.name;
    QCOMPARE(names, (QStringList{"若羌灰枣", "吐鲁番葡萄干", "阿克苏核桃", "库尔勒香梨", "哈密瓜"}));
    QCOMPARE(d->counterText(), QStringLiteral("共 5 个商品　已填 0"));

    // Nothing has been filled in, yet the count can be started and all five lines are sent.
    press(d, "stockCheckCreateStart");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock-counts", "POST"), 1, 3000);
    QCOMPARE(sentBody().value("items").toArray().size(), 5);
}

void TestStockCheckCreateDialog::aPageThatRepeatsEndsTheSheet()
{
    // Paging that never ends, the same rows every time: read once, then stopped.
    m_server->onJson("GET", "/stock",
                     FakePagedResource::envelope(QJsonArray{entry(1, "若羌灰枣", 46), entry(2, "吐鲁番葡萄干", 30)}, 1,
                                                 1000000, 2000000));
    StockCheckCreateDialog *d = open();
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    // The second request brings the same two products again. That ends the reading, and the
    // repeated rows add no lines, so two requests leave two lines.
    QCOMPARE(m_server->count("/stock"), 2);
    QCOMPARE(d->lines().size(), 2);
    d->close();
}

void TestStockCheckCreateDialog::theBodySendsEveryLine()
{
    StockCheckCreateDialog *d = open();
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    QCOMPARE(d->lines().size(), 5);
    type(d, 0, StockCheckSheetModel::counted, " 45");
    type(d, 0, StockCheckSheetModel::remark, QStringLiteral(" 破袋一包 "), true);
    type(d, 1, StockCheckSheetModel::remark, QStringLiteral("   "), true);
    type(d, 3, StockCheckSheetModel::counted, "86.25");
    QCOMPARE(d->counterText(), QStringLiteral("共 5 个商品　已填 2"));

    // The search hides lines; the counter and the body still cover all of them.
    auto *search = erpChild<QLineEdit>(d, "stockCheckCreateSearch");
    search->setText(QStringLiteral("核桃"));
    QCOMPARE(d->sheet()->model()->rowCount(), 1);
    QCOMPARE(d->counterText(), QStringLiteral("共 5 个商品　已填 2"));
    // The search also covers the barcode, so one product is left although the text is in no name.
    search->setText(QStringLiteral("6971234500028")); // by barcode
    QCOMPARE(d->sheet()->model()->rowCount(), 1);
    search->setText(QStringLiteral("没有"));
    QVERIFY(erpShownIn(erpChild<QLabel>(d, "stockCheckCreateNoLines"), d));

    // The search that matches nothing is still set when start is pressed, so the body below also
    // proves that hidden lines are sent. The dialog deletes itself after success, hence the
    // QPointer.
    QPointer<StockCheckCreateDialog> alive(d);
    press(d, "stockCheckCreateStart");
    QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->isVisible(), 3000);
    QCOMPARE(m_server->count("/stock-counts", "POST"), 1);
    const QJsonObject expected{
        {"warehouse_id", 1},
        {"status", "pending"},
        {"check_mode", "full"},
        {"items", QJsonArray{item(1, 45, "破袋一包"), item(2, 30), item(3, 18), item(7, 86.25), item(9, 3)}}};
    QCOMPARE(sentBody(), expected);
}

void TestStockCheckCreateDialog::draftAndScope()
{
    auto *d = new StockCheckCreateDialog(*m_api, m_c.get(), m_window.get());
    // Shows the dialog and gives a result to await later, which is true when a count was created.
    // It has to be taken before the press, since the dialog closes itself after the answer.
    auto asked = erpAskAccepted(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    auto *mode = erpChild<QComboBox>(d, "stockCheckCreateMode");
    QCOMPARE(mode->itemText(0), QStringLiteral("全盘"));
    // Picking the second entry changes check_mode only; the body checked below still holds all
    // five lines.
    erpChoose(mode, 1);
    QCOMPARE(d->checkMode(), QStringLiteral("category"));
    erpChild<QLineEdit>(d, "stockCheckCreateNotes")->setText(QStringLiteral("  季度盘点 "));
    press(d, "stockCheckCreateDraft");
    QVERIFY(ERP_AWAIT(std::move(asked)));
    const QJsonObject body = sentBody();
    QCOMPARE(body.value("status").toString(), QStringLiteral("draft"));
    QCOMPARE(body.value("check_mode").toString(), QStringLiteral("category"));
    QCOMPARE(body.value("notes").toString(), QStringLiteral("季度盘点"));
    QCOMPARE(body.value("items").toArray().size(), 5);
}

void TestStockCheckCreateDialog::unreadableCountsAreRefusedAndNamed()
{
    StockCheckCreateDialog *d = open();
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    // What the field lets through and still does not read: a lone dot.
    type(d, 1, StockCheckSheetModel::counted, ".");
    type(d, 4, StockCheckSheetModel::counted, ".");
    type(d, 0, StockCheckSheetModel::counted, "44");
    // Three fields have text but only "44" reads as a number, so the counter says 1 and the lines
    // with a dot show no difference.
    QCOMPARE(d->counterText(), QStringLiteral("共 5 个商品　已填 1"));
    QCOMPARE(d->sheet()->model()->index(1, StockCheckSheetModel::difference).data().toString(), QStringLiteral("-"));
    press(d, "stockCheckCreateStart");
    QCOMPARE(banner(d), QStringLiteral("实盘数无法识别：吐鲁番葡萄干、哈密瓜。请改正或清空后再提交"));
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock-counts", "POST"), 0);
    QVERIFY(d->isVisible());

    // Cleared, a line counts as its book quantity again.
    type(d, 1, StockCheckSheetModel::counted, "30");
    // The editor is emptied directly and left open while start is pressed. The sheet must already
    // have the cleared text by then, or the old dot would refuse the send again.
    QLineEdit *e = editCell(d, 4, StockCheckSheetModel::counted);
    e->clear();
    QPointer<StockCheckCreateDialog> alive(d);
    press(d, "stockCheckCreateStart");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock-counts", "POST"), 1, 3000);
    const QJsonArray items = sentBody().value("items").toArray();
    QCOMPARE(items.at(0).toObject(), item(1, 44));
    QCOMPARE(items.at(1).toObject(), item(2, 30));
    QCOMPARE(items.at(4).toObject(), item(9, 3));
}

void TestStockCheckCreateDialog::theCountedFieldTakesDigitsAndOneDot()
{
    StockCheckCreateDialog *d = open();
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    // The comma is dropped and the digits stay, so "1,5" becomes 15 and not 1.5. The line is read
    // while its editor is still open, so each change reaches the sheet without waiting for the
    // edit to end.
    type(d, 0, StockCheckSheetModel::counted, "1,5");
    QCOMPARE(d->lines().at(0).counted, QStringLiteral("15"));
    // Pasted text is filtered character by character: the unit goes and 12 stays, where refusing
    // the whole paste would leave the field empty.
    type(d, 1, StockCheckSheetModel::counted, QStringLiteral("12个"), true);
    QCOMPARE(d->lines().at(1).counted, QStringLiteral("12"));
    // Only the first dot is kept: after "1." and 2 the second dot is dropped, which gives 1.25.
    // The pasted minus below goes the same way, so a count cannot be negative.
    type(d, 2, StockCheckSheetModel::counted, "1.2.5");
    QCOMPARE(d->lines().at(2).counted, QStringLiteral("1.25"));
    type(d, 3, StockCheckSheetModel::counted, QStringLiteral("-3"), true);
    QCOMPARE(d->lines().at(3).counted, QStringLiteral("3"));
    // The hint of an empty count is its book quantity; the reason's is "原因".
    QCOMPARE(editCell(d, 4, StockCheckSheetModel::counted)->placeholderText(), QStringLiteral("3"));
    QCOMPARE(editCell(d, 4, StockCheckSheetModel::remark)->placeholderText(), QStringLiteral("原因"));
    d->close();
}

// Each row is a book quantity, the typed count, and how the difference, count minus book, must
// look. The colour is given by a name that the test turns into a theme colour at run time.
void TestStockCheckCreateDialog::differenceColumn_data()
{
    QTest::addColumn<double>("book");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour"); // good, bad, secondary, muted
    QTest::addColumn<bool>("bold");
    QTest::newRow("shortage") << 12.0 << "10"
                              << "-2"
                              << "bad" << true;
    // 12.5 less 12 is 0.5, shown with two decimals, while the whole difference of -2 above has
    // none. A surplus carries a plus sign.
    QTest::newRow("surplus") << 12.0 << "12.5"
                             << "+0.50"
                             << "good" << true;
    // An equal count shows "0" and not "-": it was counted, so it also adds to the filled count.
    QTest::newRow("equal") << 12.0 << "12"
                           << "0"
                           << "secondary" << false;
    QTest::newRow("blank") << 12.0 << ""
                           << "-"
                           << "muted" << false;
    QTest::newRow("unreadable") << 12.0 << "."
                                << "-"
                                << "muted" << false;
    // 10.001 less 10 rounds to 0.00 in the text, but sign, colour and weight follow the unrounded
    // difference, so it still counts as a surplus.
    QTest::newRow("below a hundredth") << 10.0 << "10.001"
                                       << "+0.00"
                                       << "good" << true;
}

// Works on a model with a single line and needs neither dialog nor server, so a failure here
// points at the cell formatting itself.
void TestStockCheckCreateDialog::differenceColumn()
{
    QFETCH(double, book);
    QFETCH(QString, counted);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(bool, bold);
    StockCheckSheetModel model;
    StockCheckLine line;
    line.productId = 1;
    line.name = QStringLiteral("若羌灰枣");
    line.bookQuantity = book;
    line.counted = counted;
    model.setLines({line});
    const ErpCell cell = model.cellAt(0, StockCheckSheetModel::difference);
    QCOMPARE(cell.text, text);
    const ErpThemeData &theme = ErpTheme::current();
    const QMap<QString, QColor> colours{{"good", ErpTheme::good()},
                                        {"bad", ErpTheme::bad()},
                                        {"secondary", theme.onSurfaceVariant},
                                        {"muted", theme.semantic.textMuted}};
    QCOMPARE(cell.color, colours.value(colour));
    QCOMPARE(cell.weight == 700, bold);
    // The text "-" stands for a blank or unreadable count, and just those cases must not be
    // counted as filled.
    QCOMPARE(model.filledCount(), text == QLatin1String("-") ? 0 : 1);
}

void TestStockCheckCreateDialog::handAddedProducts()
{
    // Three cases in one list: product 1 is already on the sheet, 22 has its stock as the string
    // "18", and 31 has neither unit nor stock. The handler ignores the search text, so a search
    // also returns all three and row 1 stays product 22.
    QJsonArray products{
        QJsonObject{{"id", 1}, {"name", "若羌灰枣"}, {"spec", "500g"}, {"barcode", "6971234500011"}, {"stock_qty", 58}},
        QJsonObject{{"id", 22}, {"name", "玫瑰花馕"}, {"spec", "约 200g"}, {"unit", "个"}, {"stock_qty", "18"}},
        QJsonObject{{"id", 31}, {"name", "散装红糖"}}};
    m_server->onJson("GET", "/products", FakePagedResource::envelope(products, 1, 1, 3));
    StockCheckCreateDialog *d = open();
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    // A search that hides the new line: it is added all the same, at the top.
    erpChild<QLineEdit>(d, "stockCheckCreateSearch")->setText(QStringLiteral("核桃"));

    // Opens the picker, waits for its first load and, for a row of 0 or more, clicks that result.
    // With -1 the picker is left open for the caller. It returns null if a wait runs out. A
    // clicked result closes the picker, so after that the return value serves only as a sign of
    // success.
    auto pick = [this, d](int row) -> ProductPickDialog * {
        press(d, "stockCheckCreateAdd");
        if (!QTest::qWaitFor([] { return erpShownDialog<ProductPickDialog>() != nullptr; }, 2000))
            return nullptr;
        ProductPickDialog *p = erpShownDialog<ProductPickDialog>();
        if (!QTest::qWaitFor([p] { return !p->isLoading(); }, 3000))
            return nullptr;
        if (row >= 0) {
            // The click goes to the viewport, since that is the widget of a table that receives
            // mouse events and visualRect gives its coordinates.
            auto *list = erpChild<QTableView>(p, "productPickResults");
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 0)).center());
        }
        return p;
    };
    ProductPickDialog *p = pick(-1);
    QVERIFY(p);
    QCOMPARE(p->windowType(), Qt::Popup); // over the create dialog, which a click outside closes
    QCOMPARE(m_server->requestsTo("/products").last().query, (QMap<QString, QString>{{"per_page", "50"}}));
    QCOMPARE(p->results().size(), 3);
    // Enter searches the trimmed text.
    auto *field = erpChild<QLineEdit>(p, "productPickSearch");
    field->setText(QStringLiteral(" 馕 "));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(m_server->requestsTo("/products").last().query,
                 (QMap<QString, QString>{{"per_page", "50"}, {"search", "馕"}}));
    QTRY_VERIFY(!p->isLoading());
    auto *list = erpChild<QTableView>(p, "productPickResults");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QTRY_VERIFY(!erpShownDialog<ProductPickDialog>());
    // The picker hands its product over as it closes, so the new line is waited for. It goes to
    // index 0, and the string "18" has been read as the number 18.
    QTRY_COMPARE(d->lines().size(), 6);
    QCOMPARE(d->lines().at(0).productId, 22);
    QCOMPARE(d->lines().at(0).bookQuantity, 18.0);
    QCOMPARE(d->lines().at(0).unit, QStringLiteral("个"));
    QCOMPARE(d->sheet()->model()->rowCount(), 1); // still only the walnuts shown
    QCOMPARE(d->counterText(), QStringLiteral("共 6 个商品　已填 0"));

    // A product already on the sheet: said, and nothing added.
    QVERIFY(pick(0));
    QTRY_COMPARE_WITH_TIMEOUT(ErpToastHost::of(m_window.get())->currentText(), QStringLiteral("该商品已在盘点清单中"),
                              2000);
    // No kind set means a neutral notice: picking a product twice is neither an error nor a
    // success.
    QVERIFY(!ErpToastHost::of(m_window.get())->currentKind());
    QCOMPARE(d->lines().size(), 6);

    // Without a stock figure the book quantity is 0; "取消" adds nothing.
    QVERIFY(pick(2));
    QTRY_COMPARE(d->lines().size(), 7);
    QCOMPARE(d->lines().at(0).bookQuantity, 0.0);
    p = pick(-1);
    QVERIFY(p);
    QTest::mouseClick(erpChild<QPushButton>(p, "productPickCancel"), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<ProductPickDialog>());
    QCOMPARE(d->lines().size(), 7);

    // A failed search is said over the list with "重试", never shown as "no such product".
    m_server->onJson("GET", "/products", QJsonObject{{"message", "搜索服务不可用"}}, 422);
    p = pick(-1);
    QVERIFY(p);
    // The text comes from the server's 422 answer. The card takes the place of the table, so an
    // empty list cannot be mistaken for a search without results.
    QCOMPARE(p->error(), std::optional<QString>(QStringLiteral("搜索服务不可用")));
    auto *failed = erpChild<ErpErrorCard>(p, "productPickFailed");
    QVERIFY(failed->isVisible());
    QVERIFY(!erpChild<QTableView>(p, "productPickResults")->isVisible());
    QVERIFY(failed->message().contains(QStringLiteral("搜索服务不可用")));
    // A misshapen answer is a failure too; "重试" then finds the products.
    m_server->onJson("GET", "/products", QJsonObject{{"data", "x"}});
    failed->retryButton()->click();
    QTRY_VERIFY(!p->isLoading());
    // Here "data" is a string and not a list. The request itself succeeded, but an error must be
    // set all the same. The card and its retry button stay usable for the next attempt.
    QVERIFY(p->error().has_value());
    m_server->onJson("GET", "/products", FakePagedResource::envelope(products, 1, 1, 3));
    failed->retryButton()->click();
    QTRY_COMPARE(p->results().size(), 3);
    QVERIFY(!p->error());
    QVERIFY(erpChild<QTableView>(p, "productPickResults")->isVisible());
    p->reject();
    d->close();
}

void TestStockCheckCreateDialog::anotherWarehouseStartsANewSheet()
{
    StockCheckCreateDialog *d = open();
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    type(d, 0, StockCheckSheetModel::counted, "40");

    // Reloading the same warehouse fails: the sheet stays, typed counts too.
    m_stock.failNext = 1;
    // The failure applies to this one request. The banner was empty before, so waiting for it to
    // fill makes sure that the failed answer has been handled.
    press(d, "stockCheckCreateReload");
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading() && !banner(d).isEmpty(), 3000);
    QCOMPARE(banner(d), QStringLiteral("库存服务超时"));
    QCOMPARE(d->lines().size(), 5);
    QCOMPARE(d->lines().at(0).counted, QStringLiteral("40"));

    // Another warehouse: its own sheet, nothing typed carried over.
    auto *warehouse = erpChild<QComboBox>(d, "stockCheckCreateWarehouse");
    erpChoose(warehouse, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    // A load that succeeds also clears the banner left by the failed reload.
    QVERIFY(banner(d).isEmpty());
    QCOMPARE(d->lines().size(), 2);
    QCOMPARE(d->lines().at(0).name, QStringLiteral("精河枸杞"));
    QVERIFY(d->lines().at(0).counted.isEmpty());
    QCOMPARE(m_server->requestsTo("/stock").last().query.value("warehouse_id"), QStringLiteral("2"));

    // Back to the first, whose stock fails to load: the second's lines are not offered as its count.
    m_stock.failNext = 1;
    erpChoose(warehouse, 0);
    // A failed load keeps the lines only for the same warehouse. After a switch it leaves none,
    // because the lines held belonged to warehouse 2 and would otherwise be sent as a count of
    // warehouse 1.
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading() && !banner(d).isEmpty(), 3000);
    QVERIFY(d->lines().isEmpty());
    press(d, "stockCheckCreateStart");
    QCOMPARE(banner(d), QStringLiteral("盘点清单为空，请刷新库存或手工添加商品"));
    QCOMPARE(m_server->count("/stock-counts", "POST"), 0);
    d->close();
}

void TestStockCheckCreateDialog::aRefusalKeepsEverything()
{
    // The delay of 300 ms keeps the dialog busy long enough for the attempts to close it and to
    // send again below.
    m_server->on("POST", "/stock-counts", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "米东总仓 正在盘点中，请先提交或取消该盘点单"}}, 422)
            .delayed(300);
    });
    auto *d = new StockCheckCreateDialog(*m_api, m_c.get(), m_window.get());
    QVERIFY(d->closesOnClickOutside());
    auto asked = erpAskAccepted(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    type(d, 2, StockCheckSheetModel::counted, "17");
    erpChild<QLineEdit>(d, "stockCheckCreateNotes")->setText(QStringLiteral("复盘"));
    press(d, "stockCheckCreateStart");
    QTRY_VERIFY(d->isBusy());
    // While it is sent nothing closes the dialog and nothing more is sent.
    QVERIFY(!erpChild<QToolButton>(d, "stockCheckCreateClose")->isEnabled());
    QVERIFY(!erpChild<QPushButton>(d, "stockCheckCreateDraft")->isEnabled());
    // The position is relative to the dialog, so it lies outside its top left corner. The same
    // press is ignored while busy and closes the dialog at the end of the test.
    QTest::mousePress(d, Qt::LeftButton, {}, QPoint(-30, -30));
    QTest::keyClick(d, Qt::Key_Escape);
    press(d, "stockCheckCreateStart");
    QVERIFY(d->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy(), 3000);
    // One POST in total: the second press on start during the send had no effect. After the
    // refusal the typed count and the notes are still there for another try.
    QCOMPARE(m_server->count("/stock-counts", "POST"), 1);
    QCOMPARE(banner(d), QStringLiteral("米东总仓 正在盘点中，请先提交或取消该盘点单"));
    QCOMPARE(d->lines().at(2).counted, QStringLiteral("17"));
    QCOMPARE(erpChild<QLineEdit>(d, "stockCheckCreateNotes")->text(), QStringLiteral("复盘"));
    // Dismissed without creating: no count.
    QTest::mousePress(d, Qt::LeftButton, {}, QPoint(-30, -30));
    QVERIFY(!ERP_AWAIT(std::move(asked)));
}

void TestStockCheckCreateDialog::aLostAnswerWarnsOfADuplicate()
{
    // Set before the dialog opens. The shorter timing lets the client give up on the unanswered
    // POST well within the 3000 ms waited below.
    m_api->setTiming({std::chrono::milliseconds(300), std::chrono::milliseconds(20)});
    m_server->on("POST", "/stock-counts", [](const FakeRequest &) {
        FakeResponse r;
        r.neverAnswer = true;
        return r;
    });
    StockCheckCreateDialog *d = open();
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    press(d, "stockCheckCreateStart");
    QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy() && !banner(d).isEmpty(), 3000);
    // Unlike a refusal, a missing answer leaves open whether the server created the count, so the
    // banner sends the user to the list instead of inviting a new try.
    QCOMPARE(banner(d),
             QStringLiteral("网络中断，无法确认盘点单是否已生成。请先关闭本窗口并刷新列表查看，避免重复创建"));
    QCOMPARE(m_server->count("/stock-counts", "POST"), 1);
    QVERIFY(d->isVisible());
    // The count may have been made: the same start is not offered again.
    QVERIFY(!erpChild<QPushButton>(d, "stockCheckCreateStart")->isEnabled());
    QVERIFY(!erpChild<QPushButton>(d, "stockCheckCreateDraft")->isEnabled());
    // Both presses land on disabled buttons, and after a short wait the log must still hold the
    // single POST.
    press(d, "stockCheckCreateStart");
    press(d, "stockCheckCreateDraft");
    QTest::qWait(100);
    QCOMPARE(m_server->count("/stock-counts", "POST"), 1);
    d->close();
}

// The class with Q_OBJECT is declared in this .cpp and not in a header, so its moc file has to be
// included here, after the class, or the test would not link.
QTEST_MAIN(TestStockCheckCreateDialog)
#include "tst_stock_check_create_dialog.moc"
