/*
 * Drives the barcode, combo and tag screens against a fake HTTP server and checks both what they
 * show and what they request. A test signs in through SessionFixture, registers its routes, and
 * only then shows the page, because the page loads as soon as it is shown. Replies arrive through
 * the event loop, so results are awaited with the QTRY macros, while states that exist just during
 * a request are read at once. Handlers read their data when a request arrives, so a test can
 * change that data and refresh the same page. The request log then proves what was sent, and in
 * which order.
 */
#include "app/screens/list/erp_data_table.h"
#include "app/screens/products/barcode_codes_dialog.h"
#include "app/screens/products/barcode_page.h"
#include "app/screens/products/product_combo_detail_dialog.h"
#include "app/screens/products/product_combo_page.h"
#include "app/screens/products/product_tag_page.h"
#include "app/screens/products/widgets/product_tag_tiles.h"
#include "app/state/products/barcode_list_controller.h"
#include "app/state/products/product_combo_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// n products (id i, a barcode unless i % 3 == 0) at "data" then "items", per_page as asked.
struct BarcodeServer {
    // products and with feed the stats reply, rows and failRows the list reply. The two are
    // independent: by default the stats speak of 8 products while the list holds 5.
    int products = 8;
    int with = 3;
    int rows = 5;
    bool failRows = false;
    // Registers both routes with handlers that capture this and read the fields at request time. A
    // test may change a field after the page is shown and the next refresh sees it. The object
    // must stay at its address while requests can still come in.
    void install(FakeServer &server)
    {
        server.on("GET", "/barcodes/stats", [this](const FakeRequest &) {
            return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"products", products},
                                                                       {"products_with_barcode", with},
                                                                       {"products_without_barcode", products - with},
                                                                       {"barcodes", with + 1}}}});
        });
        server.on("GET", "/barcodes", [this](const FakeRequest &r) {
            // Only the list fails; the stats route goes on answering. barcodeFailures looks for
            // this message text, first in the page and later in the toast.
            if (failRows)
                return FakeResponse::json(QJsonObject{{"message", "条码服务维护中"}}, 422);
            // With barcode_status=none the coded rows drop out: rows = 5 leaves id 3 alone, rows =
            // 2 leaves nothing. That second case gives barcodeFiltersAndEmptyStates its filtered
            // empty view. The total is counted after this filter.
            const bool none = r.query.value("barcode_status") == "none";
            QJsonArray items;
            for (int i = 1; i <= rows; ++i) {
                const bool coded = i % 3 != 0;
                if (none && coded)
                    continue;
                QJsonArray codes;
                if (coded)
                    codes.append(QJsonObject{{"barcode", QStringLiteral("69000%1").arg(i)}, {"type", "EAN-13"}});
                // Product 1 gets a second code, with an inner count but an empty type. Its first
                // code has a type but no inner count, so one product covers both gaps in the codes
                // dialog.
                if (i == 1)
                    codes.append(QJsonObject{{"barcode", "2690001"}, {"type", ""}, {"inner_count", 12}});
                items.append(QJsonObject{{"id", i},
                                         {"name", QStringLiteral("商品%1").arg(i)},
                                         {"spec", i == 1 ? "500g" : ""},
                                         {"category_name", "干果特产"},
                                         {"unit", "件"},
                                         {"stock", "5"},
                                         {"barcodes", codes}});
            }
            return FakeResponse::json(
                QJsonObject{{"data", QJsonObject{{"items", items}, {"last_page", 1}, {"total", int(items.size())}}}});
        });
    }
};

