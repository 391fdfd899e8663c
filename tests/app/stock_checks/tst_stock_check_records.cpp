/*
 * Pins down how loosely shaped stock-check JSON turns into rows, items and editable lines, and
 * which labels, actions and request items come out again. Most tests are table-driven: a data slot
 * fills typed columns with an input and the expected result, and the slot of the same name fetches
 * them, calls one model function and compares. The expected values fix the fallback order between
 * alternative keys, so a change in the order of preference in the model shows up as a failing row.
 * Rows are independent of each other, because each run of a test slot builds its own objects.
 */
#include "app/models/stock_check.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// QtTest keeps table cells by meta type, so an enum must be declared to the meta-type system
// before addColumn and QFETCH can use it. The macro has to stand at global scope, outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(StockCheckStatus)
Q_DECLARE_METATYPE(StockCheckApproval)

namespace {
using Actions = QList<StockCheckAction>;
} // namespace

// QtTest finds tests through the private slots and runs a slot once per row of the slot with the
// same name plus "_data". The pairing is by name alone, so rename both together. approvalCodes and
// rowTexts have no table and run once.
class TestStockCheckRecords : public QObject
{
    Q_OBJECT
private slots:
    void statusCodes_data();
    void statusCodes();
    void approvalCodes();
    void rowReading_data();
    void rowReading();
    void rowTexts();
    void actionsPerState_data();
    void actionsPerState();
    void stateOfADetailAnswer_data();
    void stateOfADetailAnswer();
    void itemReading_data();
    void itemReading();
    void itemLists_data();
    void itemLists();
    void differences_data();
    void differences();
    void linesFromStock_data();
    void linesFromStock();
    void linesFromAPick_data();
    void linesFromAPick();
    void lineCounts_data();
    void lineCounts();
    void signedTexts_data();
    void signedTexts();
};

void TestStockCheckRecords::statusCodes_data()
{
    // Column names and types must match the QFETCH calls in the paired slot. A string literal
    // streamed into a row is stored as a QString, which is why this column is not a char pointer.
    QTest::addColumn<QString>("text");
    QTest::addColumn<StockCheckStatus>("status");
    QTest::newRow("draft") << "draft" << StockCheckStatus::draft;
    QTest::newRow("pending") << "pending" << StockCheckStatus::pending;
    QTest::newRow("submitted, blanks around") << "  submitted " << StockCheckStatus::submitted;
    QTest::newRow("completed") << "completed" << StockCheckStatus::completed;
    QTest::newRow("cancelled") << "cancelled" << StockCheckStatus::cancelled;
    // Surrounding blanks are trimmed but case is not folded, so "Submitted" gives unknown while "
    // submitted " is accepted.
    QTest::newRow("capital letter") << "Submitted" << StockCheckStatus::unknown;
    QTest::newRow("empty") << "" << StockCheckStatus::unknown;
    // "approved" is a valid approval code but not a status; the two parsers keep separate
    // vocabularies.
    QTest::newRow("other code") << "approved" << StockCheckStatus::unknown;
}

void TestStockCheckRecords::statusCodes()
{
    QFETCH(QString, text);
    QFETCH(StockCheckStatus, status);
    QCOMPARE(parseStockCheckStatus(text), status);
}

void TestStockCheckRecords::approvalCodes()
{
    QCOMPARE(parseStockCheckApproval(" pending"), StockCheckApproval::pending);
    QCOMPARE(parseStockCheckApproval("approved"), StockCheckApproval::approved);
    QCOMPARE(parseStockCheckApproval("none"), StockCheckApproval::none);
    QCOMPARE(parseStockCheckApproval("Pending"), StockCheckApproval::unknown);
    // An unknown approval shows as a dash, whereas an unknown status gets a word of its own.
    QCOMPARE(stockCheckApprovalLabel(StockCheckApproval::unknown), QStringLiteral("—"));
    QCOMPARE(stockCheckStatusLabel(StockCheckStatus::unknown), QStringLiteral("未知"));
    // The filter offers every status but unknown, in order, and sends their codes.
    QStringList labels, codes;
    for (StockCheckStatus s : stockCheckStatusChoices()) {
        labels << stockCheckStatusLabel(s);
        codes << stockCheckStatusCode(s);
    }
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments. Both lists depend on order, so reordering the choices breaks this test too.
    QCOMPARE(labels, (QStringList{"草稿", "进行中", "待审核", "已完成", "已取消"}));
    QCOMPARE(codes, (QStringList{"draft", "pending", "submitted", "completed", "cancelled"}));
}

