/*
 * Drives a real ErpSideNav with synthetic clicks, key presses and state changes, and checks what
 * it shows and reports. Menu data and the active key go in through setState, and the navigation
 * answers with its open group, its second column and the selected signal. Tiles are found by
 * objectName, "nav_group_" or "nav_item_" plus the key, so those names are part of what the tests
 * rely on. Where a click may rebuild tiles, the tests look them up again by name instead of
 * keeping pointers. Focus tests first wait for an active window, since keyboard focus depends on
 * it.
 */
#include "erp_ui/layout/erp_side_nav.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"
#include "focus_ring_probe.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// Qt Test runs the private slots in the order declared here, on one object. Each slot builds its
// own widgets and there is no init or cleanup, so nothing carries over except application-wide
// state such as the theme, which the last slot sets.
class TestErpSideNav : public QObject
{
    Q_OBJECT
private slots:
    void opensTheActiveItemsGroup();
    void unknownKeyOpensFirstGroup();
    void tappingGroupsToggles();
    void singleItemGroupReportsItsItem();
    void activeKeyChangeReopensColumn();
    void sameMenusKeepTheirTiles();
    void collapsedRail();
    void brandHeader();
    void columnKeepsItsWidthAfterClosingAndCollapsing();
    void railKeepsItsScrollAndFocusWhenAGroupIsTapped();
    void tilesShowAFocusRingAndAnswerTheKeyboard();
};

namespace {
// The tests depend on this shape: "dashboard" comes first and is the fallback, "stock" sits at
// index 1 with two items, and "solo" holds a single item. Changing the order or the item counts
// alters the expected tile counts, tab order and signal counts below.
QList<ErpNavGroup> groups()
{
    return {{"dashboard",
             "经营概览",
             "dashboard",
             {{"dashboard.home", "数据看板", "x", {}, {}}, {"dashboard.store", "门店", "x", {}, {}}},
             {},
             {}},
            {"stock",
             "库存管理",
             "inventory_2",
             {{"stock.overview", "库存查询", "x", {}, {}}, {"stock.logs", "出入库流水", "x", {}, {}}},
             {},
             {}},
            {"solo", "单项", "x", {{"solo.only", "唯一", "x", {}, {}}}, {}, {}}};
}

// Returns null when no tile has that name, which the tests use both to wait for a tile and to
// prove that one is gone.
QAbstractButton *tile(ErpSideNav &nav, const QString &name)
{
    return nav.findChild<QAbstractButton *>(name);
}

bool itemSelected(ErpSideNav &nav, const QString &key)
{
    // The selected item tile is the one drawn with the marker; its objectName carries its key.
    for (auto *b : nav.findChildren<QAbstractButton *>())
        if (b->objectName() == "nav_item_" + key && b->isVisible())
            return true;
    return false;
}
} // namespace

void TestErpSideNav::opensTheActiveItemsGroup()
{
    ErpSideNav nav;
    nav.setState(groups(), "stock.logs", true);
    nav.resize(500, 600);
    nav.show();
    // "stock.logs" is an item of the stock group, so setting it as active is enough to open that
    // group without a click.
    QCOMPARE(nav.openGroupKey(), std::optional<QString>("stock"));
    QVERIFY(nav.secondColumnShown());
    QTRY_VERIFY(itemSelected(nav, "stock.logs"));
    QCOMPARE(nav.findChild<QLabel *>("side_nav_column_title")->text(), QStringLiteral("库存管理"));
    QCOMPARE(nav.findChild<QWidget *>("side_nav_rail")->width(), 228);
}

void TestErpSideNav::unknownKeyOpensFirstGroup()
{
    ErpSideNav nav;
    // No group offers "finance.overview", so the first group opens instead.
    nav.setState(groups(), "finance.overview", true);
    QCOMPARE(nav.openGroupKey(), std::optional<QString>("dashboard"));
    // With no groups at all there is nothing to fall back on, so the static lookup gives an empty
    // optional rather than an empty key.
    QVERIFY(!ErpSideNav::inferGroup({}, "x").has_value());
}