// Builds one combo as the server sends it. The two lines have quantities 2 and 1, so a text saying
// 2 products counts lines and not pieces. The second line lacks spec and active_price. save is
// passed in and not worked out from total and price, so callers keep them in step: 100, 85, 15.
QJsonObject combo(int id, const QString &name, bool active, double total, double price, double save, int limit)
{
    return QJsonObject{
        {"id", id},
        {"name", name},
        {"status", active ? 1 : 0},
        {"total_price", total},
        {"combo_price", price},
        {"save_amount", save},
        {"limit_qty", limit},
        {"items", QJsonArray{QJsonObject{{"product_name", "玫瑰花馕"},
                                         {"spec", "约 200g"},
                                         {"unit", "个"},
                                         {"quantity", 2},
                                         {"active_price", "4.50"}},
                             QJsonObject{{"product_name", "天润浓缩酸奶"}, {"unit", "杯"}, {"quantity", 1}}}}};
}

QString cellText(ErpDataTableView *table, int row, int column)
{
    return table->cellAt(row, column).text;
}

// Acts as a user's pick. QComboBox emits activated for user choices but not for setCurrentIndex,
// so the signal is sent by hand. The index is set first, so a slot that reads currentIndex() gets
// the new one.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared.
// They share no members: each test below has its own fixture and server, so none depends on what
// an earlier one left behind.
class TestCatalogPages : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test. The colour checks below take their expected
    // values from ErpTheme as well.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void barcodeFiguresAndRows();
    void barcodeFiltersAndEmptyStates();
    void barcodeCodesDialog();
    void barcodeFailures();
    void comboRowsAndFigures();
    void comboSwitch();
    void comboSwitchFromTheDetail();
    void comboHeightRule();
    void tagsStates();
    void tagTiles();
};

