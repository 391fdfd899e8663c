/*
 * Shows the page of held orders on a signed-in session with a fake server and checks what a user
 * would see and click. Most tests go through makePage, which installs the list answer, signs in
 * and shows the page, then wait for the list body to leave its skeleton. Clicks go through the
 * real table and confirm dialog, and the outcome is read from the rows, the figures, the toast and
 * the request log. The last test runs the page inside the whole shell to check the width of the
 * table.
 */
#include "app/screens/pos/pos_hold_page.h"
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "session_fixture.h"
#include "shell_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

class TestPosHoldPage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void labels_data();
    void labels();
    void firstLoadShowsFiguresThenRows();
    void cellsAndStaleRows();
    void emptyFailedFirstLoadAndFailedReload();
    void releaseAsksThenRemovesTheRowAndSays();
    void refusedReleaseKeepsTheRow();
    void reloadTicksWhileHiddenWithoutWaiting();
    void tableFitsA900Window();

private:
    void makePage(const QJsonArray &rows, int delayMs = 0);
    void clickRelease(int row);
    // Gives an empty string while no toast is showing, so a waiting comparison simply goes on
    // until the expected text appears.
    QString snack() const { return m_f->toasts()->isShowing() ? m_f->toasts()->currentText() : QString(); }

    std::unique_ptr<SessionFixture> m_f;
    // Not deleted here: the page is created by the fixture's show(), and the pointer is no longer
    // valid once that fixture is gone.
    PosHoldPage *m_page = nullptr;
};

