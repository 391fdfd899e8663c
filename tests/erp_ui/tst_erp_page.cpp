/*
 * Checks how an ErpPage arranges its title, breadcrumbs, actions, toolbar and body for the width
 * of the window around it. Most tests build a Frame, a shown window with a side menu and a filled
 * page, then resize the window or replace parts and look up the page's inner widgets by object
 * name. A new size reaches the page through events, so the first check after a resize waits with a
 * QTRY macro and later ones may compare directly. The last test builds its page hidden and uses
 * LayoutProbe parts to see that no layout runs before the page is shown.
 */
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

class TestErpPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void breakpoints_data();
    void breakpoints();
    void breadcrumbs_data();
    void breadcrumbs();
    void followsWindowResize();
    void toolbarNotNarrowerThan600();
    void bodyCappedAndCentred();
    void replacingBodyAndActions();
    void titleTrailingFollowsTheTitle();
    void hiddenPageLaysOutNothingUntilShown_data();
    void hiddenPageLaysOutNothingUntilShown();
};

namespace {
// A part with a layout of its own: its layout has run once it has a geometry (show() runs it at once).
class LayoutProbe : public QWidget
{
public:
    explicit LayoutProbe(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *v = new QVBoxLayout(this);
        v->addWidget(new QLabel(QStringLiteral("库存不足"), this));
    }
    // A layout's geometry is a null rectangle until the layout has first been activated, so any
    // other value proves that it ran.
    bool laidOut() const { return !layout()->geometry().isNull(); }
};

// A window holding a page the way the shell does: the page is narrower than the window.
struct Frame {
    QWidget window;
    ErpPage *page;
    // Plain pointers to buttons that the page owns. They dangle once setActions() replaces the
    // buttons.
    QList<QPushButton *> actions;
    explicit Frame(int width, int actionCount = 3)
    {
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *nav = new QWidget;
        // At 1000 the page gets at most 1000 - 264 = 736, yet breakpoints() still expects the
        // values for 1000. The width is set once, so a later resize of the window does not change
        // it.
        nav->setFixedWidth(width >= 900 ? 264 : 0); // a side menu takes width from the page, not from W
        row->addWidget(nav);
        page = new ErpPage(QStringLiteral("销售单"), QStringLiteral("销售管理"));
        page->setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("销售单")});
        // setActions() gets a list of QWidget pointers, and a QList of buttons does not convert to
        // one, so the same buttons are kept in two lists.
        QList<QWidget *> list;
        for (int i = 0; i < actionCount; ++i) {
            auto *b = new QPushButton(QStringLiteral("操作%1").arg(i));
            actions << b;
            list << b;
        }
        page->setActions(list);
        page->setBody(new QLabel(QStringLiteral("内容")));
        row->addWidget(page, 1);
        window.resize(width, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};
} // namespace

void TestErpPage::initTestCase()
{
    // Runs once before the other slots, so the pages are built and measured under one known theme.
    ErpTheme::apply(*qApp, ErpTheme::light());
}

void TestErpPage::breakpoints_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("inset");
    QTest::addColumn<int>("actionsMax");
    QTest::addColumn<bool>("toolbarScrolls");
    QTest::addColumn<int>("bodyMax");
    // QWIDGETSIZE_MAX is Qt's value for a widget without a maximum size.
    const int none = QWIDGETSIZE_MAX;
    // The actionsMax values fit width - 380 held between 200 and 640: 500 gives 120 and so 200,
    // 599 gives 219, 1000 gives 620, and 1400 gives 1020 and so 640.
    QTest::newRow("500") << 500 << true << 16 << 200 << true << none;
    QTest::newRow("599") << 599 << true << 16 << 219 << true << none;
    // 600 and 900 belong to the wider arrangement, so each limit is tested together with the width
    // one below it.
    QTest::newRow("600 is not compact") << 600 << false << 24 << 220 << true << none;
    QTest::newRow("899") << 899 << false << 24 << 519 << true << none;
    // With the side menu, the pages of this and the next two rows are at most 1136 wide. The cap
    // of 1600 is not reached there, so the body still starts at the inset.
    QTest::newRow("900 caps the body") << 900 << false << 24 << 520 << false << 1600;
    QTest::newRow("1000 clamps the wrap to 620") << 1000 << false << 24 << 620 << false << 1600;
    QTest::newRow("1400 clamps at 640") << 1400 << false << 24 << 640 << false << 1600;
}