// Checks figures, cells and footer for the default data, then the zero case through a refresh of
// the same page. Rows are counted from 0 and ids from 1, so table row 2 is product 3, the one
// without a code.
void TestCatalogPages::barcodeFiguresAndRows()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    BarcodeServer b;
    b.install(f.server);
    auto *page = f.show<BarcodePage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    // The first logged request is already the page's own, so signing in leaves nothing in the log.
    // The order is checked too: stats first, then the list.
    QCOMPARE(f.server.requests().value(0).path, QStringLiteral("/barcodes/stats"));
    QCOMPARE(f.server.requests().value(1).query.value("per_page"), QStringLiteral("30"));
    auto *coverage = erpChild<ErpStatCard>(page, "barcodeCoverageCard");
    // 3 of 8 is 37.5%, which is rounded up to 38. The missing card below shows 8 - 3 = 5, from the
    // stats and not from the single uncoded row on the page.
    QCOMPARE(coverage->value(), QStringLiteral("38%"));
    QCOMPARE(coverage->suffix(), QStringLiteral("3 / 8 个商品有条码"));
    QCOMPARE(erpChild<ErpStatCard>(page, "barcodeMissingCard")->value(), QStringLiteral("5"));

    ErpDataTableView *table = page->table();
    // Spec and category are joined by a dot. Product 2 has an empty spec, and its second line must
    // then have no leading separator.
    QCOMPARE(table->cellAt(0, 0).second, QStringLiteral("500g · 干果特产"));
    QCOMPARE(table->cellAt(1, 0).second, QStringLiteral("干果特产"));
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("—")); // no product code
    // Product 1 has two codes: this column shows the first of them, the next one how many there
    // are.
    QCOMPARE(cellText(table, 0, 2), QStringLiteral("690001"));
    QCOMPARE(cellText(table, 0, 3), QStringLiteral("2"));
    QCOMPARE(cellText(table, 2, 2), QStringLiteral("缺条码"));
    QCOMPARE(table->cellAt(2, 2).color, ErpTheme::bad());
    QCOMPARE(cellText(table, 2, 3), QStringLiteral("无"));
    // The server sends stock as the text "5"; it is shown as a number with two decimals and the
    // unit directly behind it.
    QCOMPARE(cellText(table, 0, 4), QStringLiteral("5.00件"));
    QCOMPARE(erpChild<QLabel>(page, "barcodeFooterText")->text(), QStringLiteral("共 5 个商品 · 本页缺条码 1 个"));

    // No products: 0% of 0.
    b.products = 0;
    b.with = 0;
    // The view is showing rows before and after this click, so waiting for the view would pass at
    // once. The changed suffix is what proves that the new stats have arrived.
    QTest::mouseClick(erpChild<QPushButton>(page, "barcodeRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(coverage->suffix(), QStringLiteral("0 / 0 个商品有条码"), 3000);
    QCOMPARE(coverage->value(), QStringLiteral("0%"));
}

// Follows the clear button and the two different empty views. With two rows, ids 1 and 2, both
// products have codes, so the filter for missing codes finds nothing.
void TestCatalogPages::barcodeFiltersAndEmptyStates()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    BarcodeServer b;
    b.rows = 2;
    b.install(f.server);
    auto *page = f.show<BarcodePage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    auto *clear = erpChild<QPushButton>(page, "barcodeClearFilters");
    QVERIFY(!clear->isVisible());

    auto *coverage = erpChild<QComboBox>(page, "barcodeCoverage");
    QCOMPARE(coverage->itemText(2), QStringLiteral("缺条码"));
    // Picking the entry that is already chosen must not load again. The short wait gives an
    // unwanted request time to reach the server before the count is compared.
    const int before = f.server.count("/barcodes");
    choose(coverage, 0); // already all products
    QTest::qWait(50);
    QCOMPARE(f.server.count("/barcodes"), before);
    choose(coverage, 2);
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::empty, 3000);
    QCOMPARE(f.server.requestsTo("/barcodes").last().query.value("barcode_status"), QStringLiteral("none"));
    QVERIFY(clear->isVisible());
    auto *empty = erpChild<ErpEmptyState>(page, "barcodeEmpty");
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的商品"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("清空筛选"));

    auto *search = erpChild<QLineEdit>(page, "barcodeSearch");
    search->insert("枣"); // typed through an input method
    // The click comes straight after the text is inserted. Clearing has to reset both the search
    // field and the combo box, and the text must not turn up in the last request.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QCOMPARE(coverage->currentIndex(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    // The whole query map is compared, so a leftover search or barcode_status key would fail here,
    // even with an empty value.
    QCOMPARE(f.server.requestsTo("/barcodes").last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "30"}}));
    QVERIFY(!clear->isVisible());

    // Nothing in the catalogue, nothing filtered: no action.
    b.rows = 0;
    QTest::mouseClick(erpChild<QPushButton>(page, "barcodeRefresh"), Qt::LeftButton);
    // Waits for the title because this same widget held the filtered text before. Without a filter
    // there is nothing to clear, so the button is gone as well.
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("还没有商品"), 3000);
    QCOMPARE(empty->message(), QStringLiteral("先在 Web 端录入商品，再回来核对条码"));
    QVERIFY(!empty->showsAction());
}

// Opens the dialog for a product with two codes and for one with none. The first dialog must be
// gone before the second click, since erpShownDialog looks a dialog up by its type and could
// return the old one.
void TestCatalogPages::barcodeCodesDialog()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    BarcodeServer b;
    b.install(f.server);
    auto *page = f.show<BarcodePage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    ErpDataTableView *table = page->table();
    // The click goes to the viewport at the centre of row 0, column 5, action 0. actionRect
    // supplies the spot, so the test holds no pixel positions.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(0, 5, 0).center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<BarcodeCodesDialog>(), 2000);
    auto *dialog = erpShownDialog<BarcodeCodesDialog>();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("商品1"));
    QList<QString> codes, kinds, inner;
    for (QLabel *l : dialog->findChildren<QLabel *>("barcodeCode"))
        codes << l->text();
    // An empty type still gets a badge, shown as a dash, so this list is as long as the list of
    // codes. The inner counts are fewer: a code without one gets no label.
    for (ErpStatusBadge *k : dialog->findChildren<ErpStatusBadge *>("barcodeCodeType"))
        kinds << k->label();
    for (QLabel *l : dialog->findChildren<QLabel *>("barcodeCodeInner"))
        inner << l->text();
    QCOMPARE(codes, (QList<QString>{"690001", "2690001"}));
    QCOMPARE(kinds, (QList<QString>{"EAN-13", "—"}));
    QCOMPARE(inner, (QList<QString>{"×12"})); // no inner count: no "×"
    QTest::mouseClick(erpChild<QPushButton>(dialog, "barcodeCodesClose"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<BarcodeCodesDialog>(), 2000);

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(2, 5, 0).center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<BarcodeCodesDialog>(), 2000);
    dialog = erpShownDialog<BarcodeCodesDialog>();
    QCOMPARE(erpChild<QLabel>(dialog, "barcodeCodesNone")->text(),
             QStringLiteral("该商品还没有条码，请到 Web 端「条码管理」生成。"));
    QVERIFY(dialog->findChildren<QLabel *>("barcodeCode").isEmpty());
    dialog->reject();
}

