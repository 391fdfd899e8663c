/*
 * Drives the category, supplier and warehouse pages as a user would, by clicking real widgets, and
 * checks the cells, cards, dialogs and toasts that result. Each test signs in, fills a Records
 * list, installs it on a server path and shows the page, in that order, because the page loads its
 * list from that server. What a page wrote is judged from the server's request log, not from the
 * stored rows, which the default write handlers leave alone. Loading and saving run
 * asynchronously, so a test waits for a view state or a toast before it reads anything that
 * depends on an answer.
 */
#include "app/screens/master/categories_page.h"
#include "app/screens/master/category_form_dialog.h"
#include "app/screens/master/supplier_form_dialog.h"
#include "app/screens/master/suppliers_page.h"
#include "app/screens/master/warehouse_form_dialog.h"
#include "app/screens/master/warehouses_page.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Clicks action `action` (0 edit, 1 enable/disable, 2 delete) of a row's action column.
void clickAction(ErpDataTableView *table, int row, int action)
{
    // The action column is taken to be the last one. A page that adds a column after it would make
    // every click here land in the wrong cell.
    erpClickTableAction(table, row, table->model()->columnCount() - 1, action);
}

// Gives only the main text of a cell. The second line, mark, icon and colours have to be read
// through cellAt().
QString cellText(ErpDataTableView *table, int row, int column)
{
    return table->cellAt(row, column).text;
}

// A record list answered in pages, whose writes the tests read back from the log.
struct Records : FakePagedResource {
    // The handlers answer success without touching rows, so a reload after a write brings back the
    // same records and row indexes stay valid through a test. A test that needs a refusal or a
    // stored record registers its own handler for the same method after this call.
    void install(FakeServer &server, const QString &path)
    {
        FakePagedResource::install(server, path);
        server.on("PUT", path + "/*", [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}); });
        server.on("DELETE", path + "/*", [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}); });
        server.on("POST", path, [](const FakeRequest &) { return FakeResponse::json(QJsonObject{{"id", 99}}); });
    }
};

// Records come out enabled and, unless told otherwise, without products. Tests that need a
// disabled category overwrite "status" in the row afterwards.
QJsonObject category(qint64 id, qint64 parent, qint64 sort, const QString &name, int products = 0)
{
    return QJsonObject{{"id", id},     {"parent_id", parent}, {"sort", sort},
                       {"name", name}, {"status", true},      {"product_count", products}};
}

} // namespace

// Holds one scenario per slot. Every scenario owns its fixture and with it the server, so request
// counts start afresh and no slot depends on what another one did.
class TestMasterPages : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the scenarios, so the pages are built with the light theme in
    // place. The supplier test compares colours against the same ErpTheme values.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void categoriesInTreeOrder();
    void categoryDeleteAndToggle();
    void categoryEditor();
    void supplierFiguresAndCells();
    void supplierWrites();
    void warehouseFirstPageOnlyAndFigures();
    void warehouseDeleteRules();
    void warehouseEditor();
    void formSaveWithoutAClearAnswerIsNotOfferedAgain();
};

// Checks that the table shows the categories as a tree, although the server sends a flat list in
// another order.
void TestMasterPages::categoriesInTreeOrder()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    // B (sort 1) comes before A (sort 2), and C follows its parent A although its own sort is 0.
    // The last record names parent 77, which is not in the list, so it goes to the end instead of
    // disappearing.
    res.rows = {category(1, 0, 2, "A", 4), category(2, 0, 1, "B", 1), category(3, 1, 0, "C"),
                category(4, 77, 0, "孤儿", 2)};
    res.install(f.server, "/master/categories");
    auto *page = f.show<CategoriesPage>();
    // The table has nothing to read until the first page has arrived, so the test waits for the
    // rows view. The 3000 ms is an upper limit, not a fixed pause.
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    QCOMPARE(page->page()->title(), QStringLiteral("商品分类"));
    // The category page offers a status filter; the warehouse page must not have one, which its
    // own test checks.
    QVERIFY(erpChild<QWidget>(page, "categoryStatusFilter"));
    ErpDataTableView *table = page->tableView();
    QStringList order;
    for (int r = 0; r < 4; ++r)
        order << cellText(table, r, 0);
    QCOMPARE(order, (QStringList{"B", "A", "C", "孤儿"}));

    // Top level: a folder, no mark. A sub-category: indented with the arrow, "空" without products; an orphan
    // is drawn as a sub-category.
    QCOMPARE(table->cellAt(1, 0).icon, QStringLiteral("folder"));
    QCOMPARE(table->cellAt(1, 0).indent, 0);
    // Weight sets the levels apart as well as the indent: 500 for a top-level name here, 400 for
    // the sub-category below.
    QCOMPARE(table->cellAt(1, 0).weight, 500);
    QCOMPARE(table->cellAt(2, 0).indent, 16);
    QCOMPARE(table->cellAt(2, 0).mark, QStringLiteral("空"));
    QCOMPARE(table->cellAt(2, 0).weight, 400);
    QCOMPARE(table->cellAt(3, 0).icon, QStringLiteral("subdirectory_arrow_right"));
    // The orphan has 2 products, so it carries no mark even though it is drawn as a sub-category.
    QCOMPARE(table->cellAt(3, 0).mark, QString());
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("—")); // no Uyghur name
    // Row 1 is A, whose own count is 4. Its sub-category C has none, so this figure does not show
    // whether counts are added up over children.
    QCOMPARE(cellText(table, 1, 2), QStringLiteral("4"));
    QCOMPARE(cellText(table, 1, 4), QStringLiteral("启用"));
}