void TestStockCheckRecords::rowReading_data()
{
    // The id is left out of this table; rowTexts checks it. The items column is qint64, so its
    // cells are written as qint64(5): a bare 5 would be an int and not match the column type.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("texts"); // checkNo, warehouse, operator, createdAt, notes
    QTest::addColumn<StockCheckStatus>("status");
    QTest::addColumn<StockCheckApproval>("approval");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<qint64>("items");

    // Loose value types are accepted: the item count arrives as the string "5" and is read as 5,
    // and the number 1 for frozen is read as true.
    QTest::newRow("full record")
        << QByteArray(R"({"id":"12","check_no":"PD001","warehouse_name":"米东总仓","operator_name":"买买提",
                       "workflow":{"status":"submitted","approval_status":"pending","frozen":1},
                       "item_count":"5","created_at":"2025-03-18 09:42:11","notes":"季度"})")
        << QStringList{"PD001", "米东总仓", "买买提", "2025-03-18 09:42:11", "季度"} << StockCheckStatus::submitted
        << StockCheckApproval::pending << true << qint64(5);
    // An empty check_no counts as absent, so code supplies "C-3". The names come from the inner
    // objects, and remark stands in because there is no notes key.
    QTest::newRow("inner objects and code")
        << QByteArray(R"({"id":3,"check_no":"","code":"C-3","warehouse":{"name":"旗舰店前仓"},
                       "operator":{"name":"古丽娜扎"},"status":"pending","remark":"复盘"})")
        << QStringList{"C-3", "旗舰店前仓", "古丽娜扎", "", "复盘"} << StockCheckStatus::pending
        << StockCheckApproval::unknown << false << qint64(0);
    // Fallback works per field, not per object: the blank status inside workflow gives way to the
    // top-level "draft", while approval is still taken from workflow.
    QTest::newRow("empty workflow status takes the top-level one")
        << QByteArray(R"({"status":"draft","workflow":{"status":"","approval_status":"none"}})")
        << QStringList{"", "", "", "", ""} << StockCheckStatus::draft << StockCheckApproval::none << false << qint64(0);
    // An explicit false in workflow is an answer, not a gap, so is_frozen true must not override
    // it.
    QTest::newRow("workflow frozen false beats is_frozen")
        << QByteArray(R"({"status":"pending","is_frozen":true,"workflow":{"frozen":false}})")
        << QStringList{"", "", "", "", ""} << StockCheckStatus::pending << StockCheckApproval::unknown << false
        << qint64(0);
    // Null counts as absent here, so is_frozen decides, and its text "yes" reads as true.
    QTest::newRow("workflow without frozen falls back")
        << QByteArray(R"({"status":"pending","is_frozen":"yes","workflow":{"frozen":null}})")
        << QStringList{"", "", "", "", ""} << StockCheckStatus::pending << StockCheckApproval::unknown << true
        << qint64(0);
    // Approval is read from workflow alone. The text "active" is not one of the words read as
    // true, so the row is not frozen.
    QTest::newRow("no workflow: approval unknown whatever the top level says")
        << QByteArray(R"({"status":"completed","approval_status":"pending","is_frozen":"active"})")
        << QStringList{"", "", "", "", ""} << StockCheckStatus::completed << StockCheckApproval::unknown << false
        << qint64(0);
    // Unlike check_no, notes wins as soon as it is present, even when empty; otherwise an old
    // remark would reappear after the notes were cleared. A plain string for warehouse, null for
    // operator and an array for workflow are each treated as holding nothing.
    QTest::newRow("empty notes beat the remark")
        << QByteArray(R"({"notes":"","remark":"旧备注","warehouse":"米东总仓","operator":null,"workflow":[1]})")
        << QStringList{"", "", "", "", ""} << StockCheckStatus::unknown << StockCheckApproval::unknown << false
        << qint64(0);
    QTest::newRow("nothing at all") << QByteArray("{}") << QStringList{"", "", "", "", ""} << StockCheckStatus::unknown
                                    << StockCheckApproval::unknown << false << qint64(0);
}

