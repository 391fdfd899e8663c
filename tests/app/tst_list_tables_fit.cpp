// Every list page of the sample business at 1440×900: each table fits the width its page gives it, so that no
// column lies off the right edge or under the pinned action column, and no figure, date or badge is cut.
#include "app/quarn_app.h"
#include "app/screens/finance/statement_page.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/quarn_shell.h"
#include "app/state/finance/statement_controller.h"
#include "erp_core/state/erp_session.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_stat_card.h"
#include "fake_server.h"
#include "sample_business.h"
#include "sample_shell_fixture.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The tables shown on a page now (another tab's tables are hidden).
QList<ErpDataTableView *> shownTables(QWidget *page)
{
    QList<ErpDataTableView *> out;
    for (ErpDataTableView *t : page->findChildren<ErpDataTableView *>())
        if (t->isVisibleTo(page) && t->viewport()->width() > 0)
            out << t;
    return out;
}

bool shownTablesHaveRows(QWidget *page)
{
    const QList<ErpDataTableView *> tables = shownTables(page);
    return std::all_of(tables.cbegin(), tables.cend(), [](ErpDataTableView *t) { return t->model()->rowCount() > 0; });
}

// What a page needs before its tables have rows: the statements show a partner's lines once one is opened, here the
// supplier whose statement has the partial payment beside its goods received.
void prepare(const QString &key, QWidget *page)
{
    auto *statements = qobject_cast<StatementPage *>(page);
    if (key != QLatin1String("finance.statements") || !statements)
        return;
    StatementController *c = statements->controller();
    c->setKind(QStringLiteral("supplier"));
    QTRY_VERIFY_WITH_TIMEOUT(!c->partnersLoading() && !c->partners().isEmpty(), 10000);
    const QList<StatementPartnerRow> partners = c->partners();
    const auto most = std::max_element(partners.cbegin(), partners.cend(),
                                       [](const auto &a, const auto &b) { return a.balance < b.balance; });
    c->openDetail(*most);
    QTRY_VERIFY_WITH_TIMEOUT(c->statement().has_value(), 10000);
    const QList<StatementLine> lines = c->statement()->lines;
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const StatementLine &l) {
        return l.summary == QStringLiteral("部分付款") && qRound64(l.credit * 100) == 1000000;
    }));
}

bool scrolledToItsEnd(QScrollBar *bar)
{
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    return bar->value() == bar->maximum();
}

QString columnsText(const ErpDataTableView *t)
{
    QStringList parts;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        parts << QStringLiteral("%1 %2/%3")
                     .arg(t->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())
                     .arg(t->columnWidth(c))
                     .arg(t->contentWidth(c));
    return parts.join(QStringLiteral(", "));
}
} // namespace

class TestListTablesFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyColumnWholeAt1440_data();
    void everyColumnWholeAt1440();
    void scrolledToItsEndEveryColumnWholeAt900_data() { everyColumnWholeAt1440_data(); }
    void scrolledToItsEndEveryColumnWholeAt900();
    void figureRowFollowsItsCards();
    void onlyThePageScrolls_data();
    void onlyThePageScrolls();

private:
    SampleShellFixture m_sample;
    QuarnShell *m_shell = nullptr;
};

void TestListTablesFit::initTestCase()
{
    m_sample.start();
    m_shell = m_sample.shell;
}

void TestListTablesFit::cleanupTestCase()
{
    m_sample.stop();
}