// Covers the two ways a delete can go, refused by the page or sent to the server, and the enable
// switch between them.
void TestMasterPages::categoryDeleteAndToggle()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    res.rows = {category(1, 0, 1, "干果特产", 3), category(2, 0, 2, "茶叶冲饮")};
    // The helper makes enabled records only, so the second one is switched off here to give the
    // toggle something to enable.
    res.rows[1].insert("status", false);
    res.install(f.server, "/master/categories");
    auto *page = f.show<CategoriesPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    ErpDataTableView *table = page->tableView();

    // Products inside: refused on the spot, the count named, nothing sent.
    clickAction(table, 0, 2);
    // Compared without waiting: the refusal is decided from the loaded product_count, so the toast
    // is already there when the click returns.
    QCOMPARE(f.toasts()->currentText(), QStringLiteral("该分类下还有 3 个商品，请先移出后再删除"));
    QCOMPARE(f.toasts()->currentKind(), std::optional(ErpToastKind::warning));
    QCOMPARE(f.server.count("/master/categories/1", "DELETE"), 0);

    // Enabling the disabled one: only "status" in the body; the toast names the state before.
    clickAction(table, 1, 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("已启用"), 3000);
    QCOMPARE(f.server.requestsTo("/master/categories/2", "PUT").value(0).json(), (QJsonObject{{"status", true}}));
    // One GET from opening the page and one from the reload after the toggle. It is checked right
    // after the toast, so the reload must have been requested by then.
    QCOMPARE(f.server.count("/master/categories", "GET"), 2);

    // This category has no products, so the page lets the delete through. Row 1 is still the same
    // record, since the reload returned unchanged rows.
    clickAction(table, 1, 2);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("已删除"), 3000);
    QCOMPARE(f.server.count("/master/categories/2", "DELETE"), 1);
}