void TestStockCheckRecords::rowReading()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, texts);
    QFETCH(StockCheckStatus, status);
    QFETCH(StockCheckApproval, approval);
    QFETCH(bool, frozen);
    QFETCH(qint64, items);
    const StockCheckRow row = StockCheckRow::fromJson(erpJsonObject(text.constData()));
    // The order in this list must follow the order named beside the texts column.
    QCOMPARE((QStringList{row.checkNo, row.warehouseName, row.operatorName, row.createdAt, row.notes}), texts);
    QCOMPARE(row.status, status);
    QCOMPARE(row.approval, approval);
    QCOMPARE(row.frozen, frozen);
    QCOMPARE(row.itemCount, items);
}

void TestStockCheckRecords::rowTexts()
{
    // One row is changed step by step, so each comparison depends on the assignments before it.
    // The approval suffix appears for completed with pending approval, but not for submitted,
    // whose own label already says that review is awaited.
    StockCheckRow row;
    row.status = StockCheckStatus::completed;
    row.approval = StockCheckApproval::pending;
    QCOMPARE(row.statusText(), QStringLiteral("已完成·待审批"));
    row.approval = StockCheckApproval::approved;
    QCOMPARE(row.statusText(), QStringLiteral("已完成"));
    row.status = StockCheckStatus::submitted;
    row.approval = StockCheckApproval::pending;
    QCOMPARE(row.statusText(), QStringLiteral("待审核"));
    QCOMPARE(StockCheckRow::fromJson(erpJsonObject(R"({"id":7})")).id, 7);
}

void TestStockCheckRecords::actionsPerState_data()
{
    QTest::addColumn<StockCheckStatus>("status");
    QTest::addColumn<StockCheckApproval>("approval");
    // The lists are compared with their order, so the sequence of actions is part of the
    // expectation, not just the set.
    QTest::addColumn<Actions>("actions");
    using A = StockCheckAction;
    QTest::newRow("draft") << StockCheckStatus::draft << StockCheckApproval::pending << Actions{A::cancel};
    QTest::newRow("pending") << StockCheckStatus::pending << StockCheckApproval::none << Actions{A::cancel, A::submit};
    // Pending approval swaps the plain approve for reject and approveDiff; cancel stays first in
    // either case.
    QTest::newRow("submitted, differences wait")
        << StockCheckStatus::submitted << StockCheckApproval::pending << Actions{A::cancel, A::reject, A::approveDiff};
    QTest::newRow("submitted, none to approve")
        << StockCheckStatus::submitted << StockCheckApproval::none << Actions{A::cancel, A::approve};
    // Unknown approval behaves like none, so a record whose answer carries no approval can still
    // be approved.
    QTest::newRow("submitted, approval unknown")
        << StockCheckStatus::submitted << StockCheckApproval::unknown << Actions{A::cancel, A::approve};
    // Completed, cancelled and unknown states offer nothing, even while approval is still pending.
    QTest::newRow("completed, still pending")
        << StockCheckStatus::completed << StockCheckApproval::pending << Actions{};
    QTest::newRow("cancelled") << StockCheckStatus::cancelled << StockCheckApproval::none << Actions{};
    QTest::newRow("unknown") << StockCheckStatus::unknown << StockCheckApproval::pending << Actions{};
}

void TestStockCheckRecords::actionsPerState()
{
    QFETCH(StockCheckStatus, status);
    QFETCH(StockCheckApproval, approval);
    QFETCH(Actions, actions);
    QCOMPARE(stockCheckActions(status, approval), actions);
}

