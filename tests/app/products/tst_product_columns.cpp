/*
 * Checks the column set of the product table by building a real ErpDataTable from it and reading
 * back widths, cell texts, colours and clicks. Products are made from small JSON texts, so a test
 * covers the way from a server field to the shown cell. Tests that depend on layout or the mouse
 * resize and show the table first, since widths and cell positions come from the laid-out view;
 * the cell texts are read without showing it.
 */
#include "app/screens/products/product_columns.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QtTest>

using namespace product_columns;

class TestProductColumns : public QObject
{
    Q_OBJECT
private slots:
    void columnWidths_data();
    void columnWidths();
    void cells_data();
    void cells();
    void rowsAreFixedAndClickOpens();
    void appendKeepsRows();
};

namespace {
// Text that does not parse yields an empty object and so a blank product, not an error; a typo in
// a test's JSON shows up as dashes.
Product product(const QByteArray &json)
{
    return Product::fromJson(QJsonDocument::fromJson(json).object());
}
} // namespace

// The other columns add up to 862, so 1400 leaves 538 for the name and 1122 leaves exactly its
// normal 260. Below 1122 something has to shrink.
void TestProductColumns::columnWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("nameWidth"); // -1: narrowed below its 260
    QTest::newRow("1400") << 1400 << 538;
    QTest::newRow("1122") << 1122 << 260;
    QTest::newRow("900") << 900 << -1;
    QTest::newRow("946, the page's width at 1440") << 946 << -1;
}

void TestProductColumns::columnWidths()
{
    QFETCH(int, width);
    QFETCH(int, nameWidth);
    ErpDataTable<Product> table(all());
    table.setRows({product(
        R"({"id":1,"name":"苏泊尔电饭煲 4L 智能预约款","barcode":"6900000000001","stock":[{"quantity":12345}]})")});
    table.resize(width, 400);
    table.show();
    QHeaderView *head = table.horizontalHeader();
    QCOMPARE(head->height(), ErpDataTableView::kHeaderHeight + 1); // 38 and the divider under it
    // The -1 rows take the other branch, where the widths depend on the content and are checked as
    // limits.
    if (nameWidth > 0) {
        // Spare width goes to the name alone; the other columns keep their widths.
        QTRY_COMPARE_WITH_TIMEOUT(table.columnWidth(name), nameWidth, 2000);
        QCOMPARE(head->length(), 862 + nameWidth);
        // Indexed by column number; the -1 at index 1 is the name, already checked above. The rest
        // sum to the 862 used for the header length.
        const int fixed[] = {44, -1, 130, 110, 100, 92, 108, 118, 84, 76};
        for (int c = 0; c < count; ++c)
            if (fixed[c] > 0)
                QCOMPARE(table.columnWidth(c), fixed[c]);
    } else {
        // Narrower than the columns: the name gives up width first, but keeps a dozen characters; the figures, the
        // badge and the chevron keep what they show.
        QTRY_VERIFY_WITH_TIMEOUT(table.columnWidth(name) < 260, 2000);
        // With the name at 160 the columns would still need 862 + 160 = 1022, more than 946 or
        // 900, so others give way as well. That is why the ones below are held to their content
        // width and not to a fixed number.
        QCOMPARE(table.columnWidth(name), 160);
        for (const int c : {stock, cost, retail, status, open})
            QVERIFY(table.columnWidth(c) >= table.contentWidth(c));
        QCOMPARE(table.columnWidth(open), 76);
    }
    // The table takes the width it has, and every column shows whole.
    QCOMPARE(table.tableWidth(), table.viewport()->width());
    QCOMPARE(table.horizontalScrollBar()->maximum(), 0);
    QVERIFY(table.cutColumns().isEmpty());
}

// The column numbers are cast to int because the table column was declared as int and the streamed
// type must match it. A missing field and an empty text both give the dash, and a price may arrive
// as text or as a number.
void TestProductColumns::cells_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::newRow("barcode dash even with a code") << QByteArray(R"({"product_code":"SP1"})") << int(barcode) << "—";
    QTest::newRow("category dash") << QByteArray("{}") << int(category) << "—";
    QTest::newRow("empty spec dash") << QByteArray(R"({"spec":""})") << int(spec) << "—";
    // Rounded, not cut off: 12345.6 becomes 12,346.
    QTest::newRow("stock grouped, no decimals")
        << QByteArray(R"({"stock":[{"quantity":12345.6}]})") << int(stock) << "12,346";
    QTest::newRow("negative stock") << QByteArray(R"({"stock":[{"quantity":-3}]})") << int(stock) << "-3";
    QTest::newRow("cost two decimals") << QByteArray(R"({"cost_price":"1234.5"})") << int(cost) << "¥1,234.50";
    QTest::newRow("retail") << QByteArray(R"({"retail_price":8})") << int(retail) << "¥8.00";
    QTest::newRow("off sale") << QByteArray(R"({"status":false})") << int(status) << "下架";
}