// Takes one dialog through an empty name, a name the server refuses and a successful save, then
// opens a second one to create a category. The order matters, because the later checks read the
// last request logged on a path.
void TestMasterPages::categoryEditor()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    res.rows = {category(1, 0, 1, "饮料乳品"), category(2, 1, 3, "鲜奶冷饮"), category(3, 0, 2, "日用百货")};
    res.install(f.server, "/master/categories");
    // Replaces the blanket success for PUT. The name "重名" gets a 422 with a message, which the
    // dialog has to show word for word; any other name is accepted.
    f.server.on("PUT", "/master/categories/*", [](const FakeRequest &r) {
        if (r.json().value("name").toString() == "重名")
            return FakeResponse::json(QJsonObject{{"message", "分类「重名」已存在"}}, 422);
        return FakeResponse::json(QJsonObject{});
    });
    auto *page = f.show<CategoriesPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);

    // Editing the sub-category: the parent choice leaves it out, top level first, sub-categories marked.
    clickAction(page->tableView(), 1, 0);
    // Row 1 is 鲜奶冷饮 (id 2), drawn directly under its parent 饮料乳品. That is why the parent box opens
    // on 饮料乳品 and the order field on 3.
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<CategoryFormDialog>(), 2000);
    auto *dialog = erpShownDialog<CategoryFormDialog>();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("编辑分类"));
    auto *parent = erpChild<QComboBox>(dialog, "categoryParent");
    QStringList choices;
    for (int i = 0; i < parent->count(); ++i)
        choices << parent->itemText(i);
    QCOMPARE(choices, (QStringList{"顶级分类", "饮料乳品", "日用百货"}));
    QCOMPARE(parent->currentText(), QStringLiteral("饮料乳品"));
    auto *sort = erpChild<QLineEdit>(dialog, "categorySort");
    QCOMPARE(sort->text(), QStringLiteral("3"));

    // Letters and a decimal point do not get into the order, typed or pasted.
    sort->clear();
    QTest::keyClicks(sort, "1.5a");
    QCOMPARE(sort->text(), QStringLiteral("15"));
    // The order stays empty from here on. The accepted save further down shows that an empty order
    // is sent as 0.
    sort->clear();
    auto *name = erpChild<QLineEdit>(dialog, "categoryName");
    // Blanks alone count as no name. The dialog finds this itself, so the log must still hold no
    // PUT.
    name->setText("   ");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->errorText(), QStringLiteral("请输入分类名称"), 2000);
    QCOMPARE(f.server.count("/master/categories/2", "PUT"), 0);

    name->setText("重名");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->errorText(), QStringLiteral("分类「重名」已存在"), 2000);
    QVERIFY(dialog->isVisible()); // what was typed stays

    // The blanks around the name must be gone from the request, and index 0, the top-level entry,
    // must be sent as parent_id 0.
    name->setText(" 冷饮 ");
    parent->setCurrentIndex(0);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("分类已更新"), 3000);
    // The refused save is logged on the same path, so last() is needed to get the accepted one.
    // The body carries the whole form, unlike the toggle, which sends "status" alone.
    QCOMPARE(f.server.requestsTo("/master/categories/2", "PUT").last().json(),
             (QJsonObject{{"name", "冷饮"}, {"name_ug", ""}, {"parent_id", 0}, {"sort", 0}, {"status", true}}));

    // A new one: every category may be its parent.
    QTest::mouseClick(erpChild<QPushButton>(page, "categoryCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<CategoryFormDialog>(), 2000);
    // The dialog and its parent box are looked up again, because the old pointers belong to the
    // edit dialog that has just been saved.
    dialog = erpShownDialog<CategoryFormDialog>();
    QCOMPARE(dialog->submitButton()->text(), QStringLiteral("创建分类"));
    parent = erpChild<QComboBox>(dialog, "categoryParent");
    // Three categories plus the top-level entry. The sub-category sits at index 2, after its
    // parent at 1 and before 日用百货 at 3.
    QCOMPARE(parent->count(), 4);
    QCOMPARE(parent->itemText(2), QStringLiteral("  └ 鲜奶冷饮"));
    QCOMPARE(parent->currentIndex(), 0);
    erpChild<QLineEdit>(dialog, "categoryName")->setText("坚果");
    // Index 1 is 饮料乳品, the category with id 1, so the request must carry parent_id 1 rather than
    // the position in the box.
    parent->setCurrentIndex(1);
    QTest::keyClicks(erpChild<QLineEdit>(dialog, "categorySort"), "7");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("新增分类成功"), 3000);
    QCOMPARE(f.server.requestsTo("/master/categories", "POST").last().json(),
             (QJsonObject{{"name", "坚果"}, {"name_ug", ""}, {"parent_id", 1}, {"sort", 7}, {"status", true}}));
}