void TestErpSideNav::tappingGroupsToggles()
{
    ErpSideNav nav;
    nav.setState(groups(), "stock.logs", true);
    nav.resize(500, 600);
    nav.show();
    QSignalSpy spy(&nav, &ErpSideNav::selected);
    // setState has already opened stock, so this first click closes it; the second one below opens
    // it again, and a click on another group moves the opening there.
    QTest::mouseClick(tile(nav, "nav_group_stock"), Qt::LeftButton);
    QVERIFY(!nav.openGroupKey());
    QVERIFY(!nav.secondColumnShown());
    // The tile is looked up again before each further click, because the previous click may have
    // replaced it; a pointer kept from before could be dangling.
    QTRY_VERIFY(tile(nav, "nav_group_stock"));
    QTest::mouseClick(tile(nav, "nav_group_stock"), Qt::LeftButton);
    QCOMPARE(nav.openGroupKey(), std::optional<QString>("stock"));
    QTRY_VERIFY(tile(nav, "nav_group_dashboard"));
    QTest::mouseClick(tile(nav, "nav_group_dashboard"), Qt::LeftButton);
    QCOMPARE(nav.openGroupKey(), std::optional<QString>("dashboard"));
    QCOMPARE(spy.count(), 0); // groups of several items report nothing
    // Tapping an item reports it and changes nothing else.
    QTRY_VERIFY(tile(nav, "nav_item_dashboard.store"));
    QTest::mouseClick(tile(nav, "nav_item_dashboard.store"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("dashboard.store"));
    // The active key changes only through setState. A click just reports the wish, so the key is
    // still the one the test passed in, although the dashboard group is open.
    QCOMPARE(nav.activeKey(), QStringLiteral("stock.logs"));
}

void TestErpSideNav::singleItemGroupReportsItsItem()
{
    ErpSideNav nav;
    nav.setState(groups(), "stock.logs", true);
    nav.resize(500, 600);
    nav.show();
    QSignalSpy spy(&nav, &ErpSideNav::selected);
    QTest::mouseClick(tile(nav, "nav_group_solo"), Qt::LeftButton);
    QCOMPARE(nav.openGroupKey(), std::optional<QString>("solo"));
    QCOMPARE(spy.count(), 1);
    QTRY_VERIFY(tile(nav, "nav_group_solo"));
    QTest::mouseClick(tile(nav, "nav_group_solo"), Qt::LeftButton);
    QVERIFY(!nav.openGroupKey());
    // The click that closes the group reports its item as well: one signal for opening and one for
    // closing makes two.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("solo.only"));
}

void TestErpSideNav::activeKeyChangeReopensColumn()
{
    ErpSideNav nav;
    nav.setState(groups(), "stock.logs", true);
    nav.resize(500, 600);
    nav.show();
    QTest::mouseClick(tile(nav, "nav_group_stock"), Qt::LeftButton);
    QVERIFY(!nav.secondColumnShown());
    nav.setState(groups(), "stock.logs", true); // same key, new build: stays closed
    QVERIFY(!nav.secondColumnShown());
    // A different active key opens its group even though the user had closed the column. Only the
    // change of key does this; the repeated key above left the column as it was.
    nav.setState(groups(), "dashboard.home", true);
    QCOMPARE(nav.openGroupKey(), std::optional<QString>("dashboard"));
    QVERIFY(nav.secondColumnShown());
}

void TestErpSideNav::sameMenusKeepTheirTiles()
{
    ErpSideNav nav;
    nav.setState(groups(), "stock.overview", true);
    nav.resize(500, 600);
    nav.show();
    QVERIFY(QTest::qWaitForWindowActive(&nav));
    // QPointer turns null when its object is destroyed. That lets the test tell a kept tile from a
    // new one of the same name, and later see the old one go without touching freed memory.
    QPointer<QAbstractButton> group = tile(nav, "nav_group_stock");
    QPointer<QAbstractButton> item = tile(nav, "nav_item_stock.logs");
    QVERIFY(group && item);
    item->setFocus(Qt::TabFocusReason);
    // The same menus again (a session change, another page of the group): the tiles stay, the focus with them.
    nav.setState(groups(), "stock.logs", true);
    // The first call moves the active key from stock.overview to stock.logs, the second repeats it
    // unchanged. Neither may rebuild the tiles.
    nav.setState(groups(), "stock.logs", true);
    QCoreApplication::processEvents();
    QCOMPARE(tile(nav, "nav_group_stock"), group.data());
    QCOMPARE(tile(nav, "nav_item_stock.logs"), item.data());
    QCOMPARE(QApplication::focusWidget(), item.data());
    // Other menus make their tiles afresh: the item no longer offered is gone.
    QList<ErpNavGroup> fewer = groups();
    // Index 1 is the stock group and its last item is stock.logs, the very tile that holds the
    // focus.
    fewer[1].items.removeLast();
    nav.setState(fewer, "stock.overview", true);
    // Polls because the old tile may be deleted only once the event loop runs.
    QTRY_VERIFY(item.isNull());
    QVERIFY(!tile(nav, "nav_item_stock.logs"));
    QTRY_VERIFY(tile(nav, "nav_item_stock.overview") && tile(nav, "nav_item_stock.overview")->isVisible());
}

void TestErpSideNav::collapsedRail()
{
    ErpSideNav nav;
    // The last argument is the expanded flag. With false the rail shrinks from 228 to 64 pixels
    // and the second column stays away, even though the active item lies in a group of two.
    nav.setState(groups(), "stock.logs", false);
    nav.resize(500, 600);
    nav.show();
    QCOMPARE(nav.findChild<QWidget *>("side_nav_rail")->width(), 64);
    QVERIFY(!nav.secondColumnShown());
    QLabel *section = nullptr;
    for (QLabel *l : nav.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("业务模块"))
            section = l;
    // The label must exist and yet be hidden. Without the null check first, a changed caption
    // would crash the test instead of failing it.
    QVERIFY(section && !section->isVisible());
    QSignalSpy spy(&nav, &ErpSideNav::selected);
    QTest::mouseClick(tile(nav, "nav_group_solo"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void TestErpSideNav::brandHeader()
{
    ErpBrandHeader h;
    h.setTitle("塔尔维克");
    h.setSubtitle("一号店");
    QCOMPARE(h.height(), 64);
    h.setCollapsed(true);
    QCOMPARE(h.height(), 52);
    // The size hint has to follow the fixed height, because a layout asks for the hint when it
    // places the header.
    QCOMPARE(h.sizeHint().height(), 52);
}

void TestErpSideNav::columnKeepsItsWidthAfterClosingAndCollapsing()
{
    // Laid out as the shell lays it out: the navigation beside a content area that takes the spare width.
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Made on the heap because the layout hands it to the window as a child, and the window
    // destroys it.
    auto *nav = new ErpSideNav;
    nav->setState(groups(), "stock.logs", true);
    row->addWidget(nav);
    auto *content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(content, 1);
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *column = nav->findChild<QWidget *>("side_nav_column");
    // The rail's 228 and the column's 208 add up to 436 pixels, which leaves the content 764 of
    // the window's 1200.
    QTRY_COMPARE(column->width(), 208);
    QCOMPARE(nav->width(), 228 + 208);

    // The open group clicked twice: closed, then open again at its full width.
    QTest::mouseClick(tile(*nav, "nav_group_stock"), Qt::LeftButton);
    QTRY_COMPARE(column->width(), 0);
    QTRY_VERIFY(tile(*nav, "nav_group_stock"));
    QTest::mouseClick(tile(*nav, "nav_group_stock"), Qt::LeftButton);
    // A fixed wait rather than a polling check: polling would stop at the first moment the width
    // is 208, while this looks at the width that remains once the animation is over.
    QTest::qWait(300); // past the animation
    QCOMPARE(column->width(), 208);
    QCOMPARE(nav->width(), 228 + 208);

    // Collapsed and expanded again.
    nav->setState(groups(), "stock.logs", false);
    // Collapsed, the whole navigation is as narrow as the rail, so the column must give up its
    // width entirely. Expanding must then bring back all 208 pixels.
    QTRY_COMPARE(nav->width(), 64);
    nav->setState(groups(), "stock.logs", true);
    QTest::qWait(300);
    QCOMPARE(column->width(), 208);
    QCOMPARE(nav->width(), 228 + 208);
}

void TestErpSideNav::railKeepsItsScrollAndFocusWhenAGroupIsTapped()
{
    // Fourteen groups, g0 to g13, are more than a window 400 pixels high can show, so the rail has
    // to scroll. Each has two items, so tapping one opens a column instead of acting as a single
    // item.
    QList<ErpNavGroup> many;
    for (int g = 0; g < 14; ++g) {
        const QString key = QStringLiteral("g%1").arg(g);
        many.append({key, key, "x", {{key + ".a", "A", "x", {}, {}}, {key + ".b", "B", "x", {}, {}}}, {}, {}});
    }
    ErpSideNav nav;
    nav.setState(many, "g0.a", true);
    nav.resize(500, 400);
    nav.show();
    QVERIFY(QTest::qWaitForWindowActive(&nav));
    QScrollBar *bar = nav.findChild<QWidget *>("side_nav_rail")->findChild<QScrollArea *>()->verticalScrollBar();
    // The scroll range must be known before the value is set; a range still at zero would clamp 80
    // to 0.
    QTRY_VERIFY(bar->maximum() > 100);
    bar->setValue(80);
    // Group g0 starts open. The clicks then move the opening to g5, close g5, and open g6, so
    // switching, closing and opening are all covered.
    for (const char *name : {"nav_group_g5", "nav_group_g5", "nav_group_g6"}) {
        QAbstractButton *t = nullptr;
        QTRY_VERIFY((t = tile(nav, name)) != nullptr && t->isVisible());
        // The position is taken relative to the navigation, so both a scroll jump and a shift in
        // the layout would show up as a different point after the click.
        const QPoint at = t->mapTo(&nav, QPoint(0, 0));
        QTest::mouseClick(t, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(bar->value(), 80);
        QCOMPARE(tile(nav, name)->mapTo(&nav, QPoint(0, 0)), at);
        QCOMPARE(QApplication::focusWidget(), tile(nav, name));
    }
}

void TestErpSideNav::tilesShowAFocusRingAndAnswerTheKeyboard()
{
    // Installs the application's style and palette before any tile is created, so the rings are
    // checked in the look the application uses.
    ErpTheme::apply(*qApp, ErpTheme::light());
    ErpSideNav nav;
    nav.setState(groups(), "stock.logs", true);
    nav.resize(500, 600);
    nav.show();
    QVERIFY(QTest::qWaitForWindowActive(&nav));
    QTRY_VERIFY(tile(nav, "nav_item_stock.logs") && tile(nav, "nav_item_stock.logs")->isVisible());
    QList<QWidget *> tiles;
    for (QAbstractButton *b : nav.findChildren<QAbstractButton *>())
        if (b->isVisible())
            tiles << b;
    // Tiles of closed groups are not counted, as only visible buttons were collected.
    QCOMPARE(tiles.size(), 5); // three groups, the two items of the open one
    QStringList reached;
    QCOMPARE(FocusRingProbe::unringedAlongTab(&nav, tiles, 5, &reached), QStringList());
    // The order is part of the contract: Tab runs down the whole rail first and then through the
    // open column. The walk ends on nav_item_stock.logs, which is where the key presses below
    // begin.
    QCOMPARE(reached, (QStringList{"nav_group_dashboard", "nav_group_stock", "nav_group_solo",
                                   "nav_item_stock.overview", "nav_item_stock.logs"}));

    // Space on a focused tile acts as a click; the focus and its ring stay on the tile that replaced it.
    QSignalSpy spy(&nav, &ErpSideNav::selected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // value() gives an empty default if no signal came, so a missing signal fails the comparison
    // instead of reading past the end of the list.
    QCOMPARE(spy.value(0).value(0).toString(), QStringLiteral("stock.logs"));
    // Three steps back from stock.logs: stock.overview, then nav_group_solo, then nav_group_stock.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("nav_group_stock"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!nav.secondColumnShown());
    QCOMPARE(QApplication::focusWidget(), tile(nav, "nav_group_stock"));
    QVERIFY(erpShowsFocusRing(tile(nav, "nav_group_stock")));
}

// Provides main() with a QApplication. The moc include must follow because the Q_OBJECT class is
// defined in a source file, not a header.
QTEST_MAIN(TestErpSideNav)
#include "tst_erp_side_nav.moc"