// The same failure is reported in two ways. On a first load there is nothing to keep, so the page
// turns to its error view with a retry button; once rows are shown they stay and a toast carries
// the message.
void TestCatalogPages::barcodeFailures()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    BarcodeServer b;
    b.failRows = true;
    b.install(f.server);
    auto *page = f.show<BarcodePage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(page, "barcodeErrorText")->text(), QStringLiteral("条码服务维护中"));
    b.failRows = false;
    QTest::mouseClick(erpChild<QPushButton>(page, "barcodeRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    // After rows were shown a failure keeps them and is said.
    b.failRows = true;
    QTest::mouseClick(erpChild<QPushButton>(page, "barcodeRefresh"), Qt::LeftButton);
    // The toast marks the end of the failed reload. Checking the rows before it appeared would
    // prove nothing, as they are there from the earlier load.
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("条码服务维护中"), 3000);
    QCOMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(page->table()->rowCount(), 5);
}

// Sets a combo on sale with every figure filled beside one off sale with no total, no saving and
// no limit, so each column shows its normal and its empty form.
void TestCatalogPages::comboRowsAndFigures()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    f.server.onJson("GET", "/product-combos",
                    QJsonObject{{"data", QJsonObject{{"items", QJsonArray{combo(1, "早餐套餐", true, 100, 85, 15, 2),
                                                                          combo(2, "家清三件套", false, 0, 52, 0, 0)}},
                                                     {"last_page", 1},
                                                     {"total", 2}}}});
    auto *page = f.show<ProductComboPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    QCOMPARE(f.server.requests().last().query.value("per_page"), QStringLiteral("50"));
    ErpDataTableView *table = page->table();
    QCOMPARE(table->cellAt(0, 0).second, QStringLiteral("2 件商品 · 限购 2 份"));
    QCOMPARE(table->cellAt(1, 0).second, QStringLiteral("2 件商品 · 不限购"));
    QVERIFY(table->cellAt(0, 1).strikeOut);
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("100.00"));
    QCOMPARE(cellText(table, 0, 3), QStringLiteral("15.00"));
    QCOMPARE(table->cellAt(0, 3).color, ErpTheme::good());
    QCOMPARE(cellText(table, 1, 3), QStringLiteral("—"));
    // 85 of 100 is 0.85, shown as tenths: 8.5. The second combo has a total of 0, so no rate can
    // be given and a dash stands there.
    QCOMPARE(cellText(table, 0, 4), QStringLiteral("8.5 折"));
    QCOMPARE(cellText(table, 1, 4), QStringLiteral("—"));
    QCOMPARE(cellText(table, 0, 5), QStringLiteral("上架中"));
    QCOMPARE(cellText(table, 1, 5), QStringLiteral("已下架"));
    // Action 1 is named after what it will do, so its label is the opposite of the state in column
    // 5.
    QCOMPARE(table->cellAt(0, 6).actions.at(1).label, QStringLiteral("下架"));
    QCOMPARE(table->cellAt(1, 6).actions.at(1).label, QStringLiteral("上架"));
    QCOMPARE(erpChild<ErpStatCard>(page, "comboTotalCard")->value(), QStringLiteral("2"));
    QCOMPARE(erpChild<ErpStatCard>(page, "comboActiveCard")->value(), QStringLiteral("1"));
    QCOMPARE(erpChild<QLabel>(page, "comboFooterText")->text(), QStringLiteral("共 2 个套餐 · 已加载 2"));

    auto *state = erpChild<QComboBox>(page, "comboState");
    choose(state, 2);
    // The fake server ignores the filter and returns the same two combos. What is tested is the
    // query sent: entry 2 asks for status 0.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().last().query.value("status"), QStringLiteral("0"), 3000);
    QVERIFY(erpChild<QPushButton>(page, "comboClearFilters")->isVisible());
}