void TestStockCheckRecords::stateOfADetailAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    // Tells whether the answer names a state at all, that is, whether withStateOf returns a value.
    // Where it is false, the remaining columns repeat the row the dialog opened with.
    QTest::addColumn<bool>("named");
    QTest::addColumn<StockCheckStatus>("status");
    QTest::addColumn<StockCheckApproval>("approval");
    QTest::addColumn<bool>("frozen");
    // The row the dialog opened with: pending, frozen, approval none, warehouse 米东总仓.
    QTest::newRow("wrapped, new state")
        << QByteArray(
               R"({"data":{"warehouse_name":"","workflow":{"status":"submitted","approval_status":"pending","frozen":true}}})")
        << true << StockCheckStatus::submitted << StockCheckApproval::pending << true;
    // Status and freeze are also found without a data wrapper. Approval does not carry over: with
    // no workflow in the answer it turns from none to unknown.
    QTest::newRow("top-level status, unfrozen")
        << QByteArray(R"({"status":"cancelled","is_frozen":false,"items":[]})") << true << StockCheckStatus::cancelled
        << StockCheckApproval::unknown << false;
    // Freeze and approval differ when the answer is silent: the frozen mark is kept from the
    // opened row, while approval is reset to unknown.
    QTest::newRow("silent on the freeze keeps the mark")
        << QByteArray(R"({"data":{"status":"pending"}})") << true << StockCheckStatus::pending
        << StockCheckApproval::unknown << true;
    QTest::newRow("only lines: no state") << QByteArray(R"({"data":[{"product_name":"若羌灰枣"}]})") << false
                                          << StockCheckStatus::pending << StockCheckApproval::none << true;
    // A status of blanks is trimmed to nothing and counts as not named, so the whole answer is
    // refused as a state instead of turning the row to unknown.
    QTest::newRow("blank status: no state") << QByteArray(R"({"data":{"status":"  ","items":[]}})") << false
                                            << StockCheckStatus::pending << StockCheckApproval::none << true;
}

void TestStockCheckRecords::stateOfADetailAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, named);
    QFETCH(StockCheckStatus, status);
    QFETCH(StockCheckApproval, approval);
    QFETCH(bool, frozen);
    StockCheckRow opened;
    opened.id = 5;
    opened.warehouseName = QStringLiteral("米东总仓");
    opened.status = StockCheckStatus::pending;
    opened.approval = StockCheckApproval::none;
    opened.frozen = true;
    const std::optional<StockCheckRow> fresh = opened.withStateOf(erpJsonObject(answer.constData()));
    QCOMPARE(fresh.has_value(), named);
    // Falling back to the opened row lets the same comparisons serve both outcomes: fresh state
    // when there is one, untouched state otherwise.
    const StockCheckRow shown = fresh.value_or(opened);
    QCOMPARE(shown.status, status);
    QCOMPARE(shown.approval, approval);
    QCOMPARE(shown.frozen, frozen);
    // Only the state is taken: the header's texts stay those of the row.
    QCOMPARE(shown.warehouseName, QStringLiteral("米东总仓"));
    // The answers carry no id, so this fails if the result is built from the answer instead of
    // from a copy of the row.
    QCOMPARE(shown.id, 5);
}

void TestStockCheckRecords::itemReading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sku");
    QTest::addColumn<double>("book");
    QTest::addColumn<double>("counted");
    QTest::newRow("own keys") << QByteArray(R"({"product_name":"若羌灰枣","product_sku":"SKU-1","system_quantity":46,
                                            "actual_quantity":45.5})")
                              << "若羌灰枣"
                              << "SKU-1" << 46.0 << 45.5;
    // Empty text and null both pass on to the next source: the name comes from the product object,
    // its spec fills the sku, stock_quantity gives 5 and the string "3" is read as 3.
    QTest::newRow("product object and second keys")
        << QByteArray(R"({"product_name":"","product":{"name":"精河枸杞","spec":"250g"},"system_quantity":null,
                       "stock_quantity":5,"count_quantity":"3"})")
        << "精河枸杞"
        << "250g" << 5.0 << 3.0;
    // Unreadable input yields empty text and zero, not an error. A boolean is not taken as a
    // number, so true gives 0 and not 1.
    QTest::newRow("nothing readable") << QByteArray(R"({"product":"x","system_quantity":"多","actual_quantity":true})")
                                      << ""
                                      << "" << 0.0 << 0.0;
}

