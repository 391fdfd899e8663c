/*
 * Checks how transfers, statuses and products are read from JSON and turned into the texts and
 * request bodies the stock screens use, with no server and no open window. Each slot ending in
 * _data fills a table, and the slot of the same name runs once for each row, converts the input
 * and compares the result. Reading is tolerant throughout: bad or absent values become 0, an empty
 * text or an unknown status instead of an error.
 */
#include "app/models/stock_transfer.h"
#include "app/screens/stock/stock_transfers_page.h"
#include "app/screens/stock/transfer_create_dialog.h"
#include "app/screens/stock/transfer_table.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TestStockTransferRecords : public QObject
{
    Q_OBJECT
private slots:
    void statusReadsExactCodes_data();
    void statusReadsExactCodes();
    void transferReadsLeniently_data();
    void transferReadsLeniently();
    void dayOfCreatedAt_data();
    void dayOfCreatedAt();
    void payloadCarriesEveryLineAsRead();
    void confirmQuestionWritesPiecesWhole_data();
    void confirmQuestionWritesPiecesWhole();
    void productOptionsAndTheirLabels_data();
    void productOptionsAndTheirLabels();
};

void TestStockTransferRecords::statusReadsExactCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TransferStatus>("status");
    QTest::addColumn<QString>("label");
    QTest::newRow("pending") << "pending" << TransferStatus::pending << "待确认";
    QTest::newRow("completed") << "completed" << TransferStatus::completed << "已完成";
    QTest::newRow("cancelled") << "cancelled" << TransferStatus::cancelled << "已取消";
    // Blanks and line ends around the code are cut off before it is compared; the comparison
    // itself is exact, as the rows below show.
    QTest::newRow("blanks trimmed") << "  pending\n" << TransferStatus::pending << "待确认";
    QTest::newRow("letter case counts") << "Pending" << TransferStatus::unknown << "未知";
    QTest::newRow("american spelling") << "canceled" << TransferStatus::unknown << "未知";
    QTest::newRow("empty") << "" << TransferStatus::unknown << "未知";
}

void TestStockTransferRecords::statusReadsExactCodes()
{
    QFETCH(QString, text);
    QFETCH(TransferStatus, status);
    QFETCH(QString, label);
    QCOMPARE(transferStatusParse(text), status);
    // The label is taken from the parsed status, so every text that is not a known code ends up as
    // 未知 here.
    QCOMPARE(transferStatusLabel(transferStatusParse(text)), label);
}