// Follows the on-sale switch from the table through one success and one refusal. The server side
// keeps its own state in onSale, so the reloaded list shows the result of the POST.
void TestCatalogPages::comboSwitch()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    bool onSale = true;
    int refuse = 0;
    f.server.on("GET", "/product-combos", [&onSale](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{
            {"data", QJsonObject{{"items", QJsonArray{combo(1, "早餐套餐", onSale, 100, 85, 15, 2)}}, {"total", 1}}}});
    });
    f.server.on("POST", "/product-combos/1/toggle", [&](const FakeRequest &r) {
        // Counts down the refusals still to give. A refused request leaves onSale alone and is
        // answered without the delay.
        if (refuse > 0) {
            --refuse;
            return FakeResponse::json(QJsonObject{{"message", "套餐已过期，不能上架"}}, 422);
        }
        onSale = r.json().value("status").toBool();
        return FakeResponse::json(QJsonObject{}).delayed(150);
    });
    auto *page = f.show<ProductComboPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    ErpDataTableView *table = page->table();
    // The same point is used for both clicks, so the second one lands on the action while it is
    // disabled.
    const QPoint flip = table->actionRect(0, 6, 1).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, flip);
    // The reply is held back by 150 ms, which leaves time to see the running state right after the
    // click without waiting for it.
    QVERIFY(page->isSwitching(1));
    QVERIFY(!table->cellAt(0, 6).actions.at(1).enabled);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, flip); // refused while the first runs
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("「早餐套餐」已下架"), 3000);
    QCOMPARE(f.server.count("/product-combos/1/toggle"), 1);
    QCOMPARE(f.server.requestsTo("/product-combos/1/toggle").value(0).json(), (QJsonObject{{"status", false}}));
    QCOMPARE(f.server.requests().last().path, QStringLiteral("/product-combos")); // reloaded before the message
    QVERIFY(!page->isSwitching(1));
    QCOMPARE(cellText(table, 0, 5), QStringLiteral("已下架"));

    refuse = 1;
    // The rectangle is asked for again, because the reload has replaced the row and changed the
    // action's label.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(0, 6, 1).center());
    // Snack bars wait behind the one shown.
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("套餐已过期，不能上架"), 6000);
    QCOMPARE(f.server.requestsTo("/product-combos/1/toggle").last().json(), (QJsonObject{{"status", true}}));
    QCOMPARE(f.server.requests().last().method, QStringLiteral("POST")); // nothing reloaded
}