void TestStockCheckRecords::itemReading()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(QString, sku);
    QFETCH(double, book);
    QFETCH(double, counted);
    const StockCheckItem item = StockCheckItem::fromJson(erpJsonObject(text.constData()));
    QCOMPARE(item.productName, name);
    QCOMPARE(item.sku, sku);
    // QCOMPARE on doubles allows a tiny relative error, but against an expected 0.0 that allowance
    // vanishes, so the zero cases have to match exactly.
    QCOMPARE(item.bookQuantity, book);
    QCOMPARE(item.countedQuantity, counted);
}

void TestStockCheckRecords::itemLists_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("items") << QByteArray(R"({"data":{"items":[{"product_name":"甲"},{"product_name":"乙"}]}})")
                           << QStringList{"甲", "乙"};
    // An empty items array does not end the search; the next key is tried.
    QTest::newRow("empty items, then details")
        << QByteArray(R"({"data":{"items":[],"details":[{"product_name":"丙"}]}})") << QStringList{"丙"};
    // An array without objects counts as empty and an object in place of an array is passed over,
    // so the search gets as far as lines. There the stray 2 is dropped and one item remains.
    QTest::newRow("items without objects, then lines")
        << QByteArray(R"({"items":[1,"x"],"details":{"a":1},"lines":[{"product_name":"丁"},2]})") << QStringList{"丁"};
    QTest::newRow("data is the list") << QByteArray(R"({"data":[{"product_name":"戊"},"skip",{"product_name":"己"}]})")
                                      << QStringList{"戊", "己"};
    // A list under a key that is not looked for gives an empty result; there is no search for just
    // any array of objects.
    QTest::newRow("none of the keys") << QByteArray(R"({"data":{"rows":[{"product_name":"庚"}]}})") << QStringList{};
    // Null under data is treated as no wrapper, so the keys are looked up in the answer itself.
    QTest::newRow("null data: the answer itself")
        << QByteArray(R"({"data":null,"items":[{"product_name":"辛"}]})") << QStringList{"辛"};
}

void TestStockCheckRecords::itemLists()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, names);
    QStringList got;
    for (const StockCheckItem &i : StockCheckItem::parseItems(erpJsonObject(answer.constData())))
        got << i.productName;
    QCOMPARE(got, names);
}

void TestStockCheckRecords::differences_data()
{
    QTest::addColumn<QList<double>>("pairs"); // book, counted, book, counted …
    QTest::addColumn<QList<bool>>("hasDiff");
    QTest::addColumn<int>("withDiff");
    QTest::addColumn<int>("shortages");
    QTest::addColumn<int>("surpluses");
    // The tolerance lies around 0.0001. Against a book quantity of 10, 10.0001 is still equal and
    // 10.00011 is not; against 5, 5.00005 is equal and 5.0002 is not. That makes two differences,
    // both surpluses.
    QTest::newRow("tolerance") << QList<double>{10, 10.0001, 10, 10.00011, 5, 5.00005, 5, 5.0002}
                               << QList<bool>{false, true, false, true} << 2 << 0 << 2;
    // Shortage means counted below book: 3 against 1.5 is short, 12 against 12.5 is over, and 7
    // against 7 enters none of the counts, giving 2, 1 and 1.
    QTest::newRow("shortage and surplus")
        << QList<double>{3, 1.5, 12, 12.5, 7, 7} << QList<bool>{true, true, false} << 2 << 1 << 1;
    QTest::newRow("no lines") << QList<double>{} << QList<bool>{} << 0 << 0 << 0;
}

void TestStockCheckRecords::differences()
{
    QFETCH(QList<double>, pairs);
    QFETCH(QList<bool>, hasDiff);
    QFETCH(int, withDiff);
    QFETCH(int, shortages);
    QFETCH(int, surpluses);
    QList<StockCheckItem> items;
    QList<bool> got;
    // Steps through the flat list two values at a time. Testing i + 1 keeps the second read in
    // range and lets the empty list pass without a single turn.
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        StockCheckItem item;
        item.bookQuantity = pairs[i];
        item.countedQuantity = pairs[i + 1];
        items << item;
        got << item.hasDiff();
    }
    QCOMPARE(got, hasDiff);
    QCOMPARE(StockCheckSummary::of(items), (StockCheckSummary{withDiff, shortages, surpluses}));
}