// Checks the figure cards and cells while loading, after the first page of 20 and after all 25
// suppliers are in.
void TestMasterPages::supplierFiguresAndCells()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    // Holds the answer back long enough for the test to see the cards in their loading state. With
    // an immediate answer that check could come too late.
    res.delayMs = 150;
    // Suppliers 1 and 2 owe 1000.50 each, supplier 3 has -200 and supplier 4 is disabled. The debt
    // card therefore shows 1000.50 + 1000.50 - 200 = 1,801.00, while only two suppliers count as
    // having debt.
    for (int i = 1; i <= 25; ++i)
        res.rows.append(QJsonObject{{"id", i},
                                    {"name", QStringLiteral("供应商%1").arg(i)},
                                    {"name_ug", i == 1 ? "تەمىنلىگۈچى" : ""},
                                    {"debt", i <= 2 ? "1000.50" : (i == 3 ? "-200" : "0")},
                                    {"purchase_count", i},
                                    {"status", i != 4}});
    res.install(f.server, "/master/suppliers");
    auto *page = f.show<SuppliersPage>();
    auto *total = erpChild<ErpStatCard>(page, "supplierTotalCard");
    auto *debt = erpChild<ErpStatCard>(page, "supplierDebtCard");
    auto *withDebt = erpChild<ErpStatCard>(page, "supplierWithDebtCard");
    QVERIFY(total->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    QVERIFY(!total->isLoading());
    // The total comes from the server's count, so it is already 25 while only 20 rows are loaded.
    QCOMPARE(total->value(), QStringLiteral("25"));
    QCOMPARE(erpChild<ErpStatCard>(page, "supplierActiveCard")->value(), QStringLiteral("19")); // of the 20 loaded
    QCOMPARE(debt->value(), QStringLiteral("1,801.00"));
    QCOMPARE(debt->accent(), ErpTheme::pending());
    QCOMPARE(withDebt->value(), QStringLiteral("2"));
    QCOMPARE(withDebt->accent(), ErpTheme::bad());

    ErpDataTableView *table = page->tableView();
    // The Uyghur name is the second line of the name cell. Only supplier 1 has one.
    QCOMPARE(table->cellAt(0, 0).second, QStringLiteral("تەمىنلىگۈچى"));
    QCOMPARE(table->cellAt(0, 0).iconColor, ErpTheme::semantic().infoColor);
    QCOMPARE(table->cellAt(3, 0).iconColor, ErpTheme::semantic().textFaint); // disabled
    QCOMPARE(cellText(table, 0, 5), QStringLiteral("1,000.50"));
    QCOMPARE(cellText(table, 2, 5), QStringLiteral("—")); // a negative debt
    // A field the record lacks is drawn as a dash, not as an empty cell.
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("—"));

    // The figures grow with the pages loaded; the total stays the server's.
    QTest::mouseClick(erpChild<QPushButton>(page, "supplierLoadMore"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->table()->rowCount(), 25, 3000);
    QCOMPARE(total->value(), QStringLiteral("25"));
    // All 25 are loaded now and supplier 4 is still the only disabled one, so 25 - 1 = 24.
    QCOMPARE(erpChild<ErpStatCard>(page, "supplierActiveCard")->value(), QStringLiteral("24"));
}

// Follows deletes, the toggle and the editor on suppliers. The toggle and the editor both write to
// supplier 5, so their order decides which logged PUT is which.
void TestMasterPages::supplierWrites()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    // Neither record has a "status" key, which reads as enabled. The toggle on the first row must
    // therefore switch it off.
    res.rows = {QJsonObject{{"id", 5}, {"name", "喀什干果商行"}, {"purchase_count", 2}, {"phone", "135"}},
                QJsonObject{{"id", 6}, {"name", "昆仑雪菊合作社"}, {"purchase_count", "x"}, {"address", "策勒县"}}};
    res.install(f.server, "/master/suppliers");
    auto *page = f.show<SuppliersPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    ErpDataTableView *table = page->tableView();

    clickAction(table, 0, 2);
    // The refusal needs no server, so the toast is read at once. It names the 2 purchase orders of
    // this supplier.
    QCOMPARE(f.toasts()->currentText(), QStringLiteral("该供应商有 2 笔采购单，建议停用而非删除"));
    QCOMPARE(f.server.count("/master/suppliers/5", "DELETE"), 0);
    clickAction(table, 1, 2); // an unreadable count is 0: the server decides
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("已删除"), 3000);
    QCOMPARE(f.server.count("/master/suppliers/6", "DELETE"), 1);

    clickAction(table, 0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("已停用"), 3000);
    // The toggle is the first PUT on this path, hence index 0. The editor's save later adds
    // another.
    QCOMPARE(f.server.requestsTo("/master/suppliers/5", "PUT").value(0).json(), (QJsonObject{{"status", false}}));

    // The editor sends every text trimmed, emptied ones as "".
    clickAction(table, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<SupplierFormDialog>(), 2000);
    auto *dialog = erpShownDialog<SupplierFormDialog>();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("编辑供应商"));
    QCOMPARE(erpChild<QLineEdit>(dialog, "supplierPhone")->text(), QStringLiteral("135"));
    // A name made only of blanks is refused in the dialog, before any request.
    erpChild<QLineEdit>(dialog, "supplierName")->setText("  ");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->errorText(), QStringLiteral("请输入供应商名称"), 2000);
    erpChild<QLineEdit>(dialog, "supplierName")->setText(" 喀什干果商行 ");
    erpChild<QLineEdit>(dialog, "supplierPhone")->clear();
    erpChild<QLineEdit>(dialog, "supplierContact")->setText(" 阿不都 ");
    // The address field cuts what is put into it: of 250 characters 200 remain. The short address
    // set afterwards is the one that gets saved.
    erpChild<QPlainTextEdit>(dialog, "supplierAddress")->setPlainText(QString(250, QChar(u'街')));
    QCOMPARE(erpChild<QPlainTextEdit>(dialog, "supplierAddress")->toPlainText().size(), 200);
    erpChild<QPlainTextEdit>(dialog, "supplierAddress")->setPlainText(" 喀什市 ");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("供应商已更新"), 3000);
    // Here last() skips the toggle's PUT. The status is true again because the fake server never
    // stored the toggle, so the editor opened on an enabled supplier.
    QCOMPARE(f.server.requestsTo("/master/suppliers/5", "PUT").last().json(), (QJsonObject{{"name", "喀什干果商行"},
                                                                                           {"name_ug", ""},
                                                                                           {"contact_person", "阿不都"},
                                                                                           {"phone", ""},
                                                                                           {"address", "喀什市"},
                                                                                           {"main_products", ""},
                                                                                           {"legal_person", ""},
                                                                                           {"status", true}}));
}