void TestProductColumns::cells()
{
    QFETCH(QByteArray, json);
    QFETCH(int, column);
    QFETCH(QString, shown);
    ErpDataTable<Product> table(all());
    table.setRows({product(json)});
    QCOMPARE(table.cellAt(0, column).text, shown);
    QCOMPARE(table.model()->headerData(name, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("商品名称"));
    QCOMPARE(table.model()->headerData(barcode, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("条码 / 编码"));
    // The chevron's column is the row's action column: headed as every one is, pinned when the table scrolls.
    QCOMPARE(table.model()->headerData(open, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("操作"));
    QCOMPARE(table.tableModel()->columnSpecs().value(open).actions, true);
}

// The three products cover the stock colours: no stock entry at all, 3 with an alert at 3, and 9
// with an alert at 3. Only the second has a second name, and the row height must stay 36 with or
// without it.
void TestProductColumns::rowsAreFixedAndClickOpens()
{
    ErpDataTable<Product> table(all());
    QList<Product> items;
    items << product(R"({"id":1,"name":"灰枣","name_ug":"","product_code":"P1"})")
          << product(R"({"id":2,"name":"核桃","name_ug":"ياڭاق","stock":[{"quantity":3}],"alert_quantity":3})")
          << product(R"({"id":3,"name":"巴旦木","stock":[{"quantity":9}],"alert_quantity":3})");
    table.setRows(items);
    QList<qint64> opened;
    // Collects ids in click order, so the test sees which product was passed as well as that a
    // click arrived.
    table.setOnRowTap([&opened](const Product &p) { opened << p.id; });
    table.resize(1200, 400);
    table.show();
    for (int r = 0; r < 3; ++r)
        QCOMPARE(table.rowHeight(r), 36);
    QCOMPARE(table.cellAt(0, name).second, QString());
    QCOMPARE(table.cellAt(1, name).second, QStringLiteral("ياڭاق"));
    QCOMPARE(table.cellAt(1, name).secondWeight, 500);
    // Stock at or below the alert is amber, above it the table's text colour, none red.
    QCOMPARE(table.cellAt(0, stock).color, QColor(0xFFC62828));
    QCOMPARE(table.cellAt(1, stock).color, QColor(0xFFB45309));
    QVERIFY(table.cellAt(2, stock).color != QColor(0xFFB45309));
    QVERIFY(table.cellAt(2, stock).color != QColor(0xFFC62828));
    // The position counts from 1, so row 2 shows 3.
    QCOMPARE(table.cellAt(2, position).text, QStringLiteral("3"));
    // A code without a barcode: the dash, the code in the tool tip.
    QCOMPARE(table.toolTipAt(0, barcode), QStringLiteral("— / P1"));

    // Anywhere on the row: the chevron cell as much as the name.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.shownCellRect(1, open).center());
    QCOMPARE(opened, QList<qint64>{2});
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.shownCellRect(0, cost).center());
    QCOMPARE(opened, (QList<qint64>{2, 1}));
    QTest::mouseMove(table.viewport(), table.shownCellRect(2, name).center());
    QTRY_COMPARE_WITH_TIMEOUT(table.hoveredRow(), 2, 1000);
}

// Later pages are added below the rows already there, and numbering runs on: the second row of the
// appended batch is 3, not 2. Setting an empty list clears the table.
void TestProductColumns::appendKeepsRows()
{
    ErpDataTable<Product> table(all());
    table.setRows({product(R"({"id":1,"name":"a"})")});
    table.resize(1200, 300);
    table.show();
    table.verticalScrollBar()->setValue(0);
    table.appendRows({product(R"({"id":2,"name":"b"})"), product(R"({"id":3,"name":"c"})")});
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.cellAt(2, name).text, QStringLiteral("c"));
    QCOMPARE(table.cellAt(2, position).text, QStringLiteral("3"));
    table.setRows({});
    QCOMPARE(table.rowCount(), 0);
}

QTEST_MAIN(TestProductColumns)
#include "tst_product_columns.moc"
