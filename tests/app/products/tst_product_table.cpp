/*
 * Checks the product table at two levels: the model alone for cell and header text, and the shown
 * widget for column widths, row heights, clicks and hovering. Products are built from JSON through
 * the same Product::fromJson the records use, so a cell test covers reading and formatting
 * together. Tests with a shown widget set the items and size first and poll wherever layout or
 * mouse events may take effect later.
 */
#include "app/screens/products/widgets/product_table.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

class TestProductTable : public QObject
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
// Malformed JSON does not fail here: it gives an empty object and thus a product with default
// values, so a typo in a literal shows up only as a wrong cell.
Product product(const QByteArray &json)
{
    return Product::fromJson(QJsonDocument::fromJson(json).object());
}
} // namespace

void TestProductTable::columnWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("nameWidth");
    QTest::addColumn<bool>("scrollsSideways");
    // The name column takes what the 862 pixels of fixed columns leave, but never less than 260:
    // 1400 - 862 = 538, and 1122 - 862 = 260 exactly.
    QTest::newRow("1400") << 1400 << 538 << false;
    QTest::newRow("1122") << 1122 << 260 << false;
    // 900 - 862 leaves just 38, so the name stays at 260 and the content, 1122 wide, has to
    // scroll.
    QTest::newRow("900") << 900 << 260 << true;
}

void TestProductTable::columnWidths()
{
    QFETCH(int, width);
    QFETCH(int, nameWidth);
    QFETCH(bool, scrollsSideways);
    QCOMPARE(ProductTable::nameWidthFor(width), nameWidth);
    ProductTable table;
    table.setItems({product(R"({"id":1,"name":"灰枣"})")});
    table.resize(width, 400);
    table.show();
    // Polled because the final width may be set only after the shown widget has been laid out.
    QTRY_COMPARE_WITH_TIMEOUT(table.nameColumnWidth(), nameWidth, 2000);
    QHeaderView *head = table.view()->horizontalHeader();
    QCOMPARE(head->length(), 862 + nameWidth);
    QCOMPARE(head->height(), 38);
    // Widths in model column order, with -1 for the flexible name column; the others add up to
    // 862. The loop below indexes up to ColumnCount, so a new column needs an entry here.
    const int fixed[] = {44, -1, 130, 110, 100, 92, 108, 118, 84, 76};
    for (int c = 0; c < ProductTableModel::ColumnCount; ++c)
        if (fixed[c] > 0)
            QCOMPARE(head->sectionSize(c), fixed[c]);
    QCOMPARE(table.view()->horizontalScrollBar()->maximum() > 0, scrollsSideways);
}

void TestProductTable::cells_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::newRow("barcode dash even with a code")
        << QByteArray(R"({"product_code":"SP1"})") << int(ProductTableModel::Barcode) << "—";
    QTest::newRow("category dash") << QByteArray("{}") << int(ProductTableModel::Category) << "—";
    QTest::newRow("empty spec dash") << QByteArray(R"({"spec":""})") << int(ProductTableModel::Spec) << "—";
    // Rounded to the nearest whole number, 12345.6 to 12,346, not cut off.
    QTest::newRow("stock grouped, no decimals")
        << QByteArray(R"({"stock":[{"quantity":12345.6}]})") << int(ProductTableModel::Stock) << "12,346";
    QTest::newRow("negative stock") << QByteArray(R"({"stock":[{"quantity":-3}]})") << int(ProductTableModel::Stock)
                                    << "-3";
    QTest::newRow("cost two decimals") << QByteArray(R"({"cost_price":"1234.5"})") << int(ProductTableModel::Cost)
                                       << "¥1,234.50";
    QTest::newRow("retail") << QByteArray(R"({"retail_price":8})") << int(ProductTableModel::Retail) << "¥8.00";
    QTest::newRow("off sale") << QByteArray(R"({"status":false})") << int(ProductTableModel::Status) << "下架";
}

