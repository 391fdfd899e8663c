// Every list page of the sample business draws its row actions as the list kit draws them: a compact icon button, a
// labelled button (its icon, when it has one, before the label) or the filled labelled button, all 28 px high, and
// each action of the kind its page asks for. Cards of a page's own take the same buttons.
#include "app/quarn_app.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/quarn_shell.h"
#include "erp_core/state/erp_session.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_tab_view.h"
#include "fake_server.h"
#include "sample_business.h"
#include "sample_shell_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Collects the tables the page would show right now. isVisibleTo(page) looks only at the widgets
// between the table and the page, so a table on a hidden tab drops out even if the page itself is
// not on screen yet. A viewport without width is skipped too, as its cells have no room to be
// measured in.
QList<ErpDataTableView *> shownTables(QWidget *page)
{
    QList<ErpDataTableView *> out;
    for (ErpDataTableView *t : page->findChildren<ErpDataTableView *>())
        if (t->isVisibleTo(page) && t->viewport()->width() > 0)
            out << t;
    return out;
}

// The order of the tests decides the kind: an empty label wins over filled, and filled wins over
// the icon. A filled action with a label and an icon is therefore "filled", not "icon+text".
QString kindOf(const ErpCellAction &a, bool filled)
{
    if (a.label.isEmpty())
        return QStringLiteral("icon");
    if (filled)
        return QStringLiteral("filled");
    return a.icon.isEmpty() ? QStringLiteral("text") : QStringLiteral("icon+text");
}

// The size the kit gives an action of a kind: 28 × 28 for an icon, the label and 8 px each side for a labelled one,
// and the icon with its gap before the label.
QSize kitSize(const QString &kind, const QString &label)
{
    // Carries the label and no icon, so the width got from it covers the label and its padding
    // alone; the icon's share is added separately below.
    ErpCellAction bare;
    bare.label = label;
    // With a label 24 px wide, "text" and "filled" both give 24 + 8 + 8 = 40, while "icon" ignores
    // the label and stays at 28.
    int w = kind == QLatin1String("icon") ? ErpDataTableView::kActionSize : ErpDataTableView::actionWidth(bare);
    if (kind == QLatin1String("icon+text"))
        w += ErpDataTableView::kActionIconSize + ErpDataTableView::kActionIconGap;
    return {w, ErpDataTableView::kActionSize};
}

QString sizeText(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}
} // namespace

// One shell serves all rows of both tests, so the page picked by one row stays selected until the
// next row calls showPage. Each test waits for its own page to fill before it measures anything.
class TestRowActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableActionsAreTheKits_data();
    void tableActionsAreTheKits();
    void cardActionsAreTheKits_data();
    void cardActionsAreTheKits();

private:
    QWidget *showPage(const QString &key);

    SampleShellFixture m_sample;
    // Borrowed from m_sample, not owned: null until initTestCase has run, and not to be used once
    // the fixture has stopped.
    QuarnShell *m_shell = nullptr;
};

// Qt Test runs this once, before the first data row. The pointer is copied after start(), so the
// fixture has to be running first.
void TestRowActions::initTestCase()
{
    m_sample.start();
    m_shell = m_sample.shell;
}

void TestRowActions::cleanupTestCase()
{
    m_sample.stop();
}

// Selects the page before asking the shell for it. Returns null when there is no such page, or
// when a tab is asked for and the page has no tab view; callers check this with QVERIFY.
QWidget *TestRowActions::showPage(const QString &key)
{
    // "key#n": the page's tab n.
    const QStringList parts = key.split(QLatin1Char('#'));
    m_shell->select(parts.at(0));
    QWidget *page = m_shell->pageFor(parts.at(0));
    if (page && parts.size() > 1) {
        ErpTabView *tabs = page->findChild<ErpTabView *>();
        if (!tabs)
            return nullptr;
        // "stock.low#2" splits into "stock.low" and "2", so index 2 is set here. A suffix that is
        // not a number would become 0 through toInt.
        tabs->setCurrentIndex(parts.at(1).toInt());
    }
    return page;
}