namespace {
// Column positions in the table. They have to follow the page's column order, or the clicks and
// cell checks below address the wrong cell.
constexpr int kActions = 5;
constexpr int kHeld = 3;

// Writes local time without a zone, counted back from the real clock. The page measures ages
// against the real clock too, so tests near a minute boundary need a few seconds of slack.
QString ago(int secs)
{
    return QDateTime::currentDateTime().addSecs(-secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonObject hold(const QString &key, double amount, int heldSecs, const QJsonArray &lines = {},
                 const QString &customer = QStringLiteral("艾力"), const QString &notes = {})
{
    return QJsonObject{{"hold_key", key}, {"total_amount", amount},   {"customer_name", customer},
                       {"notes", notes},  {"held_at", ago(heldSecs)}, {"cart_items", lines}};
}

QJsonObject line(const QString &name, double qty)
{
    return QJsonObject{{"product_name", name}, {"quantity", qty}, {"unit_price", 2}};
}
} // namespace

void TestPosHoldPage::cleanup()
{
    // The poll interval is static and outlives the page. QtTest runs cleanup() even after a failed
    // test, so a shortened interval cannot leak into the next one.
    PosHoldController::setPollIntervalForTests(PosHoldController::kPollInterval);
    m_page = nullptr;
    m_f.reset();
}

void TestPosHoldPage::makePage(const QJsonArray &rows, int delayMs)
{
    m_f = std::make_unique<SessionFixture>();
    // The answer has to be in place before the page is shown, because showing it starts the first
    // load. The rows are captured by value since the handler goes on answering polls after this
    // function has returned.
    m_f->server.on("GET", "/pos/holds", [rows, delayMs](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", rows}}).delayed(delayMs);
    });
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PosHoldPage>();
}

void TestPosHoldPage::clickRelease(int row)
{
    erpClickTableAction(m_page->table(), row, kActions, 0);
}

void TestPosHoldPage::labels_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("label");
    QTest::newRow("59") << 59 << QStringLiteral("59 分钟");
    // A full hour drops the part for the minutes: 60 gives one hour alone, while 135 gives 2 hours
    // and 15 minutes. Below 60 only minutes are named, including 0.
    QTest::newRow("60") << 60 << QStringLiteral("1 小时");
    QTest::newRow("135") << 135 << QStringLiteral("2 小时 15 分");
    QTest::newRow("0") << 0 << QStringLiteral("0 分钟");
}

void TestPosHoldPage::labels()
{
    QFETCH(int, minutes);
    QFETCH(QString, label);
    QCOMPARE(PosHoldPage::durationLabel(minutes), label);
    QCOMPARE(PosHoldPage::quantityText(2), QStringLiteral("2"));
    QCOMPARE(PosHoldPage::quantityText(1.5), QStringLiteral("1.5"));
    // Quantities are written with the digits the double needs and are not rounded to a fixed
    // number of decimals; a whole number loses its ".0".
    QCOMPARE(PosHoldPage::quantityText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
}

void TestPosHoldPage::firstLoadShowsFiguresThenRows()
{
    // The 300 ms delay keeps the first load open long enough to see the skeleton, the loading
    // figures and the disabled refresh button.
    makePage({hold("A", 12.5, 120), hold("B", 100, 3700), hold("C", 0.1, 7200)}, 300);
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::skeleton);
    QTRY_VERIFY(m_page->controller()->loading());
    auto *count = erpChild<ErpStatCard>(m_page, "posHoldStatCount");
    QVERIFY(count->isLoading());
    QVERIFY(!erpChild<QPushButton>(m_page, "posHoldRefresh")->isEnabled());
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    QVERIFY(!count->isLoading());
    QVERIFY(erpChild<QPushButton>(m_page, "posHoldRefresh")->isEnabled());
    QCOMPARE(count->value(), QStringLiteral("3"));
    QCOMPARE(count->suffix(), QStringLiteral("每 15 秒自动刷新"));
    // 12.5 + 100 + 0.1 = 112.60. Of the ages 120, 3700 and 7200 seconds the last two have reached
    // one hour, hence the 2 stale orders below.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posHoldStatAmount")->value(), QStringLiteral("112.60"));
    auto *stale = erpChild<ErpStatCard>(m_page, "posHoldStatStale");
    QCOMPARE(stale->value(), QStringLiteral("2"));
    QCOMPARE(stale->suffix(), QStringLiteral("建议去问一下客户"));
    QCOMPARE(m_page->table()->rowCount(), 3);
}

void TestPosHoldPage::cellsAndStaleRows()
{
    // The ages lie some seconds past the full minute and are rounded down. The 30 s in the first
    // row leave room for a slow run before 59 minutes would become 60 and the row stale.
    makePage({hold("A", 1234.5, 59 * 60 + 30, {line("馕", 2), line("酸奶", 1.5)}, "   "),
              hold("B", 8, 60 * 60 + 5, {}, "古丽", "要加热"), hold("C", 3, 135 * 60 + 10),
              QJsonObject{{"hold_key", "D"}, {"held_at", "不是时间"}}});
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    ErpDataTable<PosHold> *t = m_page->table();
    const auto text = [t](int row, int column) { return t->model()->index(row, column).data().toString(); };
    QCOMPARE(text(0, 0), QStringLiteral("散客"));
    QCOMPARE(text(0, 1), QStringLiteral("馕×2、酸奶×1.5"));
    QCOMPARE(text(0, 2), QStringLiteral("1,234.50"));
    QCOMPARE(text(0, kHeld), QStringLiteral("59 分钟"));
    QCOMPARE(t->cellAt(0, kHeld).color, ErpTheme::semantic().textFaint);
    QVERIFY(t->cellAt(0, kHeld).icon.isEmpty());
    QVERIFY(!t->tableModel()->rowColorAt(0));

    // Notes go on a second line under the customer's name. The first row has none and shows one
    // line, with a blank name replaced by the walk-in label.
    QCOMPARE(text(1, 0), QStringLiteral("古丽\n要加热"));
    QCOMPARE(text(1, 1), QStringLiteral("—"));
    QCOMPARE(text(1, kHeld), QStringLiteral("1 小时"));
    const ErpCell staleCell = t->cellAt(1, kHeld);
    QCOMPARE(staleCell.color.rgba(), 0xFFC62828u);
    QCOMPARE(staleCell.weight, 700);
    QVERIFY(!staleCell.icon.isEmpty());
    const std::optional<QColor> tint = t->tableModel()->rowColorAt(1);
    QVERIFY(tint);
    // rgb() leaves the alpha out, so the hue is compared here and the strength in the next line.
    // The small tolerance allows for alpha kept in steps: 0.07 as 18/255 is 0.0706.
    QCOMPARE(tint->rgb(), QColor::fromRgba(0xFFC62828).rgb());
    QVERIFY(qAbs(tint->alphaF() - 0.07) < 0.002);

    QCOMPARE(text(2, kHeld), QStringLiteral("2 小时 15 分"));
    QCOMPARE(text(3, kHeld), QStringLiteral("—")); // an unreadable time is never stale
    QVERIFY(!t->tableModel()->rowColorAt(3));
    QCOMPARE(t->cellAt(3, kActions).actions.at(0).label, QStringLiteral("放弃"));
}

void TestPosHoldPage::emptyFailedFirstLoadAndFailedReload()
{
    makePage({});
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::empty);
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("当前没有挂单"));
    QCOMPARE(empty->message(), QStringLiteral("收银台挂起的订单会实时显示在这里"));

    // A reload that fails over the loaded empty list shows the bare table and says why, never "no orders".
    m_f->server.onJson("GET", "/pos/holds", QJsonObject{{"message", "x"}}, 500);
    ERP_AWAIT(m_page->controller()->load());
    // The empty view would claim that there are no orders, which a failed read cannot tell. The
    // list body therefore switches to rows, with none in it, and the banner carries the reason.
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    auto *failed = erpChild<ErpBanner>(m_page, "posHoldReloadFailed");
    QVERIFY(failed->isShowing());
    QCOMPARE(failed->text(), QStringLiteral("刷新失败：服务暂时不可用，请稍后重试"));

    // Once the list reads again the note goes.
    m_f->server.onJson("GET", "/pos/holds", QJsonObject{{"data", QJsonArray{hold("A", 1, 60)}}});
    ERP_AWAIT(m_page->controller()->load());
    QVERIFY(!failed->isShowing());
    QCOMPARE(m_page->table()->rowCount(), 1);
    m_f->server.onJson("GET", "/pos/holds", QJsonObject{{"message", "x"}}, 500);
    ERP_AWAIT(m_page->controller()->load());
    QCOMPARE(m_page->table()->rowCount(), 1); // the rows stay
    QVERIFY(failed->isShowing());

    // A failed first load shows the error block with "重试".
    m_f = std::make_unique<SessionFixture>();
    m_f->server.onJson("GET", "/pos/holds", QJsonObject{{"message", "x"}}, 500);
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PosHoldPage>();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::error);
    // The banner is only for a failure over data already shown; on a first load the error block
    // says it.
    QVERIFY(!erpChild<ErpBanner>(m_page, "posHoldReloadFailed")->isShowing());
    // A list that never read counts nothing: its figures say so, never "0".
    for (const char *name : {"posHoldStatCount", "posHoldStatAmount", "posHoldStatStale"})
        QCOMPARE(erpChild<ErpStatCard>(m_page, name)->value(), QStringLiteral("—"));
    m_f->server.onJson("GET", "/pos/holds", QJsonObject{{"data", QJsonArray{hold("A", 1, 60)}}});
    QTest::mouseClick(m_page->listBody()->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
}