// Does the same switch from the detail dialog, opened by action 0. The list reply is fixed and
// goes on saying off sale, so the test checks the request, the message and the dialog, not the row
// after the reload.
void TestCatalogPages::comboSwitchFromTheDetail()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    f.server.onJson(
        "GET", "/product-combos",
        QJsonObject{{"data", QJsonObject{{"items", QJsonArray{combo(1, "早餐套餐", false, 100, 85, 15, 2)}}}}});
    f.server.onJson("POST", "/product-combos/1/toggle", QJsonObject{});
    auto *page = f.show<ProductComboPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    ErpDataTableView *table = page->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(0, 6, 0).center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ProductComboDetailDialog>(), 2000);
    auto *dialog = erpShownDialog<ProductComboDetailDialog>();
    QCOMPARE(erpChild<QLabel>(dialog, "comboDetailTotal")->text(), QStringLiteral("原价 100.00"));
    QCOMPARE(erpChild<QLabel>(dialog, "comboDetailPrice")->text(), QStringLiteral("套餐价 85.00"));
    QCOMPARE(erpChild<ErpStatusBadge>(dialog, "comboDetailDiscount")->label(), QStringLiteral("8.5 折"));
    QCOMPARE(dialog->findChildren<QWidget *>("comboDetailLine").size(), 2);
    auto *flip = erpChild<QPushButton>(dialog, "comboDetailSwitch");
    QCOMPARE(flip->text(), QStringLiteral("上架"));
    QTest::mouseClick(flip, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("「早餐套餐」已上架"), 3000);
    // Checked without waiting: by the time the success message shows, the dialog must already be
    // closed.
    QVERIFY(!erpShownDialog<ProductComboDetailDialog>());
    QCOMPARE(f.server.requestsTo("/product-combos/1/toggle").value(0).json(), (QJsonObject{{"status", true}}));
}

// Tests both sides of the limit at a body height of 520. At 519 the page scrolls as one piece and
// the table keeps a fixed height; at 520 the scrolling ends and the table fills the space.
void TestCatalogPages::comboHeightRule()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    f.server.onJson("GET", "/product-combos", QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    auto *page = f.show<ProductComboPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::empty, 3000);
    auto *scroll = erpChild<QScrollArea>(page, "comboScroll");
    // The window's height that gives the body exactly h: the rest of the window is the page's frame.
    const auto bodyAt = [&](int h) {
        // If the window is 800 high and the viewport 700, asking for 519 resizes the window to
        // 619. The width stays at 1280, so just the height changes between the two cases.
        f.window->resize(1280, f.window->height() + h - scroll->viewport()->height());
        QTRY_COMPARE_WITH_TIMEOUT(scroll->viewport()->height(), h, 2000);
    };
    bodyAt(519);
    QVERIFY(page->scrollsAsWhole());
    // The footer and 8 more pixels are taken off the list body's height; what remains must be the
    // fixed table height.
    QCOMPARE(page->listBody()->height() - page->listBody()->footer()->sizeHint().height() - 8,
             ProductComboPage::kShortTableHeight);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    bodyAt(520);
    QVERIFY(!page->scrollsAsWhole());
    QTRY_COMPARE_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum(), 0, 2000);
    QVERIFY(page->listBody()->height() > 300); // the table takes what is left
}