void TestRowActions::tableActionsAreTheKits_data()
{
    QTest::addColumn<QString>("key");
    // name=kind of every action the page's rows offer, as the page asks for them.
    QTest::addColumn<QStringList>("kinds");
    // Shared by the four basic pages whose rows offer the same three icon actions.
    const QStringList master{"edit=icon", "toggle=icon", "delete=icon"};
    QTest::newRow("system.roles") << "system.roles" << QStringList{"permissions=icon+text", "delete=icon"};
    QTest::newRow("system.users") << "system.users" << QStringList{"edit=icon", "delete=icon"};
    QTest::newRow("system.departments") << "system.departments" << QStringList{"edit=text", "delete=text"};
    QTest::newRow("system.print") << "system.print" << QStringList{"edit=text", "delete=text"};
    QTest::newRow("system.backups") << "system.backups" << QStringList{"delete=text"};
    QTest::newRow("basic.customers") << "basic.customers" << master;
    QTest::newRow("basic.suppliers") << "basic.suppliers" << master;
    QTest::newRow("basic.warehouses") << "basic.warehouses" << master;
    QTest::newRow("basic.categories") << "basic.categories" << master;
    QTest::newRow("basic.memberLevels") << "basic.memberLevels" << QStringList{"edit=icon"};
    QTest::newRow("basic.pointProducts") << "basic.pointProducts" << QStringList{"edit=icon", "delete=icon"};
    QTest::newRow("stock.overview") << "stock.overview" << QStringList{"logs=icon", "adjust=icon"};
    QTest::newRow("stock.transfers") << "stock.transfers" << QStringList{"confirm=filled", "cancel=text"};
    QTest::newRow("sales.quotes") << "sales.quotes" << QStringList{"requote=icon", "cancel=icon"};
    QTest::newRow("purchases.orders") << "purchases.orders" << QStringList{"confirm=icon", "cancel=icon"};
    QTest::newRow("purchases.budgets") << "purchases.budgets" << QStringList{"edit=icon", "delete=icon"};
    QTest::newRow("finance.receivables") << "finance.receivables" << QStringList{"settle=text"};
    QTest::newRow("finance.payables") << "finance.payables" << QStringList{"settle=text"};
    QTest::newRow("finance.cashFlow") << "finance.cashFlow" << QStringList{"delete=icon"};
    QTest::newRow("finance.reimbursements") << "finance.reimbursements" << QStringList{"approve=text", "reject=text"};
    QTest::newRow("finance.deposits") << "finance.deposits" << QStringList{"use=text"};
    QTest::newRow("pos.hold") << "pos.hold" << QStringList{"release=text"};
    // The row name is only a label for the test log; the tab suffix belongs in the key column,
    // where showPage reads it.
    QTest::newRow("stock.low: rules") << "stock.low#2" << QStringList{"edit=icon", "delete=icon"};
    QTest::newRow("crm.center: opportunities") << "crm.center#1" << QStringList{"won=icon", "lost=icon"};
}