void TestErpPage::breakpoints()
{
    QFETCH(int, width);
    QFETCH(bool, compact);
    QFETCH(int, inset);
    QFETCH(int, actionsMax);
    QFETCH(bool, toolbarScrolls);
    QFETCH(int, bodyMax);
    Frame f(width);
    ErpPage *page = f.page;
    auto *toolbar = new QLabel(QStringLiteral("筛选"));
    // The toolbar is set after the window is shown, so the page has to place it at once for its
    // present width.
    page->setToolbar(toolbar);
    // Waits until the page has seen the window's width; the values checked next depend on it.
    QTRY_COMPARE(page->windowWidth(), width);
    QCOMPARE(page->isCompact(), compact);
    QCOMPARE(page->sideInset(), inset);
    QCOMPARE(page->actionsMaxWidth(), actionsMax);
    QCOMPARE(page->toolbarScrolls(), toolbarScrolls);
    QCOMPARE(page->bodyMaxWidth(), bodyMax);
    QCOMPARE(page->body()->maximumWidth(), bodyMax);

    // Actions: beside the title in the wrap, or in the scrolling row under the subtitle.
    auto *wrap = page->findChild<QWidget *>(QStringLiteral("erpPageActions"));
    auto *row = page->findChild<QScrollArea *>(QStringLiteral("erpPageCompactActions"));
    // Both containers exist at any width and only one is visible. They are used unchecked from
    // here on.
    QVERIFY(wrap && row);
    for (QPushButton *b : f.actions) {
        QVERIFY(b->isVisible());
        // The same buttons move between the two containers, so each one must be inside exactly one
        // of them.
        QCOMPARE(row->isAncestorOf(b), compact);
        QCOMPARE(wrap->isAncestorOf(b), !compact);
    }
    QCOMPARE(wrap->isVisible(), !compact);
    QCOMPARE(row->isVisible(), compact);
    if (!compact)
        QVERIFY(wrap->width() <= actionsMax);
    else // under the subtitle
        QVERIFY(row->mapTo(page, QPoint(0, 0)).y() >
                page->findChild<QWidget *>(QStringLiteral("erpPageSubtitle"))->mapTo(page, QPoint(0, 0)).y());

    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("erpPageToolbarScroll"));
    // The scroll area is there even when the toolbar does not scroll; the toolbar then just lies
    // outside it.
    QCOMPARE(scroll->isAncestorOf(toolbar), toolbarScrolls);
    QVERIFY(toolbar->isVisible());
    // Side insets of the body.
    QCOMPARE(page->body()->mapTo(page, QPoint(0, 0)).x(), inset);
}

void TestErpPage::breadcrumbs_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("销售单")};
    QTest::newRow("compact shows the last") << 500 << QStringList{QStringLiteral("销售单")};
    QTest::newRow("599") << 599 << QStringList{QStringLiteral("销售单")};
    QTest::newRow("600 shows all") << 600 << all;
}

void TestErpPage::breadcrumbs()
{
    QFETCH(int, width);
    QFETCH(QStringList, shown);
    Frame f(width, 0);
    QTRY_COMPARE(f.page->shownBreadcrumbs(), shown);
    // An empty list must hide the breadcrumb bar itself, not only empty it.
    f.page->setBreadcrumbs({});
    QCOMPARE(f.page->shownBreadcrumbs(), QStringList());
    QVERIFY(!f.page->findChild<QWidget *>(QStringLiteral("erpPageBreadcrumbs"))->isVisible());
}

