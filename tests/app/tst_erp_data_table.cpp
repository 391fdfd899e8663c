/*
 * Tests the ERP data table at two levels: the pure function that shares out column widths, and the
 * widget that applies it to real rows. Two row types with their column factories feed the widget
 * tests, while data-driven slots hand plain numbers to the layout function. A typical widget test
 * builds a table, sets rows, shows it, brings the viewport to an exact width and then compares
 * header sections, cell rectangles or the results of clicks. The expected numbers are derived from
 * the base widths in the factories, so the two must change together. Layout and scroll positions
 * are read only after the event loop has run, except where a test is about the state before that.
 */
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/tokens/erp_text.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Row type of the category table. The id also serves as the figure in the count column, and the
// active flag decides both the status badge and whether the delete button is enabled.
struct Item {
    qint64 id = 0;
    QString name;
    QString second;
    bool active = true;
};

// The columns of the category page: a flexible name and five fixed ones.
QList<ErpColumn<Item>> categoryColumns(std::function<void(const Item &, const QString &)> act = {})
{
    // The base widths add up to 280 + 160 + 80 + 64 + 76 + 104 = 764, and the expected sizes in
    // the layout tests are worked out from that sum. The trailing true on the first column marks
    // it flexible, so it takes the spare width.
    QList<ErpColumn<Item>> cols;
    cols.append({"分类名称", 280, [](const Item &i) { return ErpCell::twoLine(i.name, i.second); },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({"维吾尔语名", 160, [](const Item &i) { return ErpCell::plain(i.second); }});
    cols.append({"商品数", 80, [](const Item &i) { return ErpCell::mono(QString::number(i.id)); },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({"排序", 64, [](const Item &) { return ErpCell::mono("0"); }, Qt::AlignRight | Qt::AlignVCenter});
    cols.append({"状态", 76, [](const Item &i) { return ErpCell::badge(i.active ? "启用" : "停用", Qt::darkGreen); },
                 Qt::AlignCenter});
    cols.append({"", 104,
                 [act](const Item &i) {
                     // The order fixes the indexes the tests pass to actionRect: 0 is edit, 1 is
                     // toggle, 2 is delete. The last value of an action is its enabled state; it
                     // is false only for delete on an inactive item, such as item 2.
                     QList<ErpCellAction> actions;
                     for (const char *name : {"edit", "toggle", "delete"})
                         actions.append({name,
                                         name,
                                         "edit",
                                         {},
                                         [act, i, name] {
                                             // The factory may be called without a handler, and
                                             // calling an empty std::function throws. The callback
                                             // holds its own copies of the handler and the item,
                                             // so it does not depend on the reference the cell
                                             // reader was given.
                                             if (act)
                                                 act(i, name);
                                         },
                                         !(QString(name) == "delete" && !i.active)});
                     return ErpCell::buttons(actions);
                 },
                 Qt::AlignRight | Qt::AlignVCenter});
    // The column kind, not the buttons its cells return, makes the view pin the column and head it
    // "操作" in place of the empty title.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// Row type of the finance book. The automatic flag replaces the delete button by a dash, which
// gives an action column whose cells are not all buttons.
struct Entry {
    QString name;
    QString remark;
    double amount = 0;
    bool automatic = false;
};

// A finance book's columns: a flexible name, a remark, an amount, a time, a status and the row's action, which an
// automatic entry does not offer.
QList<ErpColumn<Entry>> bookColumns()
{
    // Indexes used by the tests: 0 name, 1 remark, 2 amount, 3 time, 4 status, 5 action. Only the
    // first two are texts that may be elided; the amount may shrink only as far as its content
    // allows.
    QList<ErpColumn<Entry>> cols;
    cols.append({"往来单位", 240, [](const Entry &e) { return ErpCell::plain(e.name); },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({"备注", 200, [](const Entry &e) { return ErpCell::plain(e.remark); }});
    cols.append(
        {"金额", 116, [](const Entry &e) { return ErpCell::money(e.amount); }, Qt::AlignRight | Qt::AlignVCenter});
    cols.append({"时间", erpTimeColumnWidth(),
                 [](const Entry &) { return ErpCell::mono(QStringLiteral("2026-12-27 11:12:13")); }});
    cols.append({"状态", 76, [](const Entry &) { return ErpCell::badge("未结清", Qt::red); }, Qt::AlignCenter});
    cols.append({QString(), 60, [](const Entry &e) {
                     // This yields a plain text cell inside a column that is still declared as the
                     // action column, the case actionColumnIsPinnedByItsKind relies on.
                     if (e.automatic)
                         return ErpCell::plain(QStringLiteral("—"));
                     return ErpCell::buttons({{"delete", "删除", "delete_outline", {}, [] {}}});
                 }});
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

QList<Entry> entries()
{
    // The first entry has a name and a remark too long for narrowed columns, so it shows eliding
    // and tool tips; it is also the automatic one. The second is short enough to stay whole and
    // offers the delete button. Tests address them as rows 0 and 1.
    return {{QStringLiteral("乌鲁木齐天山区百货批发有限责任公司"), QStringLiteral("十二月货款，按合同分三次付清余款"),
             12548.15, true},
            {QStringLiteral("喀什"), QStringLiteral("零钱"), 8, false}};
}

double sumOf(const QList<int> &widths)
{
    double sum = 0;
    for (int w : widths)
        sum += w;
    return sum;
}

QList<Item> itemsUpTo(int n)
{
    QList<Item> out;
    // Ids start at 1, so row r holds id r + 1. Odd ids are active: row 0 (id 1) is enabled and row
    // 1 (id 2) is not. With n = 0 the list is empty.
    for (int i = 1; i <= n; ++i)
        out.append({i, QStringLiteral("分类%1").arg(i), QStringLiteral("ئۇيغۇر %1").arg(i), i % 2 == 1});
    return out;
}

// Resizes the table so that its viewport is `width` wide.
void setViewportWidth(ErpDataTableView &table, int width)
{
    // The difference between table and viewport width is what the frame and a vertical scroll bar
    // take up. Adding it to the wanted width gives the outer size. The events must run before the
    // viewport is read again.
    table.resize(width + (table.width() - table.viewport()->width()), 400);
    QApplication::processEvents();
    // The first resize can make a scroll bar come or go, which changes the difference just used. A
    // second pass corrects the outer width by the error that remains.
    if (table.viewport()->width() != width) {
        table.resize(table.width() + width - table.viewport()->width(), 400);
        QApplication::processEvents();
    }
}

QList<int> sectionSizes(const ErpDataTableView &table)
{
    // Sizes are listed by logical index, which is the order in which the columns were declared.
    QList<int> out;
    for (int i = 0; i < table.horizontalHeader()->count(); ++i)
        out << table.horizontalHeader()->sectionSize(i);
    return out;
}

} // namespace

// The data-driven test keeps lists of this type in its table and QFETCH reads them back through
// the meta-type system, so the type has to be known there. The macro must stand outside any
// namespace.
Q_DECLARE_METATYPE(ErpColumnRoom)

class TestErpDataTable : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data: the latter fills the
    // table first, then the test runs once per row of it. Renaming one without the other breaks
    // the pair.
    void columnLayout_data();
    void columnLayout();
    void viewLaysOutColumns();
    void fittingLayout_data();
    void fittingLayout();
    void narrowTableScrollsSideways();
    void narrowTableGivesUpTextWidthFirst();
    void textColumnKeepsTheLeastItsPageDeclares();
    void rowsBeyondTheFirstAreMeasuredOnTheNextTurn();
    void rowActionsStayPinnedAtTheRight();
    void actionColumnIsPinnedByItsKind();
    void timeColumnsHoldATimeToTheSecond();
    void fixedHeights();
    void cellsAreReadFromTheModel();
    void rowTapsAndActions();
    void labelledActionsAndStruckText();
    void appendingKeepsWidgetCount();
    void fadedRowsPaintTheirCellsFainter();
};

void TestErpDataTable::columnLayout_data()
{
    // The names and types declared here must match the QFETCH lines of columnLayout, which look
    // the values up by name.
    QTest::addColumn<QList<double>>("base");
    QTest::addColumn<QList<bool>>("flex");
    QTest::addColumn<double>("available");
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<double>("tableWidth");
    QTest::addColumn<QList<double>>("weights");
    // With 1000 available the spare is 1000 - 764 = 236, all of it for the name: 280 + 236 = 516.
    const QList<double> category{280, 160, 80, 64, 76, 104};
    const QList<bool> nameFlex{true, false, false, false, false, false};
    QTest::newRow("1000 wide") << category << nameFlex << 1000.0 << QList<double>{516, 160, 80, 64, 76, 104} << 1000.0
                               << QList<double>{};
    QTest::newRow("exactly the sum") << category << nameFlex << 764.0 << category << 764.0 << QList<double>{};
    // This overload never narrows a column: below the sum the base widths stand, and the table
    // width is their 764 rather than the 600 available.
    QTest::newRow("narrower than the sum") << category << nameFlex << 600.0 << category << 764.0 << QList<double>{};
    // The spare 600 - 500 = 100 is halved between the two flexible columns. An empty list of
    // weights means equal shares.
    QTest::newRow("two flexible, 100 spare") << QList<double>{200, 100, 200} << QList<bool>{true, false, true} << 600.0
                                             << QList<double>{250, 100, 250} << 600.0 << QList<double>{};
    // Half pixels are kept in the result; turning them into whole pixels is left to the view, as
    // viewLaysOutColumns checks.
    QTest::newRow("odd spare shared") << QList<double>{100, 100} << QList<bool>{true, true} << 301.0
                                      << QList<double>{150.5, 150.5} << 301.0 << QList<double>{};
    // With nothing flexible the columns stay at 150 together, yet the table width still reports
    // the full 400.
    QTest::newRow("spare, nothing flexible") << QList<double>{100, 50} << QList<bool>{false, false} << 400.0
                                             << QList<double>{100, 50} << 400.0 << QList<double>{};
    QTest::newRow("no columns") << QList<double>{} << QList<bool>{} << 300.0 << QList<double>{} << 300.0
                                << QList<double>{};
    // Weighted shares: a name column taking twice what each figure column takes.
    QTest::newRow("weights 4:2:2:2") << QList<double>{0, 0, 0, 0} << QList<bool>{true, true, true, true} << 500.0
                                     << QList<double>{200, 100, 100, 100} << 500.0 << QList<double>{4, 2, 2, 2};
    // The spare is 530 - 230 = 300, shared 4:2 among the flexible columns: 100 + 200 and 50 + 100.
    // The weight 9 belongs to a fixed column and must not count in the total.
    QTest::newRow("weights beside fixed columns")
        << QList<double>{100, 80, 50} << QList<bool>{true, false, true} << 530.0 << QList<double>{300, 80, 150} << 530.0
        << QList<double>{4, 9, 2};
    // Weights 0 and 1 act as 1 and 1, so the spare 200 is split into 100 and 100. A flexible
    // column therefore cannot be left without a share by a zero weight.
    QTest::newRow("a weight of 0 counts as 1") << QList<double>{100, 100} << QList<bool>{true, true} << 400.0
                                               << QList<double>{200, 200} << 400.0 << QList<double>{0, 1};
    // Weights share out spare width only; when 50 is missing, both columns keep their base widths
    // and the table is 300 wide.
    QTest::newRow("no room: weights change nothing") << QList<double>{200, 100} << QList<bool>{true, true} << 250.0
                                                     << QList<double>{200, 100} << 300.0 << QList<double>{4, 2};
}

void TestErpDataTable::columnLayout()
{
    QFETCH(QList<double>, base);
    QFETCH(QList<bool>, flex);
    QFETCH(double, available);
    QFETCH(QList<double>, widths);
    QFETCH(double, tableWidth);
    QFETCH(QList<double>, weights);
    const ErpColumnLayout layout = erpColumnLayout(base, flex, available, weights);
    QCOMPARE(layout.widths, widths);
    QCOMPARE(layout.tableWidth, tableWidth);
}

void TestErpDataTable::viewLaysOutColumns()
{
    ErpDataTable<Item> table(categoryColumns());
    table.setRows(itemsUpTo(3));
    table.show();
    setViewportWidth(table, 1000);
    QCOMPARE(table.viewport()->width(), 1000);
    QCOMPARE(sectionSizes(table), (QList<int>{516, 160, 80, 64, 76, 104}));
    QCOMPARE(table.tableWidth(), 1000);
    QCOMPARE(table.horizontalScrollBar()->maximum(), 0);

    // Redone when the width changes; odd shares are rounded so that the columns fill the width.
    QList<ErpColumn<Item>> two = categoryColumns();
    // Two columns now share 865 - 764 = 101, or 50.5 each, giving 330.5 and 210.5. In whole pixels
    // these must become 331 and 210: with the fixed 324 that makes exactly 865, where rounding
    // both up would overshoot by one.
    two[1].flex = true;
    table.setColumns(two);
    setViewportWidth(table, 865);
    QCOMPARE(sectionSizes(table), (QList<int>{331, 210, 80, 64, 76, 104}));
    QCOMPARE(table.tableWidth(), 865);
}

void TestErpDataTable::fittingLayout_data()
{
    using Yield = ErpColumnRoom::Yield;
    QTest::addColumn<QList<ErpColumnRoom>>("rooms");
    QTest::addColumn<double>("available");
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<double>("tableWidth");
    // A room starts with the wanted width and the least width, followed by its turn in giving up
    // width and whether it takes the spare.
    const ErpColumnRoom name{280, 84, Yield::first, true, 1};
    const ErpColumnRoom remark{160, 84, Yield::second, false, 1};
    // Used in "then the widest texts": the sum is 780, so 260 is missing at 520. The name gives
    // 196 and 64 remains. The remark falls from 160 to 120, level with this column, and the last
    // 24 is halved, leaving both at 108.
    const ErpColumnRoom code{120, 84, Yield::second, false, 1};
    // In "figures last" 660 - 380 = 280 is missing. The name gives 196 and the remark 76, so only
    // 8 is left for this column to give: 116 becomes 108, still above its least 90.
    const ErpColumnRoom amount{116, 90, Yield::last, false, 1};
    const ErpColumnRoom actions{104, 104, Yield::never, false, 1};
    // The sum is 280 + 160 + 116 + 104 = 660, so 100 is spare and the name grows to 380.
    QTest::newRow("spare goes to the flexible")
        << QList<ErpColumnRoom>{name, remark, amount, actions} << 760.0 << QList<double>{380, 160, 116, 104} << 760.0;
    // Now 100 is missing. The name can give that much alone, so it drops to 180 and the others are
    // untouched.
    QTest::newRow("the flexible give up first")
        << QList<ErpColumnRoom>{name, remark, amount, actions} << 560.0 << QList<double>{180, 160, 116, 104} << 560.0;
    // The name at its minimum (196 given), then the other texts the widest first to a common level: 64 more.
    QTest::newRow("then the widest texts") << QList<ErpColumnRoom>{name, remark, code, amount, actions} << 520.0
                                           << QList<double>{84, 108, 108, 116, 104} << 520.0;
    // The remark gives the missing 30 and ends at 130, still wider than the 120 of the other text,
    // which therefore keeps its width although both yield at the same turn.
    QTest::newRow("the widest text alone when it is enough")
        << QList<ErpColumnRoom>{remark, code} << 250.0 << QList<double>{130, 120} << 250.0;
    // Texts at their minimum, then the figures to what their content needs; the rest scrolls sideways.
    QTest::newRow("figures last, down to their content")
        << QList<ErpColumnRoom>{name, remark, amount, actions} << 380.0 << QList<double>{84, 84, 108, 104} << 380.0;
    // The least widths add up to 84 + 84 + 90 + 104 = 362. The result stops there and exceeds the
    // 300 available, which is what makes the view scroll.
    QTest::newRow("too narrow for the minimums: scrolls")
        << QList<ErpColumnRoom>{name, remark, amount, actions} << 300.0 << QList<double>{84, 84, 90, 104} << 362.0;
    QTest::newRow("an action column never gives")
        << QList<ErpColumnRoom>{actions} << 50.0 << QList<double>{104} << 104.0;
    // A least width of 84 must not widen a column that only wants 60. It stays at 60, and the
    // missing 176 - 150 = 26 comes from the amount, which lands exactly on its least 90.
    QTest::newRow("a minimum above the width keeps the width")
        << QList<ErpColumnRoom>{{60, 84, Yield::second, false, 1}, amount} << 150.0 << QList<double>{60, 90} << 150.0;
}

void TestErpDataTable::fittingLayout()
{
    QFETCH(QList<ErpColumnRoom>, rooms);
    QFETCH(double, available);
    QFETCH(QList<double>, widths);
    QFETCH(double, tableWidth);
    const ErpColumnLayout layout = erpColumnLayout(rooms, available);
    // A failed QCOMPARE leaves the function, so the loop below cannot index past the end of a
    // shorter result.
    QCOMPARE(layout.widths.size(), widths.size());
    // The widths are compared with a tolerance because levelling and sharing are done in floating
    // point.
    for (qsizetype i = 0; i < widths.size(); ++i)
        QVERIFY2(qAbs(layout.widths[i] - widths[i]) < 0.01,
                 qPrintable(QStringLiteral("column %1: %2, not %3").arg(i).arg(layout.widths[i]).arg(widths[i])));
    QVERIFY(qAbs(layout.tableWidth - tableWidth) < 0.01);
}

void TestErpDataTable::narrowTableScrollsSideways()
{
    ErpDataTable<Item> table(categoryColumns());
    table.setRows(itemsUpTo(3));
    table.show();
    // Narrower than what the columns need even when narrowed: they keep their least widths and scroll.
    setViewportWidth(table, 300);
    const QList<int> least = sectionSizes(table);
    QVERIFY(sumOf(least) > 300);
    QCOMPARE(table.tableWidth(), int(sumOf(least)));
    QCOMPARE(least.last(), 104); // the actions never give up width
    QVERIFY(table.horizontalScrollBar()->maximum() > 0);
    table.horizontalScrollBar()->setValue(40);
    QApplication::processEvents();
    // Header and rows move together.
    QCOMPARE(table.horizontalHeader()->offset(), 40);
    QCOMPARE(table.visualRect(table.model()->index(0, 1)).left(), least[0] - 40);
    // Scrolled to its end, nothing lies under the pinned column.
    table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    QCOMPARE(table.pinnedColumn(), 5);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. At the end of the
    // scroll range the last data column ends where the pinned one begins, at 300 - 104 = 196;
    // without room reserved for the pinned column it would stay partly covered.
    QCOMPARE(table.visualRect(table.model()->index(0, 4)).right() + 1, table.viewport()->width() - 104);
}

void TestErpDataTable::narrowTableGivesUpTextWidthFirst()
{
    ErpDataTable<Entry> table(bookColumns());
    table.setRows(entries());
    table.show();
    setViewportWidth(table, 1200);
    const QList<int> wide = sectionSizes(table);
    // The width of the four columns that are not texts. The time column depends on the font, so it
    // is asked for rather than written as a number.
    const int figures = int(erpTimeColumnWidth()) + 116 + 76 + 60;
    QVERIFY(wide[0] > 240);
    QVERIFY(table.cutColumns().isEmpty());
    QVERIFY(table.toolTipAt(0, 0).isEmpty()); // shown whole: no tool tip

    // 150 narrower than the sum of the base widths: the name alone gives them up, elided with its tool tip.
    const int base = 240 + 200 + figures;
    setViewportWidth(table, base - 150);
    QList<int> sizes = sectionSizes(table);
    // The name gives all that is missing: 240 - 150 = 90.
    QCOMPARE(sizes[0], 90);
    QCOMPARE(sizes.mid(1), (QList<int>{200, 116, int(erpTimeColumnWidth()), 76, 60}).mid(0, 5));
    QCOMPARE(table.tableWidth(), base - 150);
    QCOMPARE(table.horizontalScrollBar()->maximum(), 0);
    // The value -1 means that no column is pinned, since the table still fits its viewport.
    QCOMPARE(table.pinnedColumn(), -1);
    QCOMPARE(table.toolTipAt(0, 0), entries()[0].name);
    QVERIFY(table.toolTipAt(1, 0).isEmpty()); // a short name is whole
    // An elided name is not counted as cut, because its tool tip gives the full text.
    QVERIFY(table.cutColumns().isEmpty());

    // Narrower still: the name at its least width, then the remark; the amount, time, badge and action keep theirs.
    setViewportWidth(table, base - 250);
    sizes = sectionSizes(table);
    QCOMPARE(sizes[0], int(ErpDataTableView::kElideMinimum));
    // The name gives 240 less its minimum, and the remark gives what is then still missing from
    // 250.
    QCOMPARE(sizes[1], 200 - (250 - (240 - int(ErpDataTableView::kElideMinimum))));
    QCOMPARE(sizes.mid(2), (QList<int>{116, int(erpTimeColumnWidth()), 76, 60}));
    QCOMPARE(table.toolTipAt(0, 1), entries()[0].remark);
    QVERIFY(table.toolTipAt(0, 2).isEmpty());
    QVERIFY(table.cutColumns().isEmpty());

    // With both texts at their least, the figures give what their content does not need, and no more.
    setViewportWidth(table, 2 * int(ErpDataTableView::kElideMinimum) + figures - 30);
    sizes = sectionSizes(table);
    // Both texts stand at their minimum, so the 30 still missing has to come from the figures. The
    // amount must shrink, but no figure may fall below its measured content.
    QVERIFY(sizes[2] < 116);
    QVERIFY(sizes[2] >= table.contentWidth(2));
    QVERIFY(sizes[3] >= table.contentWidth(3)); // a time stays whole
    QVERIFY(sizes[4] >= table.contentWidth(4));
    QCOMPARE(sizes[5], 60);
    QVERIFY(table.cutColumns().isEmpty());
}

void TestErpDataTable::textColumnKeepsTheLeastItsPageDeclares()
{
    QList<ErpColumn<Entry>> columns = bookColumns();
    // Raises the width at which the name stops yielding; the remark keeps the general elide
    // minimum.
    columns[0].minimum = 150;
    ErpDataTable<Entry> table(columns);
    table.setRows(entries());
    table.show();
    const int figures = int(erpTimeColumnWidth()) + 116 + 76 + 60;
    const int base = 240 + 200 + figures;

    // 150 too wide: the name gives up 90 down to its 150, the remark the other 60.
    setViewportWidth(table, base - 150);
    QList<int> sizes = sectionSizes(table);
    QCOMPARE(sizes[0], 150);
    QCOMPARE(sizes[1], 140);
    QCOMPARE(sizes.mid(2), (QList<int>{116, int(erpTimeColumnWidth()), 76, 60}));
    QCOMPARE(table.tableWidth(), base - 150);
    QVERIFY(table.cutColumns().isEmpty());

    // Past the remark's least, the figures give what they can spare before the name goes below its 150.
    setViewportWidth(table, base - 250);
    sizes = sectionSizes(table);
    QCOMPARE(sizes[0], 150);
    QCOMPARE(sizes[1], int(ErpDataTableView::kElideMinimum));
    // Of the 250 missing, the name gives 90 and the remark goes down to the elide minimum. That is
    // not enough, so the amount has to give the rest while the name holds its 150.
    QVERIFY(sizes[2] < 116);
    QCOMPARE(table.horizontalScrollBar()->maximum(), 0);
    QVERIFY(table.cutColumns().isEmpty());

    // Names that need less than the least are narrowed to what they need.
    table.setRows({{QStringLiteral("喀什"), QStringLiteral("十二月货款，按合同分三次付清余款"), 8, false}});
    setViewportWidth(table, base - 250);
    // The declared least protects long names only. It does not hold a column open when its longest
    // content needs less.
    QCOMPARE(table.columnWidth(0), table.contentWidth(0));
    QVERIFY(table.columnWidth(0) < 150);
}

void TestErpDataTable::rowsBeyondTheFirstAreMeasuredOnTheNextTurn()
{
    // The widest amount lies past the rows measured at once (row 150 of 300): its column still takes its width, on the
    // next turn of the event loop, and a query asked before that turn sees the whole measure.
    QList<Entry> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({QStringLiteral("喀什"), QStringLiteral("零钱"), 8, false});
    rows[150].amount = 123456789.5;
    // Guards the test itself: row 150 must lie past the rows read at once and within those read
    // later. If either constant changes so that this no longer holds, the test would prove
    // nothing.
    QVERIFY(150 >= ErpDataTableView::kMeasuredFirst && 150 < ErpDataTableView::kMeasuredRows);
    ErpDataTable<Entry> narrow(bookColumns());
    narrow.setRows(rows.mid(0, 1));
    // The reference is the content width of the amount column when it holds only the short figure
    // 8.
    const int small = narrow.contentWidth(2);

    // A fresh table is used for the two cases because asking for contentWidth completes the
    // measure, which would spoil the case that waits for the event loop.
    for (const bool askFirst : {false, true}) {
        ErpDataTable<Entry> table(bookColumns());
        table.show();
        setViewportWidth(table, 1200);
        table.setRows(rows);
        if (askFirst) {
            QVERIFY(table.contentWidth(2) > small); // before any turn of the loop
        } else {
            // Not read yet: the column widens on a later turn, by itself.
            const int before = table.horizontalHeader()->sectionSize(2);
            // Turns the event loop until the section has grown or the time runs out. Reading the
            // header, not contentWidth, keeps the query from triggering the measure being waited
            // for.
            QTRY_VERIFY(table.horizontalHeader()->sectionSize(2) > before);
        }
        QVERIFY(table.contentWidth(2) > small);
        QVERIFY(table.horizontalHeader()->sectionSize(2) >= table.contentWidth(2));
        QVERIFY(table.cutColumns().isEmpty());
    }
}

void TestErpDataTable::rowActionsStayPinnedAtTheRight()
{
    // Declared before the table, whose callbacks hold a reference to it, so that it outlives them.
    QStringList acted;
    ErpDataTable<Item> table(categoryColumns([&acted](const Item &i, const QString &name) {
        acted << QStringLiteral("%1:%2").arg(i.id).arg(name);
    }));
    table.setRows(itemsUpTo(3));
    table.show();
    // Wide enough: nothing pinned, the actions where they stand.
    setViewportWidth(table, 900);
    // 900 is more than the 764 of the base widths, so the table need not scroll and the action
    // column stays an ordinary one.
    QCOMPARE(table.pinnedColumn(), -1);
    QCOMPARE(table.shownCellRect(0, 5), table.visualRect(table.model()->index(0, 5)));

    // Narrower than the table's least width: the action column stays at the right edge whatever the sideways scroll.
    setViewportWidth(table, 300);
    QCOMPARE(table.pinnedColumn(), 5);
    // Start, middle and end of the scroll range: the pinned cell and its buttons have to stay at
    // the same place for all three.
    for (int offset : {0, 120, table.horizontalScrollBar()->maximum()}) {
        table.horizontalScrollBar()->setValue(offset);
        QApplication::processEvents();
        const QRect cell = table.shownCellRect(1, 5);
        QCOMPARE(cell.right() + 1, table.viewport()->width());
        QCOMPARE(cell.width(), 104);
        const QRect toggle = table.actionRect(1, 5, 1);
        QVERIFY(table.viewport()->rect().contains(toggle));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, toggle.center());
        // Row 1 holds id 2 and button 1 is toggle. Taking the entry out leaves the list empty, so
        // the next offset needs a click of its own to pass.
        QCOMPARE(acted.takeLast(), QStringLiteral("2:toggle"));
    }
    // The columns under it are reached by scrolling; the pinned column is painted over them.
    table.horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    // Unscrolled, the status column reaches under the pinned one, so the two really overlap when
    // the table is painted.
    QVERIFY(table.visualRect(table.model()->index(0, 4)).right() > table.viewport()->width() - 104);
    QVERIFY(!table.grab().isNull());
}

void TestErpDataTable::actionColumnIsPinnedByItsKind()
{
    // The first row is automatic and offers no action; the column is still the action column, headed "操作".
    ErpDataTable<Entry> table(bookColumns());
    table.setRows(entries());
    // Confirms that the first row shows a dash, so that the pinning below cannot come from the
    // kind of its cell.
    QCOMPARE(table.cellAt(0, 5).kind, ErpCell::Kind::Text);
    QCOMPARE(table.model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("操作"));
    table.show();
    setViewportWidth(table, 320);
    QVERIFY(table.horizontalScrollBar()->maximum() > 0);
    QCOMPARE(table.pinnedColumn(), 5);
    QCOMPARE(table.shownCellRect(1, 5).right() + 1, table.viewport()->width());
    QVERIFY(table.viewport()->rect().contains(table.actionRect(1, 5, 0)));

    // A last column of buttons that is not declared an action column is not pinned, whatever its rows hold.
    QList<ErpColumn<Entry>> undeclared = bookColumns();
    // Only the declared kind changes; the cells still return buttons.
    undeclared.last().kind = ErpColumnKind::data;
    table.setColumns(undeclared);
    // Drops the automatic entry, so that row 0 now holds real buttons and the column would be
    // pinned if cells decided it.
    table.setRows(entries().mid(1));
    QApplication::processEvents();
    QCOMPARE(table.cellAt(0, 5).kind, ErpCell::Kind::Actions);
    QVERIFY(table.horizontalScrollBar()->maximum() > 0);
    QCOMPARE(table.pinnedColumn(), -1);
    QVERIFY(table.model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty());
}

void TestErpDataTable::timeColumnsHoldATimeToTheSecond()
{
    // The column width and the cell font take the same size here, since a width worked out for one
    // size need not hold the text in another.
    for (qreal size : {10.5, 12.0}) {
        QList<ErpColumn<Item>> cols{
            {"时间", erpTimeColumnWidth(size), [size](const Item &) {
                 return ErpCell::mono(QStringLiteral("2026-12-27 11:12:13"), {}, size);
             }}};
        ErpDataTable<Item> table(cols);
        table.setRows(itemsUpTo(1));
        table.show();
        setViewportWidth(table, 100); // narrower than the column: the column keeps its width
        const QFont mono = ErpText::mono(size).font();
        // The text has the column width less an inset on both sides, so the comparison is with
        // that inner width.
        QVERIFY(table.columnWidth(0) - 2 * ErpDataTableView::kCellInset >=
                QFontMetrics(mono).horizontalAdvance(QStringLiteral("2026-12-27 11:12:13")));
    }
}

void TestErpDataTable::fixedHeights()
{
    ErpDataTable<Item> table(categoryColumns());
    table.show();
    setViewportWidth(table, 900);
    QCOMPARE(table.horizontalHeader()->height(), 39); // 38 and the divider
    QCOMPARE(table.model()->rowCount(), 0);
    QVERIFY(!table.grab().isNull()); // an empty table paints its header alone

    table.setRows(itemsUpTo(50));
    QApplication::processEvents();
    // The first, second and last rows stand for all fifty.
    for (int r : {0, 1, 49})
        QCOMPARE(table.rowHeight(r), 36);
    // Two rows of 36 lie above row 2, so it starts at 72, with no gap between rows.
    QCOMPARE(table.rowViewportPosition(2), 72);
    QVERIFY(!table.grab().isNull());
}

void TestErpDataTable::cellsAreReadFromTheModel()
{
    ErpDataTable<Item> table(categoryColumns());
    table.setRows(itemsUpTo(2));
    // The same model pointer is used to the end of the test, so it also checks that new columns
    // and appended rows are served by this model rather than by a replacement.
    const QAbstractItemModel *m = table.model();
    QCOMPARE(m->columnCount(), 6);
    QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("分类名称"));
    QCOMPARE(m->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    // A two-line cell gives its text as both lines joined by a line break.
    QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("分类1\nئۇيغۇر 1"));
    QCOMPARE(m->data(m->index(1, 2)).toString(), QStringLiteral("2"));
    QCOMPARE(m->data(m->index(0, 4)).toString(), QStringLiteral("启用"));
    QCOMPARE(m->data(m->index(1, 4)).toString(), QStringLiteral("停用"));
    QCOMPARE(table.cellAt(0, 5).kind, ErpCell::Kind::Actions);
    QCOMPARE(table.cellAt(0, 5).actions.size(), 3);

    // Row colours: none means no colour of its own.
    table.setRowColor([](const Item &i) -> std::optional<QColor> {
        return i.id == 2 ? std::optional<QColor>(QColor(Qt::yellow)) : std::nullopt;
    });
    QCOMPARE(table.tableModel()->rowColorAt(0), std::optional<QColor>());
    QCOMPARE(table.tableModel()->rowColorAt(1), std::optional<QColor>(QColor(Qt::yellow)));

    // A running number follows the rows as they grow.
    QList<ErpColumn<Item>> numbered = categoryColumns();
    // The plain cell reader is left empty, because this column is filled by the reader that also
    // receives the row number.
    ErpColumn<Item> position{"#", 44, {}, Qt::AlignCenter};
    position.cellAtRow = [](const Item &, int row) { return ErpCell::plain(QString::number(row + 1)); };
    numbered.prepend(position);
    table.setColumns(numbered);
    // Skipping the first two leaves just item 3, which becomes row 2. The prepended column moves
    // the name to column 1.
    table.appendRows(itemsUpTo(3).mid(2));
    QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("1"));
    QCOMPARE(m->data(m->index(2, 0)).toString(), QStringLiteral("3"));
    QCOMPARE(m->data(m->index(2, 1)).toString(), QStringLiteral("分类3\nئۇيغۇر 3"));
}

void TestErpDataTable::rowTapsAndActions()
{
    QStringList done;
    ErpDataTable<Item> table(
        categoryColumns([&done](const Item &i, const QString &what) { done << what + QString::number(i.id); }));
    table.setRows(itemsUpTo(3));
    table.show();
    setViewportWidth(table, 1000);
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const QPoint inName = table.visualRect(table.model()->index(1, 0)).center();

    // Without a tap action a click on a row does nothing.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, inName);
    // QTest::mouseClick delivers its events before it returns, so the result can be read at once.
    QVERIFY(done.isEmpty());

    QList<qint64> tapped;
    table.setOnRowTap([&tapped](const Item &i) { tapped << i.id; });
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, inName);
    QCOMPARE(tapped, QList<qint64>{2});

    // Buttons in the action column run their action, not the row's.
    const QRect toggle = table.actionRect(0, 5, 1);
    QVERIFY(toggle.isValid());
    QVERIFY(toggle.right() <= table.visualRect(table.model()->index(0, 5)).right() - 8 + 1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, toggle.center());
    // Item 3 is active, so its delete button is enabled, unlike that of item 2, which is clicked
    // next.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.actionRect(2, 5, 2).center());
    // A disabled button does nothing.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.actionRect(1, 5, 2).center());
    QCOMPARE(done, (QStringList{"toggle1", "delete3"}));
    // The list still holds the single tap from before: neither the enabled buttons nor the
    // disabled one passed the click on to the row.
    QCOMPARE(tapped, QList<qint64>{2});

    // Three buttons of 28 end at the right inset of the 104 column.
    QCOMPARE(table.actionRect(0, 5, 2).right() + 1, table.visualRect(table.model()->index(0, 5)).right() + 1 - 8);
    QCOMPARE(table.actionRect(0, 5, 0).width(), 28);
}

void TestErpDataTable::labelledActionsAndStruckText()
{
    QStringList done;
    QList<ErpColumn<Item>> cols;
    cols.append({"原价", 110,
                 [](const Item &i) {
                     ErpCell c = ErpCell::mono(QString::number(i.id * 10));
                     c.strikeOut = i.active;
                     return c;
                 },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append(
        {"操作", 160,
         [&done](const Item &i) {
             // The label is set apart from the name and tool tip. The callbacks copy the item but
             // refer to the list, which is declared before the table and outlives it.
             ErpCellAction detail{"detail", "明细", {}, {}, [&done, i] { done << "明细" + QString::number(i.id); }};
             detail.label = "明细";
             ErpCellAction off{"toggle", "下架", {}, Qt::red, [&done, i] { done << "下架" + QString::number(i.id); }};
             off.label = "下架";
             return ErpCell::buttons({detail, off});
         },
         Qt::AlignRight | Qt::AlignVCenter});
    ErpDataTable<Item> table(cols);
    // Both rows have id 1 and so show the same figure, 10. They differ in the active flag alone,
    // which decides the strike-through.
    table.setRows({{1, "甲", {}, true}, {1, "乙", {}, false}});
    table.show();
    setViewportWidth(table, 270);
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    // A labelled button is as wide as its label; the pair ends at the right inset.
    const QRect detail = table.actionRect(0, 1, 0), off = table.actionRect(0, 1, 1);
    QCOMPARE(detail.width(), ErpDataTableView::actionWidth(table.cellAt(0, 1).actions.at(0)));
    // More than the 28 of an icon button, so the label did widen it, yet well below half of the
    // 160 column, so both buttons fit side by side.
    QVERIFY(detail.width() > 28 && detail.width() < 60);
    QCOMPARE(off.left(), detail.right() + 1);
    QCOMPARE(off.right() + 1, table.visualRect(table.model()->index(0, 1)).right() + 1 - 8);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, off.center());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, detail.center());
    QCOMPARE(done, (QStringList{"下架1", "明细1"}));

    // The same figure struck through paints differently from the plain one.
    const QRect struck = table.visualRect(table.model()->index(0, 0));
    const QRect plain = table.visualRect(table.model()->index(1, 0));
    // The viewport is grabbed rather than the table, so that visualRect, which uses viewport
    // coordinates, addresses the right pixels without the header.
    const QImage shot = table.viewport()->grab().toImage();
    QVERIFY(shot.copy(struck) != shot.copy(plain));
    ErpCell same = table.cellAt(1, 0);
    QVERIFY(!same.strikeOut);
}

void TestErpDataTable::appendingKeepsWidgetCount()
{
    ErpDataTable<Item> table(categoryColumns());
    table.setRows(itemsUpTo(20));
    table.show();
    setViewportWidth(table, 1000);
    QApplication::processEvents();
    // Counted once the table is shown and settled, so that later growth could only come from the
    // appended rows.
    const int widgets = int(QApplication::allWidgets().size());
    QSignalSpy inserted(table.model(), &QAbstractItemModel::rowsInserted);

    // Ids 21 to 2000, which is 1980 rows to follow the 20 already present.
    QList<Item> more = itemsUpTo(2000).mid(20);
    table.appendRows(more);
    table.appendRows({});
    // The two calls give one signal: the rows arrive as a single block, and the empty list inserts
    // nothing. Arguments 1 and 2 of the signal are the first and last new row, 20 and 20 + 1980 -
    // 1 = 1999.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 20);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1999);
    QCOMPARE(table.rowCount(), 2000);
    QCOMPARE(table.rows().at(1999).name, QStringLiteral("分类2000"));
    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
    QVERIFY(!table.grab().isNull());
    // The count is unchanged after scrolling to the end and painting, so rows and cells are drawn
    // without widgets of their own.
    QCOMPARE(int(QApplication::allWidgets().size()), widgets);
}

void TestErpDataTable::fadedRowsPaintTheirCellsFainter()
{
    // Two rows that read the same; the second is faded.
    QList<ErpColumn<Item>> cols{
        {"名称", 200, [](const Item &) { return ErpCell::plain(QStringLiteral("████"), Qt::black, 16, 700); }}};
    ErpDataTable<Item> table(cols);
    table.setRows(itemsUpTo(2));
    table.setRowOpacity([](const Item &i) { return i.id == 2 ? 0.55 : 1.0; });
    QCOMPARE(table.tableModel()->rowOpacityAt(0), 1.0);
    QCOMPARE(table.tableModel()->rowOpacityAt(1), 0.55);
    // A row past the end of the two reports full opacity instead of reading out of range.
    QCOMPARE(table.tableModel()->rowOpacityAt(5), 1.0);
    table.show();
    setViewportWidth(table, 300);
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const QImage shot = table.viewport()->grab().toImage();
    // Gives the lowest grey value in the cell, 0 being black. Four pixels are skipped at the top
    // and bottom so that anything drawn along the row edges does not count as text.
    auto darkest = [&shot, &table](int row) {
        const QRect r = table.visualRect(table.model()->index(row, 0));
        int least = 255;
        for (int y = r.top() + 4; y < r.bottom() - 4; ++y)
            for (int x = r.left(); x < r.right(); ++x)
                least = std::min(least, qGray(shot.pixel(x, y)));
        return least;
    };
    const int full = darkest(0);
    const int faded = darkest(1);
    QVERIFY2(full < 60, qPrintable(QString::number(full)));
    // Black at 0.55 over white leaves a grey of about 255 * 0.45 = 115, so a gap of 60 tells the
    // rows apart while leaving room for font smoothing.
    QVERIFY2(faded > full + 60, qPrintable(QStringLiteral("%1 / %2").arg(full).arg(faded)));
}

// Supplies main with the application object the widgets need and runs the slots. The class is
// defined in a source file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestErpDataTable)
#include "tst_erp_data_table.moc"