// Checks that the warehouse page stops at the first page of 20, and that its sums cover those rows
// while the total covers all 45.
void TestMasterPages::warehouseFirstPageOnlyAndFigures()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    // Over the 20 loaded rows the cards must show 20 x 2 = 40 SKUs, 20 x 100.25 = 2,005.00 in
    // value and 20 x 10.5 = 210.00 in quantity. Only the first rows have a manager, a contact or
    // zones, so that each fallback shows up in the cells.
    for (int i = 1; i <= 45; ++i)
        res.rows.append(QJsonObject{{"id", i},
                                    {"name", QStringLiteral("仓库%1").arg(i)},
                                    {"address", QStringLiteral("地址%1").arg(i)},
                                    {"name_ug", "ئامبار"},
                                    {"manager", i == 1 ? "艾力" : ""},
                                    {"contact_person", i <= 2 ? "阿依古丽" : ""},
                                    {"stock_qty", 10.5},
                                    {"stock_value", "100.25"},
                                    {"sku_count", 2},
                                    {"has_zones", i == 1}});
    res.install(f.server, "/master/warehouses");
    auto *page = f.show<WarehousesPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    QVERIFY(page->findChildren<QWidget *>("warehouseStatusFilter").isEmpty());
    QCOMPARE(page->table()->rowCount(), 20);
    // The button exists but stays hidden, even though 25 more warehouses remain on the server.
    QVERIFY(!erpChild<QPushButton>(page, "warehouseLoadMore")->isVisible());
    QCOMPARE(erpChild<ErpStatCard>(page, "warehouseTotalCard")->value(), QStringLiteral("45"));
    QCOMPARE(erpChild<ErpStatCard>(page, "warehouseSkuCard")->value(), QStringLiteral("40"));
    auto *value = erpChild<ErpStatCard>(page, "warehouseValueCard");
    QCOMPARE(value->value(), QStringLiteral("2,005.00"));
    QCOMPARE(value->suffix(), QStringLiteral("数量 210.00"));

    ErpDataTableView *table = page->tableView();
    QCOMPARE(table->cellAt(0, 0).second, QStringLiteral("地址1")); // the address, not the Uyghur name
    // The manager wins over the contact person, the contact person stands in when there is no
    // manager, and a dash is shown when both are empty.
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("艾力"));
    QCOMPARE(cellText(table, 1, 1), QStringLiteral("阿依古丽"));
    QCOMPARE(cellText(table, 2, 1), QStringLiteral("—"));
    QCOMPARE(cellText(table, 0, 6), QStringLiteral("已划分"));
    QCOMPARE(cellText(table, 1, 6), QStringLiteral("—"));
    QCOMPARE(cellText(table, 0, 4), QStringLiteral("10.50"));
}

// Shows that the stock quantity decides about a delete. A quantity of 3 blocks it even with an SKU
// count of 0, while -1 does not block it.
void TestMasterPages::warehouseDeleteRules()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    res.rows = {QJsonObject{{"id", 1}, {"name", "总仓"}, {"stock_qty", 3}, {"sku_count", 0}},
                QJsonObject{{"id", 2}, {"name", "空仓"}, {"stock_qty", -1}, {"sku_count", 0}}};
    res.install(f.server, "/master/warehouses");
    auto *page = f.show<WarehousesPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    clickAction(page->tableView(), 0, 2);
    // The figure in the message is sku_count, not the quantity that caused the refusal, so it
    // reads 0 here.
    QCOMPARE(f.toasts()->currentText(), QStringLiteral("该仓库还有 0 个 SKU 的库存，请先清空或调拨后再删除"));
    QCOMPARE(f.server.count("/master/warehouses/1", "DELETE"), 0);
    clickAction(page->tableView(), 1, 2);
    // Waits for the request itself before the toast, because this delete does go to the server.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/master/warehouses/2", "DELETE"), 1, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("已删除"), 3000);
}