// Walks the page through skeleton, error, tiles, a failed reload and empty. Each reply takes 100
// ms, long enough to check the page while a request is running.
void TestCatalogPages::tagsStates()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    // Number of requests still to fail. The handler counts it down, so after one failure the next
    // refresh succeeds without a reset.
    int fail = 0;
    QJsonArray tags{QJsonObject{{"name", "热销"}, {"color", "#E11D48"}, {"products_count", 4}},
                    QJsonObject{{"name", "当季"}, {"color", "abc"}, {"products_count", "2"}}};
    f.server.on("GET", "/product-tags", [&](const FakeRequest &) {
        if (fail > 0) {
            --fail;
            return FakeResponse::json(QJsonObject{{"message", "标签服务不可用"}}, 422).delayed(100);
        }
        return FakeResponse::json(QJsonObject{{"data", tags}}).delayed(100);
    });
    fail = 1;
    auto *page = f.show<ProductTagPage>();
    // Read right after the page is shown, before the first reply: no tags yet, and a skeleton in
    // place of an empty message.
    QCOMPARE(page->subtitle(), QStringLiteral("0 个标签"));
    QCOMPARE(page->areaState(), QStringLiteral("skeleton"));
    QTRY_COMPARE_WITH_TIMEOUT(page->areaState(), QStringLiteral("error"), 3000);
    QCOMPARE(erpChild<QLabel>(page, "tagErrorText")->text(), QStringLiteral("标签服务不可用"));
    QVERIFY(!f.toasts()->isShowing()); // said in its place

    QTest::mouseClick(erpChild<QPushButton>(page, "tagRefresh"), Qt::LeftButton);
    // The button is locked while its request runs. It has to be free again before the later
    // clicks, which wait for the outcome first.
    QVERIFY(!erpChild<QPushButton>(page, "tagRefresh")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(page->areaState(), QStringLiteral("tiles"), 3000);
    QCOMPARE(page->subtitle(), QStringLiteral("2 个标签"));
    QVERIFY(!erpShownIn(erpChild<QLabel>(page, "tagCapped"), page));

    // A failed reload keeps the tiles and the subtitle, and says it.
    fail = 1;
    QTest::mouseClick(erpChild<QPushButton>(page, "tagRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("标签服务不可用"), 3000);
    QCOMPARE(page->areaState(), QStringLiteral("tiles"));
    QCOMPARE(page->subtitle(), QStringLiteral("2 个标签"));

    tags = QJsonArray{};
    QTest::mouseClick(erpChild<QPushButton>(page, "tagRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->areaState(), QStringLiteral("empty"), 3000);
}

// Loads a full page of 200 tags out of a reported 230 and checks colours, shortened names, tile
// geometry and the notice about the limit.
void TestCatalogPages::tagTiles()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    QJsonArray tags;
    tags.append(QJsonObject{{"name", "热销"}, {"color", " #e11d48 "}, {"products_count", 4}});
    tags.append(QJsonObject{
        {"name", "一个非常非常长的标签名字用来测试省略号显示是否正常"}, {"color", "#abc"}, {"products_count", 12}});
    // With the two tags above this makes 200. These have no colour at all, and the first of them
    // has a count of 0.
    for (int i = 0; i < 198; ++i)
        tags.append(QJsonObject{{"name", QStringLiteral("标签%1").arg(i)}, {"products_count", i}});
    f.server.onJson("GET", "/product-tags",
                    QJsonObject{{"data", tags}, {"meta", QJsonObject{{"total", 230}, {"last_page", 2}}}});
    auto *page = f.show<ProductTagPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->areaState(), QStringLiteral("tiles"), 3000);
    auto *tiles = erpChild<ProductTagTiles>(page, "tagTiles");
    QCOMPARE(tiles->tags().size(), 200);
    // The colour text has spaces around it and lower-case digits and is still read. The
    // three-digit form of the next tag is not accepted and falls back to the info colour.
    QCOMPARE(ProductTagTiles::dotColor(tiles->tags().at(0)), QColor(0xE1, 0x1D, 0x48));
    QCOMPARE(ProductTagTiles::dotColor(tiles->tags().at(1)), ErpTheme::semantic().infoColor);
    QVERIFY(tiles->shownName(1).endsWith(QStringLiteral("…")));
    QCOMPARE(tiles->shownName(0), QStringLiteral("热销"));
    QCOMPARE(tiles->tileRect(0).width(), 200);
    // 208 is the tile width of 200 plus 8.
    QCOMPARE(tiles->tileRect(1).left(), 208);
    // The server holds more than the one request brings: it is said.
    QCOMPARE(erpChild<QLabel>(page, "tagCapped")->text(), QStringLiteral("只显示前 200 个标签"));
    QVERIFY(erpShownIn(erpChild<QLabel>(page, "tagCapped"), page));
}

// Creates a QApplication, which widgets need, and runs the slots. The moc file is included because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCatalogPages)
#include "tst_catalog_pages.moc"