void TestStockTransferRecords::transferReadsLeniently_data()
{
    // The raw JSON goes in as bytes; number, badge and total are what the record derives from it,
    // the other columns are fields as read.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QList<double>>("quantities");
    QTest::addColumn<double>("total");

    // Both forms of the source name are present and differ: the flat field wins over the name in
    // the related object.
    QTest::newRow("names beside the row")
        << QByteArray(
               R"({"id":3,"transfer_no":"DB001","from_warehouse_name":"米东总仓","to_warehouse_name":"旗舰店前仓",
                          "from_warehouse":{"name":"旧名"},"status":"pending","items":[{"quantity":2.5},{"quantity":1}]})")
        << qint64(3) << "DB001"
        << "米东总仓"
        << "旗舰店前仓"
        << "待确认" << QList<double>{2.5, 1} << 3.5;
    // An empty flat name counts as absent, so the object's name is used. Id and quantity come as
    // text and are still read as 4 and 12.5, and without a transfer number "#" and the id are
    // shown.
    QTest::newRow("names from the related objects")
        << QByteArray(R"({"id":"4","from_warehouse_name":"","from_warehouse":{"name":"米东总仓"},
                          "to_warehouse":{"name":"旗舰店前仓"},"status":"completed","items":[{"quantity":"12.5"}]})")
        << qint64(4) << "#4"
        << "米东总仓"
        << "旗舰店前仓"
        << "已完成" << QList<double>{12.5} << 12.5;
    // Only an object can supply a name; a plain text in its place is ignored, not taken as the
    // name. Absent items give no lines and a total of 0.
    QTest::newRow("a warehouse that is no object, null, absent")
        << QByteArray(R"({"id":5,"from_warehouse":"米东总仓","to_warehouse":null,"status":"cancelled"})") << qint64(5)
        << "#5"
        << ""
        << ""
        << "已取消" << QList<double>{} << 0.0;
    // Of the six elements, 3, "x" and null are skipped. The three objects stay as lines, and an
    // unreadable or absent quantity counts as 0, which gives 2, 0, 0 and a total of 2.
    QTest::newRow("only the object elements of items")
        << QByteArray(R"({"id":6,"status":"pending","items":[{"quantity":2},3,"x",null,{"quantity":"坏"},{}]})")
        << qint64(6) << "#6"
        << ""
        << ""
        << "待确认" << QList<double>{2, 0, 0} << 2.0;
    // The object is not taken for a single line, so its 9 does not reach the total.
    QTest::newRow("items not a list") << QByteArray(R"({"id":7,"status":"pending","items":{"quantity":9}})")
                                      << qint64(7) << "#7"
                                      << ""
                                      << ""
                                      << "待确认" << QList<double>{} << 0.0;
    // An unknown state names its code; it offers no step (tested with the page).
    QTest::newRow("unknown code shown") << QByteArray(R"({"id":8,"status":" in_transit "})") << qint64(8) << "#8"
                                        << ""
                                        << ""
                                        << "未知（in_transit）" << QList<double>{} << 0.0;
    QTest::newRow("no status at all") << QByteArray(R"({"id":9})") << qint64(9) << "#9"
                                      << ""
                                      << ""
                                      << "未知" << QList<double>{} << 0.0;
}

void TestStockTransferRecords::transferReadsLeniently()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, number);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, badge);
    QFETCH(QList<double>, quantities);
    QFETCH(double, total);
    const StockTransfer t = StockTransfer::fromJson(erpJsonObject(json.constData()));
    QCOMPARE(t.id, id);
    QCOMPARE(t.shownNumber(), number);
    QCOMPARE(t.fromWarehouseName, from);
    QCOMPARE(t.toWarehouseName, to);
    QCOMPARE(TransferTable::statusText(t), badge);
    QList<double> got;
    // Only the quantities are collected, which checks the number and the order of the lines as
    // well.
    for (const TransferItem &item : t.items)
        got << item.quantity;
    QCOMPARE(got, quantities);
    QCOMPARE(t.totalQuantity(), total);
}

void TestStockTransferRecords::dayOfCreatedAt_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("day");
    // Without a zone the day is taken as written, with no conversion.
    QTest::newRow("date and time without zone") << "2024-11-05 09:30:00"
                                                << "2024-11-05";
    QTest::newRow("only a date") << "2024-11-05"
                                 << "2024-11-05";
    // A text too short to hold a full date comes back unchanged.
    QTest::newRow("shorter than a date") << "2024-11"
                                         << "2024-11";
    QTest::newRow("empty") << ""
                           << "";
    // Late in the evening in UTC is the next morning in Urumqi; the day is the local one.
    const QDateTime utc(QDate(2024, 11, 5), QTime(22, 30), Qt::UTC);
    QTest::newRow("utc time") << "2024-11-05T22:30:00.000000Z" << utc.toLocalTime().toString("yyyy-MM-dd");
}

void TestStockTransferRecords::dayOfCreatedAt()
{
    QFETCH(QString, createdAt);
    QFETCH(QString, day);
    StockTransfer t;
    t.createdAt = createdAt;
    QCOMPARE(t.dateOnly(), day);
}