void TestStockCheckRecords::linesFromStock_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<qint64>("id");         // 0: no line
    QTest::addColumn<QStringList>("texts"); // name, 规格, unit, barcode
    QTest::addColumn<double>("book");
    // The id 101 belongs to the stock row, so the line must take the product's id 1. The product's
    // current name also beats the row's product_name, and the quantity "46" is read from text.
    QTest::newRow("stock row with product")
        << QByteArray(R"({"id":101,"product_id":1,"quantity":"46","product_name":"旧名",
                       "product":{"id":1,"name":"若羌灰枣","spec":"500g","unit":"袋","barcode":"6971234500011"}})")
        << qint64(1) << QStringList{"若羌灰枣", "500g", "袋", "6971234500011"} << 46.0;
    // The fractional id 7.9 is cut to 7, not rounded to 8. The row's quantity of 2.5 takes
    // precedence over the product's stock_qty of 9.
    QTest::newRow("product without name: the row's")
        << QByteArray(R"({"quantity":2.5,"product_name":"库尔勒香梨","product":{"id":7.9,"stock_qty":9}})") << qint64(7)
        << QStringList{"库尔勒香梨", "", "", ""} << 2.5;
    QTest::newRow("no quantity: the product's stock figure")
        << QByteArray(R"({"product":{"id":3,"name":"核桃","stock_qty":"18"}})") << qint64(3)
        << QStringList{"核桃", "", "", ""} << 18.0;
    QTest::newRow("a product record itself")
        << QByteArray(R"({"id":12,"name":"红花籽油","spec":"5L","unit":"桶","stock_qty":11})") << qint64(12)
        << QStringList{"红花籽油", "5L", "桶", ""} << 11.0;
    // With no product object, product_id must be preferred to id. Taking 1207 would book the count
    // against a different product.
    QTest::newRow("a stock row without its product names it by product_id")
        << QByteArray(R"({"id":1207,"product_id":12,"product_name":"红花籽油","quantity":3})") << qint64(12)
        << QStringList{"红花籽油", "", "", ""} << 3.0;
    // Without a usable product id there is no line to count, so the result is empty. A missing id,
    // 0 and null are handled alike, and the remaining cells of these rows are placeholders that
    // are not compared.
    QTest::newRow("no product id") << QByteArray(R"({"quantity":5,"product":{"name":"无编号"}})") << qint64(0)
                                   << QStringList{} << 0.0;
    QTest::newRow("id 0") << QByteArray(R"({"product":{"id":0,"name":"零"}})") << qint64(0) << QStringList{} << 0.0;
    QTest::newRow("id null") << QByteArray(R"({"product":{"id":null,"name":"空"}})") << qint64(0) << QStringList{}
                             << 0.0;
}

void TestStockCheckRecords::linesFromStock()
{
    QFETCH(QByteArray, entry);
    QFETCH(qint64, id);
    QFETCH(QStringList, texts);
    QFETCH(double, book);
    const std::optional<StockCheckLine> line = StockCheckLine::fromStock(erpJsonObject(entry.constData()));
    QCOMPARE(line.has_value(), id > 0);
    // The optional must not be dereferenced when empty, so rows that expect no line stop here.
    if (!line)
        return;
    QCOMPARE(line->productId, id);
    QCOMPARE((QStringList{line->name, line->spec, line->unit, line->barcode}), texts);
    QCOMPARE(line->bookQuantity, book);
    // A line made from stock starts with its count unentered; the book quantity is not copied into
    // the count field.
    QVERIFY(line->countBlank());
}

void TestStockCheckRecords::linesFromAPick_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<double>("book");
    // The book quantity: the data's "quantity", else the product's "stock_qty", else 0.
    QTest::newRow("data's quantity") << QByteArray(R"({"quantity":4,"product":{"id":9,"name":"哈密瓜","stock_qty":1}})")
                                     << qint64(9) << 4.0;
    QTest::newRow("product's stock figure")
        << QByteArray(R"({"product":{"id":9,"name":"哈密瓜","stock_qty":"1.5"}})") << qint64(9) << 1.5;
    // Quantities inside a nested stock list are not added up or picked from; the book quantity
    // stays 0 instead of becoming 3.
    QTest::newRow("neither") << QByteArray(R"({"product":{"id":9,"name":"哈密瓜","stock":[{"quantity":3}]}})")
                             << qint64(9) << 0.0;
    // The data may be the product record itself, with its id given as text: "22" becomes 22.
    QTest::newRow("the product itself") << QByteArray(R"({"id":"22","name":"玫瑰花馕","stock_qty":18})") << qint64(22)
                                        << 18.0;
    QTest::newRow("no id") << QByteArray(R"({"product":{"name":"无编号"}})") << qint64(0) << 0.0;
}