void TestRowActions::tableActionsAreTheKits()
{
    QFETCH(QString, key);
    QFETCH(QStringList, kinds);
    QWidget *page = showPage(key);
    QVERIFY(page);
    // Looks the tables up afresh on each call, because a table may become visible or get its rows
    // while the test is still polling.
    const auto withActions = [page] {
        for (ErpDataTableView *t : shownTables(page))
            for (int r = 0; r < t->model()->rowCount(); ++r)
                for (int c = 0; c < t->model()->columnCount(); ++c)
                    if (!t->cellAt(r, c).actions.isEmpty())
                        return true;
        return false;
    };
    // Polls with the event loop running, for up to 10 seconds, and ends as soon as one shown table
    // has a cell with actions.
    QTRY_VERIFY_WITH_TIMEOUT(withActions(), 10000);
    // Lets events already queued, such as layout changes after the rows came in, run before
    // rectangles are measured.
    QCoreApplication::processEvents();

    // Distinct name=kind entries over all rows. An action drawn in two kinds leaves two entries,
    // so "edit=icon" and "edit=text" would both be held against the expected list.
    QStringList seen;
    for (ErpDataTableView *t : shownTables(page)) {
        for (int r = 0; r < t->model()->rowCount(); ++r) {
            for (int c = 0; c < t->model()->columnCount(); ++c) {
                const ErpCell cell = t->cellAt(r, c);
                for (int i = 0; i < cell.actions.size(); ++i) {
                    const ErpCellAction &a = cell.actions.at(i);
                    // filledAction is an index into the cell's actions, so at most one action of a
                    // cell counts as filled.
                    const QString kind = kindOf(a, i == cell.filledAction);
                    const QString entry = a.name + QLatin1Char('=') + kind;
                    if (!seen.contains(entry))
                        seen << entry;
                    const QSize shown = t->actionRect(r, c, i).size();
                    const QString what = QStringLiteral("%1 row %2 %3: %4, kit %5")
                                             .arg(key)
                                             .arg(r)
                                             .arg(entry, sizeText(shown), sizeText(kitSize(kind, a.label)));
                    // Ends this data row at the first mismatch, with text such as "system.users
                    // row 0 edit=icon: 30x28, kit 28x28".
                    QVERIFY2(shown == kitSize(kind, a.label), qPrintable(what));
                }
            }
        }
    }
    // The two loops compare both ways, regardless of order: first that no expected action is
    // absent, then that the page offers none beyond those listed.
    for (const QString &k : kinds)
        QVERIFY2(seen.contains(k), qPrintable(key + QStringLiteral(": ") + seen.join(QLatin1Char(' '))));
    for (const QString &k : std::as_const(seen))
        QVERIFY2(kinds.contains(k), qPrintable(key + QStringLiteral(": ") + seen.join(QLatin1Char(' '))));
}

void TestRowActions::cardActionsAreTheKits_data()
{
    QTest::addColumn<QString>("key");
    // Object name by which findChild picks the card list within the page.
    QTest::addColumn<QString>("list");
    // label=kind of the buttons of the first card, in order.
    QTest::addColumn<QStringList>("kinds");
    QTest::newRow("basic.equipment") << "basic.equipment"
                                     << "equipmentList" << QStringList{"编辑=icon+text", "删除=icon+text"};
    QTest::newRow("system.announcements") << "system.announcements"
                                          << "announcementList" << QStringList{"编辑=text", "删除=text"};
    QTest::newRow("cloud.freight") << "cloud.freight"
                                   << "cloudFreightCards" << QStringList{"编辑=icon+text", "删除=icon+text"};
}

void TestRowActions::cardActionsAreTheKits()
{
    QFETCH(QString, key);
    QFETCH(QString, list);
    QFETCH(QStringList, kinds);
    QWidget *page = showPage(key);
    QVERIFY(page);
    CardListView *cards = page->findChild<CardListView *>(list);
    QVERIFY(cards);
    // isVisible needs every parent to be shown as well, so this waits for the cards to be on
    // screen, not just loaded.
    QTRY_VERIFY_WITH_TIMEOUT(cards->cardCount() > 0 && cards->isVisible(), 10000);
    QCoreApplication::processEvents();
    const QList<CardButton> buttons = cards->buttonsOf(0);
    // A different count ends the test here, which keeps at(i) within bounds in the loop below.
    QCOMPARE(buttons.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        // "编辑=icon+text" gives the label "编辑" and the kind "icon+text"; the label is needed to
        // work out the expected width.
        const QStringList parts = kinds.at(i).split(QLatin1Char('='));
        const QSize kit = kitSize(parts.at(1), parts.at(0));
        QVERIFY2(buttons.at(i).rect.size() == kit,
                 qPrintable(QStringLiteral("%1 %2: %3, kit %4")
                                .arg(key, kinds.at(i), sizeText(buttons.at(i).rect.size()), sizeText(kit))));
    }
    // Side by side on one line, as a table's are.
    for (int i = 1; i < buttons.size(); ++i)
        QCOMPARE(buttons.at(i).rect.top(), buttons.at(0).rect.top());
}

// Supplies main() with the application object widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestRowActions)
#include "tst_row_actions.moc"
