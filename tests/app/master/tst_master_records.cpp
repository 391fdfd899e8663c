/*
 * Checks how JSON turns into category, supplier and warehouse records, and what the list
 * controllers work out from the loaded ones: tree order, possible parents and sums. The field
 * tests call fromJson() directly. The controller tests put one canned page on a fake server, load
 * a controller from it and then question it, without any widgets. The server and the client are
 * declared before the controller that uses them, so they are destroyed after it.
 */
#include "app/models/category.h"
#include "app/models/supplier.h"
#include "app/models/warehouse.h"
#include "app/state/master/master_list_controllers.h"
#include "fake_server.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QtTest>

namespace {

// Carries only what the tree needs. Everything else is missing on purpose and falls back to the
// defaults of the reader.
QJsonObject cat(qint64 id, qint64 parent, qint64 sort, const QString &name)
{
    return QJsonObject{{"id", id}, {"parent_id", parent}, {"sort", sort}, {"name", name}};
}

// The names of a category tree, in display order.
QStringList namesOf(const QList<CategoryNode> &nodes)
{
    QStringList out;
    for (const CategoryNode &n : nodes)
        out << n.category.name;
    return out;
}

// A controller of records loaded from a canned first page.
template <typename C>
std::unique_ptr<C> loaded(FakeServer &server, ErpApiClient &api, const QString &path, const QJsonArray &rows, int total)
{
    // The answer must be registered before load() asks for it. It claims to be the last page, and
    // total is a separate argument so that it can differ from the number of rows, as in 57 against
    // 3.
    server.onJson(
        "GET", path,
        QJsonObject{{"data", rows}, {"meta", QJsonObject{{"current_page", 1}, {"last_page", 1}, {"total", total}}}});
    auto c = std::make_unique<C>(api);
    // Runs the event loop until the load coroutine has finished, so the caller gets a controller
    // that already holds its rows.
    QCoro::waitFor(c->load());
    return c;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row
// defined there.
class TestMasterRecords : public QObject
{
    Q_OBJECT
private slots:
    void enabledFlag_data();
    void enabledFlag();
    void categoryFields();
    void supplierFields();
    void warehouseFields();
    void ownerLine_data();
    void ownerLine();
    void categoryTree_data();
    void categoryTree();
    void parentsFor();
    void supplierSummary();
    void warehouseSummary();
};

// The enabled flag of all three records: a missing key is enabled, a present one is read strictly.
void TestMasterRecords::enabledFlag_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("absent") << QJsonObject{{"id", 1}} << true;
    // A null is a present key, so it reads as disabled, the opposite of a missing one.
    QTest::newRow("null") << QJsonObject{{"status", QJsonValue()}} << false;
    QTest::newRow("true") << QJsonObject{{"status", true}} << true;
    QTest::newRow("false") << QJsonObject{{"status", false}} << false;
    QTest::newRow("1") << QJsonObject{{"status", 1}} << true;
    QTest::newRow("0") << QJsonObject{{"status", 0}} << false;
    QTest::newRow("text 1") << QJsonObject{{"status", "1"}} << true;
    // Text is trimmed and compared without regard to case, but only certain words count: "active"
    // and "enabled" below are read as false.
    QTest::newRow("text YES") << QJsonObject{{"status", " YES "}} << true;
    QTest::newRow("text active") << QJsonObject{{"status", "active"}} << false;
    QTest::newRow("text enabled") << QJsonObject{{"status", "enabled"}} << false;
}

void TestMasterRecords::enabledFlag()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, enabled);
    // The same JSON goes through all three readers, so they cannot drift apart in how they treat
    // the flag.
    QCOMPARE(Category::fromJson(json).status, enabled);
    QCOMPARE(Supplier::fromJson(json).status, enabled);
    QCOMPARE(Warehouse::fromJson(json).status, enabled);
}

void TestMasterRecords::categoryFields()
{
    // An id sent as text with blanks still reads as 12, and a null parent becomes 0, which means
    // top level. The count 7.9 is cut to 7, not rounded to 8.
    const Category c = Category::fromJson(QJsonObject{{"id", " 12 "},
                                                      {"name", "饮料"},
                                                      {"name_ug", "ئىچىملىك"},
                                                      {"parent_id", QJsonValue()},
                                                      {"sort", "3.5"},
                                                      {"product_count", 7.9},
                                                      {"parent_name", "x"}});
    QCOMPARE(c.id, 12);
    QCOMPARE(c.name, QStringLiteral("饮料"));
    QCOMPARE(c.nameUg, QStringLiteral("ئىچىملىك"));
    QCOMPARE(c.parentId, 0);
    QCOMPARE(c.sort, 0); // a decimal text is no integer
    QCOMPARE(c.productCount, 7);
    // An empty object is valid input and yields empty defaults.
    const Category empty = Category::fromJson({});
    QCOMPARE(empty.name, QString());
    QCOMPARE(empty.id, 0);
}