void TestProductTable::cells()
{
    QFETCH(QByteArray, json);
    QFETCH(int, column);
    QFETCH(QString, shown);
    // The model is used without a view, so these checks do not depend on layout or painting.
    ProductTableModel model;
    model.setItems({product(json)});
    QCOMPARE(model.index(0, column).data().toString(), shown);
    QCOMPARE(model.headerData(ProductTableModel::Name, Qt::Horizontal).toString(), QStringLiteral("商品名称"));
    QCOMPARE(model.headerData(ProductTableModel::Barcode, Qt::Horizontal).toString(), QStringLiteral("条码 / 编码"));
    QCOMPARE(model.headerData(ProductTableModel::Chevron, Qt::Horizontal).toString(), QString());
}

void TestProductTable::rowsAreFixedAndClickOpens()
{
    ProductTable table;
    QList<Product> items;
    // The products cover the three stock bands against their alerts: no stock lines at all, 3
    // against 3, and 9 against 3. Only the second has a second line of text, yet all rows must
    // have the same height.
    items << product(R"({"id":1,"name":"灰枣","name_ug":""})")
          << product(R"({"id":2,"name":"核桃","name_ug":"ياڭاق","stock":[{"quantity":3}],"alert_quantity":3})")
          << product(R"({"id":3,"name":"巴旦木","stock":[{"quantity":9}],"alert_quantity":3})");
    table.setItems(items);
    table.resize(1200, 400);
    table.show();
    QTableView *view = table.view();
    for (int r = 0; r < 3; ++r)
        QCOMPARE(view->rowHeight(r), 36);
    ProductTableModel *m = table.model();
    QCOMPARE(m->index(0, ProductTableModel::Name).data(ProductTableModel::SecondLineRole).toString(), QString());
    QCOMPARE(m->index(1, ProductTableModel::Name).data(ProductTableModel::SecondLineRole).toString(),
             QStringLiteral("ياڭاق"));
    // Stock equal to the alert is amber, above it the normal colour, none red.
    QCOMPARE(m->index(0, ProductTableModel::Stock).data(ProductTableModel::StockColorRole).value<QColor>(),
             QColor(0xFFC62828));
    QCOMPARE(m->index(1, ProductTableModel::Stock).data(ProductTableModel::StockColorRole).value<QColor>(),
             QColor(0xFFB45309));
    // The normal colour is not pinned to a value; it just has to differ from amber.
    QVERIFY(m->index(2, ProductTableModel::Stock).data(ProductTableModel::StockColorRole).value<QColor>() !=
            QColor(0xFFB45309));
    // The index column counts from one, so model row 2 shows 3.
    QCOMPARE(m->index(2, ProductTableModel::Index).data().toString(), QStringLiteral("3"));

    // The spy has to exist before the click, since it records only signals emitted after it was
    // created.
    QSignalSpy opened(&table, &ProductTable::opened);
    // Anywhere on the row: the chevron cell as much as the name.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m->index(1, ProductTableModel::Chevron)).center());
    QCOMPARE(opened.size(), 1);
    // The signal carries the whole product, so a receiver needs no lookup by row.
    QCOMPARE(opened.at(0).at(0).value<Product>().id, 2);
    QTest::mouseMove(view->viewport(), view->visualRect(m->index(2, ProductTableModel::Name)).center());
    // Hovering is tracked without a button pressed, and the move may be delivered later, hence the
    // polling.
    QTRY_COMPARE_WITH_TIMEOUT(table.hoveredRow(), 2, 1000);
}

void TestProductTable::appendKeepsRows()
{
    ProductTable table;
    table.setItems({product(R"({"id":1,"name":"a"})")});
    table.resize(1200, 300);
    table.show();
    table.verticalScrollBar()->setValue(0);
    // Appending adds to the existing row, 1 + 2 = 3, and the new rows follow it in the order
    // given.
    table.appendItems({product(R"({"id":2,"name":"b"})"), product(R"({"id":3,"name":"c"})")});
    QCOMPARE(table.model()->rowCount(), 3);
    QCOMPARE(table.model()->index(2, ProductTableModel::Name).data().toString(), QStringLiteral("c"));
    // setItems() replaces the content, so an empty list clears the table.
    table.setItems({});
    QCOMPARE(table.model()->rowCount(), 0);
}

QTEST_MAIN(TestProductTable)
#include "tst_product_table.moc"