void TestListTablesFit::everyColumnWholeAt1440_data()
{
    QTest::addColumn<QString>("key");
    // The pages whose columns once added up to more than their place, widest first, and the finance books.
    for (const char *key : {"sales.orders",  "purchases.orders",    "basic.customers",        "stock.overview",
                            "sales.quotes",  "purchases.returns",   "basic.suppliers",        "basic.warehouses",
                            "crm.reminders", "finance.receivables", "finance.payables",       "system.logs",
                            "batch.batches", "stock.logs",          "purchases.budgets",      "stock.transfers",
                            "sales.returns", "finance.cashFlow",    "finance.reimbursements", "basic.pointProducts",
                            "system.users",  "basic.products",      "finance.statements"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void TestListTablesFit::everyColumnWholeAt1440()
{
    QFETCH(QString, key);
    m_shell->select(key);
    QWidget *page = m_shell->pageFor(key);
    QVERIFY(page);
    prepare(key, page);
    if (QTest::currentTestFailed())
        return;
    // The sample business has records on each of these pages: wait for them to be shown.
    QTRY_VERIFY_WITH_TIMEOUT(!shownTables(page).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shownTablesHaveRows(page), 10000);
    QCoreApplication::processEvents();
    for (ErpDataTableView *t : shownTables(page)) {
        const QString what = key + QStringLiteral(" ") + t->objectName() + QStringLiteral(": ") + columnsText(t) +
                             QStringLiteral(" in ") + QString::number(t->viewport()->width());
        QVERIFY2(t->tableWidth() <= t->viewport()->width(), qPrintable(what));
        QVERIFY2(t->horizontalScrollBar()->maximum() == 0, qPrintable(what));
        QVERIFY2(t->cutColumns().isEmpty(), qPrintable(what));
    }
}

void TestListTablesFit::scrolledToItsEndEveryColumnWholeAt900()
{
    QFETCH(QString, key);
    m_sample.host->resize(900, 700);
    m_shell->select(key);
    QWidget *page = m_shell->pageFor(key);
    QVERIFY(page);
    prepare(key, page);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!shownTables(page).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shownTablesHaveRows(page), 10000);
    QCoreApplication::processEvents();
    for (ErpDataTableView *t : shownTables(page)) {
        QScrollBar *bar = t->horizontalScrollBar();
        // At its end once its layout has settled: a scroll bar that comes with the new width moves the end.
        QTRY_VERIFY_WITH_TIMEOUT(scrolledToItsEnd(bar), 5000);
        const QString what = key + QStringLiteral(" ") + t->objectName() + QStringLiteral(": ") + columnsText(t);
        // Only columns scrolled off to the left are out of sight; the last ones are whole beside the pinned one.
        for (int c : t->cutColumns())
            QVERIFY2(t->columnViewportPosition(c) < 0, qPrintable(what + QStringLiteral(" cut: %1").arg(c)));
        bar->setValue(0);
    }
    m_sample.host->resize(1440, 900);
}

void TestListTablesFit::figureRowFollowsItsCards()
{
    // The CRM pipeline's head: three cards beside a button; narrowed, the first card's suffix takes a line of its
    // own under the value, and the row grows with it.
    QWidget host;
    auto *head = new QHBoxLayout(&host);
    QList<ErpStatCard *> cards;
    for (const QString &suffix : {QStringLiteral("未成交的预计金额"), QStringLiteral("金额 × 成交概率"), QString()}) {
        ErpStatCard *card = list_parts::statCard(QStringLiteral("在途金额"), QStringLiteral("insights"), std::nullopt,
                                                 QStringLiteral("figure"), &host, suffix);
        card->setValue(QStringLiteral("1,286,450.00"));
        cards << card;
    }
    ListFigureRow *row = list_parts::figureRow(cards, QStringLiteral("figures"), &host);
    head->addWidget(row, 1);
    host.resize(1400, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_VERIFY(!cards[0]->suffixWraps());
    const int before = row->height();

    host.resize(760, 300);
    QTRY_VERIFY(cards[0]->suffixWraps());
    QTRY_VERIFY(row->height() > before);
    for (ErpStatCard *card : cards)
        QVERIFY2(card->height() >= card->heightForWidth(card->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(card->height()).arg(card->heightForWidth(card->width()))));
}

void TestListTablesFit::onlyThePageScrolls_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("size");
    for (const char *key : {"finance.dailyLedger", "finance.taxes", "finance.cashFlow", "system.users"})
        QTest::newRow(qPrintable(QStringLiteral("%1 900").arg(QLatin1String(key))))
            << QString::fromLatin1(key) << QSize(900, 700);
    QTest::newRow("system.users 1440") << QStringLiteral("system.users") << QSize(1440, 900);
}

void TestListTablesFit::onlyThePageScrolls()
{
    QFETCH(QString, key);
    QFETCH(QSize, size);
    m_sample.host->resize(size);
    m_shell->select(key);
    QWidget *page = m_shell->pageFor(key);
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(!shownTables(page).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shownTablesHaveRows(page), 10000);
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("erpPageBodyScroll"));
    QVERIFY(scroll);
    QCoreApplication::processEvents();
    // Either the page fits and its table scrolls its rows, or the page scrolls as a whole and its tables show every
    // row: never both.
    const auto bothScroll = [&] {
        if (scroll->verticalScrollBar()->maximum() == 0)
            return false;
        const QList<ErpDataTableView *> tables = shownTables(page);
        return std::any_of(tables.cbegin(), tables.cend(),
                           [](ErpDataTableView *t) { return t->verticalScrollBar()->maximum() > 0; });
    };
    QTRY_VERIFY2_WITH_TIMEOUT(!bothScroll(), qPrintable(key), 5000);
    if (scroll->verticalScrollBar()->maximum() > 0) {
        // Scrolled to its end, the page shows the last row.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        for (ErpDataTableView *t : shownTables(page)) {
            const int lastBottom = t->rowViewportPosition(t->model()->rowCount() - 1) + ErpDataTableView::kRowHeight;
            QVERIFY2(t->viewport()->mapTo(scroll->viewport(), QPoint(0, lastBottom)).y() <=
                         scroll->viewport()->height(),
                     qPrintable(key));
        }
        scroll->verticalScrollBar()->setValue(0);
    }
    m_sample.host->resize(1440, 900);
}

QTEST_MAIN(TestListTablesFit)
#include "tst_list_tables_fit.moc"