void TestErpPage::followsWindowResize()
{
    Frame f(1000);
    QVERIFY(!f.page->isCompact());
    // The menu keeps the 264 it got for a width of 1000, but the window's 580 is below 600 and
    // makes the page compact.
    f.window.resize(580, 700);
    QTRY_VERIFY(f.page->isCompact());
    auto *row = f.page->findChild<QScrollArea *>(QStringLiteral("erpPageCompactActions"));
    QTRY_VERIFY(row->isAncestorOf(f.actions.first()));
    QCOMPARE(f.page->shownBreadcrumbs(), QStringList{QStringLiteral("销售单")});
    f.window.resize(1200, 700);
    QTRY_VERIFY(!f.page->isCompact());
    QVERIFY(f.page->findChild<QWidget *>(QStringLiteral("erpPageActions"))->isAncestorOf(f.actions.first()));
}

void TestErpPage::toolbarNotNarrowerThan600()
{
    Frame f(500);
    auto *toolbar = new QWidget;
    auto *flow = new ErpFlowLayout(toolbar);
    for (int i = 0; i < 8; ++i) {
        auto *b = new QPushButton(QStringLiteral("筛选条件%1").arg(i));
        flow->addWidget(b);
    }
    f.page->setToolbar(toolbar);
    // The insets leave at most 500 - 2 * 16 = 468, so the toolbar stays at its minimum of 600 and
    // the rest is reached by scrolling.
    QTRY_COMPARE(toolbar->width(), 600); // wider than the window allows: it scrolls
    auto *scroll = f.page->findChild<QScrollArea *>(QStringLiteral("erpPageToolbarScroll"));
    QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
    QVERIFY(flow->rowCount(600) > 1); // and wraps within its 600

    // This Frame was built for 500, so its menu has no width and the page can use the new space.
    f.window.resize(1000, 700);
    QTRY_VERIFY(!scroll->isVisible());
    // The toolbar must have been taken out of the scroll area and put straight into the slot.
    QCOMPARE(toolbar->parentWidget(), f.page->findChild<QWidget *>(QStringLiteral("erpPageToolbarSlot")));
    QTRY_COMPARE(toolbar->width(), f.page->width() - 2 * 24);
}

void TestErpPage::bodyCappedAndCentred()
{
    // The menu and the insets leave about 2400 - 264 - 48 = 2088, more than the cap, so the body
    // stops at 1600.
    Frame f(2400, 0);
    QTRY_COMPARE(f.page->body()->width(), 1600);
    const int left = f.page->body()->mapTo(f.page, QPoint(0, 0)).x();
    const int right = f.page->width() - left - 1600;
    // One pixel of difference is allowed because an odd remainder cannot be halved.
    QVERIFY(qAbs(left - right) <= 1);
    // Below 900 no cap: the body takes the whole width between the insets.
    Frame narrow(800, 0);
    QTRY_COMPARE(narrow.page->body()->width(), narrow.page->width() - 2 * 24);
}

void TestErpPage::replacingBodyAndActions()
{
    Frame f(1000);
    // A QPointer turns null when its object is deleted. No events run between the replacement and
    // the check, so the page must delete the old part at once; deleteLater() would fail here.
    QPointer<QWidget> oldBody = f.page->body();
    QPointer<QPushButton> oldAction = f.actions.first();
    auto *body = new QLabel(QStringLiteral("新内容"));
    f.page->setBody(body);
    QVERIFY(oldBody.isNull());
    QCOMPARE(f.page->body(), body);
    f.page->setActions({});
    QVERIFY(oldAction.isNull());
    QVERIFY(!f.page->findChild<QWidget *>(QStringLiteral("erpPageActions"))->isVisible());
    // A null string hides the subtitle's widget.
    f.page->setSubtitle({});
    QVERIFY(!f.page->findChild<QWidget *>(QStringLiteral("erpPageSubtitle"))->isVisible());
}