void TestStockCheckRecords::linesFromAPick()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, id);
    QFETCH(double, book);
    const std::optional<StockCheckLine> line = StockCheckLine::fromPicked(erpJsonObject(data.constData()));
    QCOMPARE(line.has_value(), id > 0);
    if (line) {
        QCOMPARE(line->productId, id);
        QCOMPARE(line->bookQuantity, book);
    }
}

void TestStockCheckRecords::lineCounts_data()
{
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QString>("remark");
    // Filled and unreadable together separate three cases: blank is neither, a number is filled,
    // and text that is not a number is unreadable. They are not opposites, so one cannot be
    // derived from the other.
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QByteArray>("item");
    // An untouched line reports the book quantity, here the 12 set in lineCounts, as the actual
    // one, so leaving it blank means no difference and not a count of zero.
    QTest::newRow("blank: the book quantity")
        << ""
        << "" << false << false << QByteArray(R"({"product_id":5,"actual_quantity":12})");
    QTest::newRow("blanks around") << " 10 "
                                   << " 破损 " << true << false
                                   << QByteArray(R"({"product_id":5,"actual_quantity":10,"remark":"破损"})");
    // A remark of spaces trims to nothing, and then the key is left out of the item altogether
    // instead of being sent empty.
    QTest::newRow("a reason of spaces is no reason")
        << "12.5"
        << "   " << true << false << QByteArray(R"({"product_id":5,"actual_quantity":12.5})");
    QTest::newRow("a lone dot does not read") << "."
                                              << "" << false << true << QByteArray();
    // The decimal separator is a dot; "1,5" is flagged as unreadable and is not taken as 1.5 or
    // 15.
    QTest::newRow("decimal comma does not read") << "1,5"
                                                 << "" << false << true << QByteArray();
}

void TestStockCheckRecords::lineCounts()
{
    QFETCH(QString, counted);
    QFETCH(QString, remark);
    QFETCH(bool, filled);
    QFETCH(bool, unreadable);
    QFETCH(QByteArray, item);
    StockCheckLine line;
    line.productId = 5;
    line.bookQuantity = 12;
    line.counted = counted;
    line.remark = remark;
    QCOMPARE(line.actualValue().has_value(), filled);
    QCOMPARE(line.countUnreadable(), unreadable);
    // Unreadable rows leave the item cell empty, and toItem is not called for them. For the others
    // the whole object is compared, so an extra key fails as surely as a wrong value.
    if (!item.isEmpty())
        QCOMPARE(line.toItem(), erpJsonObject(item.constData()));
}

void TestStockCheckRecords::signedTexts_data()
{
    QTest::addColumn<double>("difference");
    QTest::addColumn<QString>("text");
    // Whole numbers print without decimals and zero carries no sign, while fractions get two
    // decimals, as in "+0.50".
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("shortage") << -2.0 << "-2";
    QTest::newRow("surplus") << 0.5 << "+0.50";
    // The sign and the decimals follow the value before rounding: 0.001 rounds to 0.00 but still
    // shows as a surplus, which keeps it apart from a true "0".
    QTest::newRow("below a hundredth") << 0.001 << "+0.00";
    QTest::newRow("fraction shortage") << -1.5 << "-1.50";
}

void TestStockCheckRecords::signedTexts()
{
    QFETCH(double, difference);
    QFETCH(QString, text);
    QCOMPARE(stockCheckSignedText(difference), text);
}

// Supplies main() and runs the class. The moc include after it is needed because the Q_OBJECT
// class is declared in a source file and not in a header; without it the meta-object code would be
// missing at link time.
QTEST_MAIN(TestStockCheckRecords)
#include "tst_stock_check_records.moc"