void TestPosHoldPage::releaseAsksThenRemovesTheRowAndSays()
{
    // The key holds a slash, a space and a hash, so the click also proves the escaping on the way
    // from the table to the server. Its order has two lines, which the question counts as 2 items.
    makePage({hold("A", 1, 60), hold("K/1 #", 36.5, 60, {line("馕", 2), line("茶", 1)}, "艾力"), hold("B", 2, 60)});
    m_f->server.onJson("DELETE", "/pos/holds/*", QJsonObject{{"message", "ok"}});
    QTRY_COMPARE(m_page->table()->rowCount(), 3);
    m_f->server.clearLog();

    clickRelease(1);
    ErpConfirmDialog *question = nullptr;
    // The dialog opens some time after the click, so the lookup is repeated until it finds one.
    // The assignment inside the condition keeps the pointer for the checks that follow.
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QCOMPARE(question->messageLabel()->text(),
             QStringLiteral("确定放弃 艾力 的挂单吗？\n金额 36.50，共 2 项。\n放弃后商品需要收回货架。"));
    QCOMPARE(question->confirmButton()->text(), QStringLiteral("确认放弃"));
    question->reject(); // dismissing counts as no
    QTRY_VERIFY(!erpShownDialog<ErpConfirmDialog>());
    // Gives a request sent by mistake time to arrive; without the pause the empty log would prove
    // little. The regular poll runs every 15 seconds and does not fall into this gap.
    QTest::qWait(50);
    QCOMPARE(m_f->server.requests().size(), 0);

    clickRelease(1);
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("挂单已删除"));
    QCOMPARE(m_page->table()->rowCount(), 2);
    QCOMPARE(m_page->table()->rows().at(1).holdKey, QStringLiteral("B"));
    const auto sent = m_f->server.requestsTo("/pos/holds/K/1 #", "DELETE");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).rawPath, QStringLiteral("/pos/holds/K%2F1%20%23"));
    QCOMPARE(m_f->server.count("/pos/holds", "GET"), 0); // removed without a reload
    // The figures are derived from the rows that remain, 3 - 1 = 2, and follow the removal without
    // a new read.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posHoldStatCount")->value(), QStringLiteral("2"));
}