void TestStockTransferRecords::payloadCarriesEveryLineAsRead()
{
    TransferPayload p;
    p.fromWarehouseId = 1;
    p.toWarehouseId = 2;
    // The values of each line are product, variant, quantity and cost, in this order.
    p.items = {{7, 0, 3, 12.5}, {7, 0, 0.01, 0}};
    // Compared as parsed JSON: the same product twice, the quantities unrounded, an empty cost as 0.
    const QJsonObject expected = erpJsonObject(R"({"from_warehouse_id":1,"to_warehouse_id":2,"items":[
        {"product_id":7,"variant_id":0,"quantity":3,"cost_price":12.5},
        {"product_id":7,"variant_id":0,"quantity":0.01,"cost_price":0}]})");
    QCOMPARE(p.toJson(), expected);
}

void TestStockTransferRecords::confirmQuestionWritesPiecesWhole_data()
{
    QTest::addColumn<QList<double>>("quantities");
    QTest::addColumn<QString>("pieces");
    // 2.5 and 1 make 3.5, which is asked about as 4 pieces.
    QTest::newRow("3.5 rounds up") << QList<double>{2.5, 1} << "4";
    // This row settles the rounding rule: rounding halves to the even number would give 0 here,
    // while 3.5 becomes 4 under either rule.
    QTest::newRow("a half rounds away from zero") << QList<double>{0.5} << "1";
    // The sentence writes 1234 plainly, unlike the footer of the create dialog, which groups its
    // digits.
    QTest::newRow("no group separator") << QList<double>{1200, 34} << "1234";
    QTest::newRow("no lines") << QList<double>{} << "0";
}

void TestStockTransferRecords::confirmQuestionWritesPiecesWhole()
{
    QFETCH(QList<double>, quantities);
    QFETCH(QString, pieces);
    StockTransfer t;
    t.fromWarehouseName = QStringLiteral("米东总仓");
    t.toWarehouseName = QStringLiteral("旗舰店前仓");
    for (double q : quantities)
        t.items.append(TransferItem{q});
    // confirmQuestion() is static, so the text can be checked without building a page. The whole
    // text is compared, line breaks included.
    QCOMPARE(StockTransfersPage::confirmQuestion(t),
             QStringLiteral("确认后将立即把 ") + pieces +
                 QStringLiteral(" 件商品\n从「米东总仓」移到「旗舰店前仓」。\n\n确认后不可撤销，源仓库存不足会失败。"));
}

void TestStockTransferRecords::productOptionsAndTheirLabels_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("label");
    // The spec follows the name in full-width brackets; when it is empty, null or absent, the
    // brackets go with it.
    QTest::newRow("with spec") << QByteArray(R"({"id":1,"name":"若羌灰枣","spec":"500g"})") << qint64(1)
                               << "若羌灰枣（500g）";
    QTest::newRow("empty spec") << QByteArray(R"({"id":9,"name":"哈密瓜","spec":""})") << qint64(9) << "哈密瓜";
    QTest::newRow("null spec") << QByteArray(R"({"id":9,"name":"哈密瓜","spec":null})") << qint64(9) << "哈密瓜";
    // The fraction is cut off, not rounded: 7.9 gives 7.
    QTest::newRow("id truncated") << QByteArray(R"({"id":7.9,"name":"库尔勒香梨"})") << qint64(7) << "库尔勒香梨";
    // Stricter than a transfer's id, which is also read from text: here "7" gives 0.
    QTest::newRow("id as text is no number")
        << QByteArray(R"({"id":"7","name":"库尔勒香梨"})") << qint64(0) << "库尔勒香梨";
    // An empty object still makes an option, with id 0 and an empty label.
    QTest::newRow("nothing") << QByteArray("{}") << qint64(0) << "";
}

void TestStockTransferRecords::productOptionsAndTheirLabels()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, label);
    const auto p = TransferCreateDialog::ProductOption::fromJson(erpJsonObject(json.constData()));
    QCOMPARE(p.id, id);
    QCOMPARE(p.label(), label);
}

// The test class is declared in a .cpp file, so the output of moc has to be included after it.
QTEST_MAIN(TestStockTransferRecords)
#include "tst_stock_transfer_records.moc"