void TestErpPage::titleTrailingFollowsTheTitle()
{
    Frame f(1000);
    QPointer<QLabel> first = new QLabel(QStringLiteral("3"));
    f.page->setTitleTrailing(first);
    QTRY_VERIFY(first->isVisible());
    const QWidget *title = f.page->findChild<QWidget *>(QStringLiteral("erpPageTitle"));
    // Right after the title's text on its line, not at the far end with the actions.
    const int gap = first->mapTo(f.page, QPoint(0, 0)).x() - title->mapTo(f.page, QPoint(title->width(), 0)).x();
    // The gap runs from the title's right edge to the label's left edge; a negative one would mean
    // that they overlap.
    QVERIFY2(gap >= 0 && gap <= 16, qPrintable(QString::number(gap)));
    // Without this, a title label stretched across the page would pass the gap check with the
    // number at the far end.
    QVERIFY(title->width() < f.page->width() / 2);
    auto *second = new QLabel(QStringLiteral("4"));
    f.page->setTitleTrailing(second);
    QVERIFY(first.isNull()); // the page owned it
    QCOMPARE(f.page->titleTrailing(), second);
    f.page->setTitleTrailing(nullptr);
    QVERIFY(!f.page->titleTrailing());
}

void TestErpPage::hiddenPageLaysOutNothingUntilShown_data()
{
    // The three widths cover the three arrangements: toolbar in its slot, toolbar scrolling with
    // actions beside the title, and compact.
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("toolbar scrolls") << 800;
    QTest::newRow("compact") << 500;
}

void TestErpPage::hiddenPageLaysOutNothingUntilShown()
{
    // A page built under a shown window but kept off screen, as the shell keeps every page but one.
    QFETCH(int, width);
    QWidget window;
    window.resize(width, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *page = new ErpPage(QStringLiteral("销售单"), QStringLiteral("销售管理"), &window);
    page->hide();
    auto *body = new LayoutProbe;
    auto *toolbar = new LayoutProbe;
    // Gives the toolbar a width that can be checked once the page is shown.
    toolbar->setMinimumSize(300, 40);
    auto *action = new LayoutProbe;
    auto *hiddenAction = new LayoutProbe;
    page->setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("销售单")});
    page->setActions({action, hiddenAction});
    page->setToolbar(toolbar);
    page->setBody(body);
    // Clearing and refilling the subtitle hides and shows it again, which must not start a layout
    // while the page is hidden.
    page->setSubtitle(QString());
    page->setSubtitle(QStringLiteral("销售管理"));
    hiddenAction->hide(); // the page's own choice stays
    // A child added to a body already in the page. Turning it off and on through erpSetShown()
    // must leave it due to appear, without running its layout as a plain show() would.
    auto *later = new LayoutProbe(body);
    erpSetShown(later, false);
    erpSetShown(later, true);
    // Delivers posted layout requests, so a layout that was merely put off would be caught too.
    QCoreApplication::processEvents();
    for (LayoutProbe *p : {body, toolbar, action, hiddenAction, later})
        QVERIFY(!p->laidOut());
    // isHidden() tells whether a widget was itself hidden, whatever its parents do. These must not
    // be, or they would stay away when the page appears.
    QVERIFY(!body->isHidden() && !toolbar->isHidden() && !action->isHidden() && !later->isHidden());

    // The window has no layout, so the page must be given its size by hand.
    page->setGeometry(window.rect());
    page->show();
    QTRY_VERIFY(body->isVisible());
    QVERIFY(toolbar->isVisible());
    QVERIFY(later->isVisible());
    QVERIFY(!hiddenAction->isVisible());
    QCOMPARE(action->isVisible(), true);
    QCOMPARE(page->findChild<QWidget *>("erpPageSubtitle")->isVisible(), true);
    QVERIFY(toolbar->width() >= 300);
    const QList<LayoutProbe *> shown{body, toolbar, action, later};
    // An index loop, so that a failure can name the part by its number.
    for (qsizetype i = 0; i < shown.size(); ++i)
        QTRY_VERIFY2(shown.at(i)->laidOut(), qPrintable(QString::number(i)));
}

QTEST_MAIN(TestErpPage)
#include "tst_erp_page.moc"