void TestPosHoldPage::refusedReleaseKeepsTheRow()
{
    makePage({hold("A", 1, 60)});
    m_f->server.onJson("DELETE", "/pos/holds/A", QJsonObject{{"message", "挂单已在收银台结账"}}, 422);
    QTRY_COMPARE(m_page->table()->rowCount(), 1);
    clickRelease(0);
    ErpConfirmDialog *question = nullptr;
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("挂单已在收银台结账"));
    QCOMPARE(m_page->table()->rowCount(), 1);
    // The row's action must be usable again after the refusal; if the key stayed marked as being
    // released, the user could not try once more.
    QVERIFY(m_page->table()->cellAt(0, kActions).actions.at(0).enabled);
}

void TestPosHoldPage::reloadTicksWhileHiddenWithoutWaiting()
{
    // Set before the page is built, so that its timer starts with the short period.
    PosHoldController::setPollIntervalForTests(std::chrono::milliseconds(150));
    // Every answer takes far longer than the period.
    makePage({hold("A", 1, 60)}, 1200);
    QCOMPARE(m_page->pollTimer()->interval(), 150);
    m_page->hide(); // another page of the shell is shown
    // With a tick every 150 ms, four requests are out after roughly half a second. A page that
    // waited for each answer would have sent just one within this second.
    QTRY_VERIFY_WITH_TIMEOUT(m_f->server.count("/pos/holds") >= 4, 1000);
    QVERIFY(!m_page->controller()->loaded()); // no answer yet: the ticks did not wait for one
    QVERIFY(m_page->pollTimer()->isActive());
    // Whenever an answer arrives, newer requests are already on their way. It must still be
    // accepted: if only the answer to the newest request counted, the page would never finish
    // loading at this pace.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->controller()->loaded(), 6000);
}

void TestPosHoldPage::tableFitsA900Window()
{
    // Uses its own fixture with the whole shell, since the navigation takes part of the 900 pixels
    // and the page alone would be wider. m_f stays null, which cleanup() allows.
    ShellFixture f;
    f.server.onJson("GET", "/pos/holds",
                    QJsonObject{{"data", QJsonArray{hold("h1", 12.5, 4000, {line("若羌灰枣", 2)})}}});
    f.start(QSize(900, 700));
    f.signInThroughUi();
    QTRY_VERIFY_WITH_TIMEOUT(f.shell() && f.shell()->isVisible(), 10000);
    f.shell()->select(QStringLiteral("pos.hold"));
    auto *page = qobject_cast<PosHoldPage *>(f.shell()->pageFor(QStringLiteral("pos.hold")));
    QVERIFY(page);
    QTRY_COMPARE(page->table()->model()->rowCount(), 1);
    // Every column fits the smallest window: no sideways bar for a few pixels, "操作" whole at the right.
    QTRY_VERIFY(page->table()->viewport()->width() > 0);
    // Checked with the two widths as message, so a failure tells by how many pixels the columns
    // are too wide.
    QVERIFY2(page->table()->tableWidth() <= page->table()->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(page->table()->tableWidth()).arg(page->table()->viewport()->width())));
    QCOMPARE(page->table()->horizontalScrollBar()->maximum(), 0);
    const QRect release = page->table()->actionRect(0, kActions, 0);
    QVERIFY(page->table()->viewport()->rect().contains(release));
}

// Widgets need a full QApplication, unlike the controller tests, which run without a GUI.
QTEST_MAIN(TestPosHoldPage)
#include "tst_pos_hold_page.moc"