void TestMasterRecords::supplierFields()
{
    // The phone arrives as a number too large for 32 bits and must keep every digit as text. In
    // the labels the empty entry is dropped and the number 5 becomes "5".
    const Supplier s = Supplier::fromJson(QJsonObject{{"id", 3},
                                                      {"name", "若羌红枣合作社"},
                                                      {"contact_person", "买买提"},
                                                      {"phone", 13899123456LL},
                                                      {"debt", "1280.50"},
                                                      {"purchase_count", "abc"},
                                                      {"purchase_amount", 18650},
                                                      {"brand_labels", QJsonArray{"灰枣", "", 5}}});
    QCOMPARE(s.phone, QStringLiteral("13899123456"));
    QCOMPARE(s.debt, 1280.5);
    QCOMPARE(s.purchaseCount, 0); // unreadable: the delete goes to the server
    QCOMPARE(s.purchaseAmount, 18650.0);
    QCOMPARE(s.brandLabels, (QStringList{"灰枣", "5"}));
    // A plain text in place of the array gives no labels, not a list of one.
    QVERIFY(Supplier::fromJson(QJsonObject{{"brand_labels", "灰枣"}}).brandLabels.isEmpty());
}

void TestMasterRecords::warehouseFields()
{
    // Quantities and counts are accepted both as numbers and as numeric text.
    const Warehouse w = Warehouse::fromJson(QJsonObject{
        {"id", 2}, {"name", "米东总仓"}, {"stock_qty", "1200.5"}, {"stock_value", 38620.75}, {"sku_count", "18"}});
    QCOMPARE(w.stockQty, 1200.5);
    QCOMPARE(w.stockValue, 38620.75);
    QCOMPARE(w.skuCount, 18);
    // A missing has_zones is false, whereas a missing status is true. Once present, both follow
    // the same strict reading.
    QVERIFY(!w.hasZones); // absent
    QVERIFY(Warehouse::fromJson(QJsonObject{{"has_zones", 1}}).hasZones);
    QVERIFY(!Warehouse::fromJson(QJsonObject{{"has_zones", "active"}}).hasZones);
}

void TestMasterRecords::ownerLine_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("shown");
    QTest::newRow("manager") << "艾力"
                             << "阿依古丽"
                             << "艾力";
    QTest::newRow("contact when no manager") << ""
                                             << "阿依古丽"
                                             << "阿依古丽";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

// The record is built through fromJson(), so the two JSON keys are tested along with the choice
// between them.
void TestMasterRecords::ownerLine()
{
    QFETCH(QString, manager);
    QFETCH(QString, contact);
    QFETCH(QString, shown);
    QCOMPARE(Warehouse::fromJson(QJsonObject{{"manager", manager}, {"contact_person", contact}}).ownerLine(), shown);
}

void TestMasterRecords::categoryTree_data()
{
    QTest::addColumn<QJsonArray>("rows");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("sort, then children") << QJsonArray{cat(1, 0, 2, "A"), cat(2, 0, 1, "B"), cat(3, 1, 0, "C")}
                                         << QStringList{"B", "A", "C"};
    // Records 4 and 9 share sort 1, so the lower id goes first, and 五 stays directly behind its
    // parent 四.
    QTest::newRow("equal sort: lower id first")
        << QJsonArray{cat(9, 0, 1, "九"), cat(4, 0, 1, "四"), cat(5, 4, 0, "五")} << QStringList{"四", "五", "九"};
    // Parents 99 and 98 are not in the list. Both orphans come after the top level, although their
    // sort of 0 is lower than that of 乙 and 甲.
    QTest::newRow("orphan last, in loaded order")
        << QJsonArray{cat(7, 99, 0, "孤"), cat(1, 0, 5, "甲"), cat(8, 98, 0, "儿"), cat(2, 0, 1, "乙")}
        << QStringList{"乙", "甲", "孤", "儿"};
    // 一.一.一 is listed before 一.二, because a branch is finished before its next sibling starts.
    QTest::newRow("deeper levels depth first")
        << QJsonArray{cat(1, 0, 1, "一"), cat(2, 1, 1, "一.一"), cat(3, 2, 1, "一.一.一"), cat(4, 0, 2, "二"),
                      cat(5, 1, 2, "一.二")}
        << QStringList{"一", "一.一", "一.一.一", "一.二", "二"};
    // Records 1 and 2 name each other as parent and 3 names itself, so no walk from the top level
    // reaches them. They must still appear, once each and after 顶, and the walk must end.
    QTest::newRow("cycle and self parent placed once")
        << QJsonArray{cat(1, 2, 0, "甲"), cat(2, 1, 0, "乙"), cat(3, 3, 0, "丙"), cat(4, 0, 0, "顶")}
        << QStringList{"顶", "甲", "乙", "丙"};
    QTest::newRow("repeated record once") << QJsonArray{cat(1, 0, 0, "甲"), cat(1, 0, 0, "甲")} << QStringList{"甲"};
}