// Creates a warehouse from an empty list, which also shows that the create button works when there
// are no rows to display.
void TestMasterPages::warehouseEditor()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    res.install(f.server, "/master/warehouses");
    auto *page = f.show<WarehousesPage>();
    // An empty answer leads to the empty view, so waiting for rows would time out here.
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::empty, 3000);
    QTest::mouseClick(erpChild<QPushButton>(page, "warehouseCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<WarehouseFormDialog>(), 2000);
    auto *dialog = erpShownDialog<WarehouseFormDialog>();
    auto *zones = erpChild<MasterSwitchRow>(dialog, "warehouseZones");
    QCOMPARE(zones->title(), QStringLiteral("不划分库区"));
    // Each click flips the switch, and its title must follow at once. Three clicks in all leave
    // zones on, which is why the request below has has_zones true.
    zones->toggle()->click();
    QCOMPARE(zones->title(), QStringLiteral("启用库区管理"));
    zones->toggle()->click();
    QCOMPARE(zones->title(), QStringLiteral("不划分库区"));
    zones->toggle()->click();

    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->errorText(), QStringLiteral("请输入仓库名称"), 2000);
    erpChild<QLineEdit>(dialog, "warehouseName")->setText(" 门店后仓 ");
    erpChild<QLineEdit>(dialog, "warehouseContact")->setText("古丽");
    // A new warehouse starts enabled, so a single click turns it off and status is sent as false.
    erpChild<MasterSwitchRow>(dialog, "warehouseEnabled")->toggle()->click();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("新增仓库成功"), 3000);
    // Fields that were never touched are still sent, as empty strings.
    QCOMPARE(f.server.requestsTo("/master/warehouses", "POST").last().json(), (QJsonObject{{"name", "门店后仓"},
                                                                                           {"name_ug", ""},
                                                                                           {"manager", ""},
                                                                                           {"phone", ""},
                                                                                           {"contact_person", "古丽"},
                                                                                           {"address", ""},
                                                                                           {"has_zones", true},
                                                                                           {"status", false}}));
}

// Covers a save whose outcome is unknown: the server stores the warehouse but answers 500.
// Offering the save again could create it twice, unlike the 422 in the category editor, after
// which the same dialog can be submitted again.
void TestMasterPages::formSaveWithoutAClearAnswerIsNotOfferedAgain()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Records res;
    res.install(f.server, "/master/warehouses");
    // Stored, then answered 500.
    f.server.on("POST", "/master/warehouses", [&res](const FakeRequest &r) {
        // The row goes into the list that the GET handler serves, so the next reload finds it. The
        // id is added because the form sends none. The handler keeps a reference to res, which
        // must live as long as requests can arrive.
        QJsonObject row = r.json();
        row.insert("id", 99);
        res.rows.append(row);
        return FakeResponse::json(QJsonObject{{"message", "Server Error"}}, 500);
    });
    auto *page = f.show<WarehousesPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::empty, 3000);
    QTest::mouseClick(erpChild<QPushButton>(page, "warehouseCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<WarehouseFormDialog>(), 2000);
    auto *dialog = erpShownDialog<WarehouseFormDialog>();
    erpChild<QLineEdit>(dialog, "warehouseName")->setText("门店后仓");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->errorText().contains(QStringLiteral("不确定操作是否成功，已刷新列表")), 3000);
    // Read again before it answered: the list shows the warehouse the server holds.
    QCOMPARE(f.server.count("/master/warehouses", "GET"), 2);
    // The view changes from empty to rows only because the reload brought back the stored
    // warehouse.
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    QVERIFY(!dialog->submitButton()->isEnabled());
    // The click must have no effect. The short wait lets the event loop deliver a stray POST,
    // which would otherwise be missed by the count below.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(f.server.count("/master/warehouses", "POST"), 1);
    // After an unclear answer the dialog stays open, so it is closed here before the fixture goes
    // away.
    dialog->reject();
}

// Creates the QApplication that widgets need and runs the slots. The .moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMasterPages)
#include "tst_master_pages.moc"