void TestMasterRecords::categoryTree()
{
    QFETCH(QJsonArray, rows);
    QFETCH(QStringList, order);
    FakeServer server;
    auto api = server.makeClient();
    auto c = loaded<CategoryListController>(server, *api, "/master/categories", rows, int(rows.size()));
    QCOMPARE(namesOf(c->tree()), order);
}

void TestMasterRecords::parentsFor()
{
    FakeServer server;
    auto api = server.makeClient();
    // The loaded order is B, A, C, since the controller gives its records in tree order, so
    // leaving out A yields B and C.
    auto c = loaded<CategoryListController>(server, *api, "/master/categories",
                                            QJsonArray{cat(1, 0, 2, "A"), cat(2, 0, 1, "B"), cat(3, 1, 0, "C")}, 3);
    QStringList names;
    for (const Category &p : c->parentsFor(1))
        names << p.name;
    QCOMPARE(names, (QStringList{"B", "C"})); // loaded order, itself left out
    // Id 0 stands for a category not yet saved. It matches no record, so nothing is left out.
    QCOMPARE(c->parentsFor(0).size(), 3);
}

void TestMasterRecords::supplierSummary()
{
    FakeServer server;
    auto api = server.makeClient();
    // Supplier 1 has no status and supplier 3 has "1", so two are active. The debts give 500 - 200
    // + 0 = 300, with only the first above zero. The missing purchase amount counts as 0, so the
    // amounts come to 1000 + 250.5 = 1250.5.
    auto c = loaded<SupplierListController>(
        server, *api, "/master/suppliers",
        QJsonArray{QJsonObject{{"id", 1}, {"debt", 500}, {"purchase_amount", 1000}},
                   QJsonObject{{"id", 2}, {"debt", -200}, {"status", false}, {"purchase_amount", "250.5"}},
                   QJsonObject{{"id", 3}, {"debt", "0"}, {"status", "1"}}},
        57);
    const MasterSummary s = c->summary();
    QCOMPARE(s.total, 57); // the server's count, not the rows loaded
    QCOMPARE(s.active, 2);
    QCOMPARE(s.withDebt, 1);
    QCOMPARE(s.debtSum, 300.0); // a negative debt lowers the sum
    QCOMPARE(s.amountSum, 1250.5);
}

void TestMasterRecords::warehouseSummary()
{
    FakeServer server;
    auto api = server.makeClient();
    // The second warehouse is disabled and so not active, but its stock still counts: 1000.5 +
    // 99.5 = 1100 in value, 12 + 3 = 15 SKUs and 30 + 2.5 = 32.5 in quantity.
    auto c = loaded<WarehouseListController>(
        server, *api, "/master/warehouses",
        QJsonArray{
            QJsonObject{{"id", 1}, {"stock_value", 1000.5}, {"stock_qty", 30}, {"sku_count", 12}},
            QJsonObject{{"id", 2}, {"stock_value", "99.5"}, {"stock_qty", "2.5"}, {"sku_count", 3}, {"status", 0}}},
        2);
    const MasterSummary s = c->summary();
    QCOMPARE(s.total, 2);
    QCOMPARE(s.active, 1);
    // For warehouses amountSum holds the stock value, and the two debt figures stay at 0.
    QCOMPARE(s.amountSum, 1100.0);
    QCOMPARE(s.withDebt, 0);
    QCOMPARE(s.debtSum, 0.0);
    QCOMPARE(c->skuSum(), 15);
    QCOMPARE(c->stockQtySum(), 32.5);
}

// A QCoreApplication is enough: the tests need an event loop for the requests but no display.
QTEST_GUILESS_MAIN(TestMasterRecords)
#include "tst_master_records.moc"
