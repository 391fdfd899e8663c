/*
 * Checks the widgets that tell a user about nothing, waiting, failure and success: empty states,
 * skeletons, error cards and toasts. The first three are given a size, shown and then measured in
 * pixels. The toast tests put an ErpToastHost into a window, send messages from some widget
 * through the static calls of ErpToast, and read back from the host what is shown, how long it has
 * left and what waits. Toasts replace what is on display and empty the queue, while snack bars
 * wait their turn.
 */
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

class TestErpFeedback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyStateByHeight_data();
    void emptyStateByHeight();
    void emptyStateActionNeedsBoth();
    void emptyStateScrollsWhenTooShort();
    void skeletonPulseOnlyWhileShown();
    void skeletonRows();
    void errorCardRetry();
    void errorCardFitsItsWrappedText();
    void secondToastReplacesFirst();
    void toastWithoutHostIsDropped();
    void dialogUsesOpenersHost();
    void snackBarsQueueBehindEachOther();
    void toastClearsQueuedSnackBars();
    void hostFollowsWindowWidth();
    void toastHoldsEveryLine();
};

void TestErpFeedback::initTestCase()
{
    ErpTheme::apply(*qApp, ErpTheme::light());
}

// The rows pin two limits exactly: 119 is tiny and 120 small, 299 is medium and 300 short. The
// change from small to medium is only known to lie between 150 and 170, and the one from short to
// full between 350 and 380.
void TestErpFeedback::emptyStateByHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("cls");
    // 0 stands for no icon at all, and emptyStateByHeight() derives the expected showsIcon() from
    // it.
    QTest::addColumn<int>("circle");
    QTest::addColumn<bool>("message");
    QTest::addColumn<int>("vInset");
    QTest::addColumn<int>("hInset");
    QTest::addColumn<int>("buttonHeight");
    using C = ErpEmptyState::SizeClass;
    QTest::newRow("110 tiny") << 110 << false << int(C::tiny) << 0 << false << 4 << 12 << 32;
    QTest::newRow("119 tiny") << 119 << false << int(C::tiny) << 0 << false << 4 << 12 << 32;
    QTest::newRow("120 small") << 120 << false << int(C::small) << 0 << false << 8 << 20 << 32;
    QTest::newRow("150 small") << 150 << false << int(C::small) << 0 << false << 8 << 20 << 32;
    QTest::newRow("170 medium") << 170 << false << int(C::medium) << 36 << false << 12 << 20 << 40;
    QTest::newRow("250 medium") << 250 << false << int(C::medium) << 36 << false << 12 << 20 << 40;
    QTest::newRow("299 medium") << 299 << false << int(C::medium) << 36 << false << 12 << 20 << 40;
    QTest::newRow("300 short") << 300 << false << int(C::shortHeight) << 64 << true << 20 << 20 << 40;
    QTest::newRow("350 short") << 350 << false << int(C::shortHeight) << 64 << true << 20 << 20 << 40;
    QTest::newRow("350 short compact") << 350 << true << int(C::shortHeight) << 48 << true << 20 << 20 << 40;
    QTest::newRow("380 full") << 380 << false << int(C::full) << 64 << true << 56 << 20 << 40;
    QTest::newRow("400 full") << 400 << false << int(C::full) << 64 << true << 56 << 20 << 40;
    // Compact shrinks the circle from 64 to 48 at both heights, but the vertical inset only
    // changes in the full class, from 56 to 20. At 350 it is 20 either way.
    QTest::newRow("400 compact") << 400 << true << int(C::full) << 48 << true << 20 << 20 << 40;
}

void TestErpFeedback::emptyStateByHeight()
{
    QFETCH(int, height);
    QFETCH(bool, compact);
    QFETCH(int, cls);
    QFETCH(int, circle);
    QFETCH(bool, message);
    QFETCH(int, vInset);
    QFETCH(int, hInset);
    QFETCH(int, buttonHeight);
    ErpEmptyState empty(QStringLiteral("还没有销售单"), QStringLiteral("新建一张销售单开始记录"),
                        ErpIcons::icon(ErpIconName::inbox, Qt::black));
    int clicks = 0;
    // The label and the callback are set together here; emptyStateActionNeedsBoth() covers each of
    // them alone.
    empty.setAction(QStringLiteral("新建销售单"), [&clicks] { ++clicks; });
    empty.setCompact(compact);
    empty.resize(600, height);
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QCOMPARE(int(empty.sizeClass()), cls);
    QCOMPARE(empty.showsIcon(), circle > 0);
    QCOMPARE(empty.iconDiameter(), circle);
    QCOMPARE(empty.showsMessage(), message);
    QCOMPARE(empty.verticalInset(), vInset);
    QCOMPARE(empty.horizontalInset(), hInset);
    QVERIFY(empty.showsAction());
    QPushButton *button = empty.actionButton();
    QVERIFY(button->isVisible());
    QCOMPARE(button->height(), buttonHeight);
    // The click is repeated in every size class, since the button must work even where icon and
    // message have been dropped.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

// A button without a callback would do nothing, and a callback without a label would have no text
// to show, so either half alone leaves the button out.
void TestErpFeedback::emptyStateActionNeedsBoth()
{
    ErpEmptyState labelOnly(QStringLiteral("暂无数据"));
    labelOnly.setActionLabel(QStringLiteral("新建"));
    labelOnly.resize(400, 400);
    labelOnly.show();
    QVERIFY(!labelOnly.showsAction());
    QVERIFY(labelOnly.actionButton()->isHidden());

    ErpEmptyState callbackOnly(QStringLiteral("暂无数据"));
    callbackOnly.setOnAction([] {});
    callbackOnly.resize(400, 400);
    callbackOnly.show();
    QVERIFY(!callbackOnly.showsAction());

    // Without a message there is none to show at any height.
    ErpEmptyState noMessage(QStringLiteral("暂无数据"));
    noMessage.resize(400, 500);
    noMessage.show();
    QVERIFY(!noMessage.showsMessage());
    QVERIFY(noMessage.showsIcon());
}

void TestErpFeedback::emptyStateScrollsWhenTooShort()
{
    ErpEmptyState empty(QStringLiteral("一个很长的标题，在很窄的地方需要折成两行，多出来的部分用省略号截断，不会更多"),
                        QString(), ErpIcons::icon(ErpIconName::inbox, Qt::black));
    empty.setAction(QStringLiteral("新建"), [] {});
    empty.resize(160, 60); // tiny and narrow: title (two lines at most) and button overflow 60
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QCOMPARE(empty.sizeClass(), ErpEmptyState::SizeClass::tiny);
    // The button's parent is the inner content, which may grow past the 60 px of the widget and
    // then scrolls. The upper bound below adds up to 4 + 42 + 8 + 32 + 4 + 2 = 92, where 4 and 32
    // are the inset and button height of the tiny class.
    auto *content = empty.actionButton()->parentWidget();
    QVERIFY(content->height() > 60);
    // At most two title lines: tall enough for 2 lines + button + insets, not more.
    QVERIFY(content->height() <= 4 + 2 * 21 + 8 + 32 + 4 + 2);
}

// The animation must not run while nobody can see it, whether the skeleton itself is hidden or a
// parent is.
void TestErpFeedback::skeletonPulseOnlyWhileShown()
{
    ErpSkeleton skeleton(4, 44);
    QVERIFY(!skeleton.isPulsing()); // not shown yet
    skeleton.show();
    QVERIFY(QTest::qWaitForWindowExposed(&skeleton));
    QVERIFY(skeleton.isPulsing());
    // Polled, because the opacity only changes as the event loop runs the animation.
    QTRY_VERIFY(skeleton.barOpacity() > 0.40); // the pulse moves
    QVERIFY(skeleton.barOpacity() <= 0.70);
    skeleton.hide();
    // There is no wait here, so the pulse has to stop within hide() itself.
    QVERIFY(!skeleton.isPulsing());
    skeleton.show();
    QVERIFY(skeleton.isPulsing());

    // Hidden inside a hidden parent (a page not shown in the stack) it does not tick either.
    QWidget page;
    auto *inner = new ErpSkeleton(3, 44, &page);
    QVERIFY(!inner->isPulsing());
    // Showing the page shows its children too, and that alone must start the inner pulse.
    page.show();
    QVERIFY(inner->isPulsing());
    page.hide();
    QVERIFY(!inner->isPulsing());
}

void TestErpFeedback::skeletonRows()
{
    ErpSkeleton none(0, 44);
    QCOMPARE(none.sizeHint().height(), 36); // only the header row
    ErpSkeleton twelve(12, 46);
    // The header's 36 plus twelve rows of 46 gives 588.
    QCOMPARE(twelve.sizeHint().height(), 36 + 12 * 46);
}

// The message is read back, the button's signal is counted, and a text with tags must stay plain
// text.
void TestErpFeedback::errorCardRetry()
{
    ErpErrorCard card(QStringLiteral("网络连接失败"));
    QSignalSpy retry(&card, &ErpErrorCard::retry);
    card.resize(400, 240);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(card.message(), QStringLiteral("网络连接失败"));
    QVERIFY(!card.hasHeader());
    QCOMPARE(card.retryButton()->text(), QStringLiteral("重试"));
    QTest::mouseClick(card.retryButton(), Qt::LeftButton);
    QCOMPARE(retry.count(), 1);
    // A server text is never read as markup.
    card.setMessage(QStringLiteral("<b>x</b>"));
    QCOMPARE(card.findChild<QLabel *>(QStringLiteral("erpErrorMessage"))->textFormat(), Qt::PlainText);
}

void TestErpFeedback::errorCardFitsItsWrappedText()
{
    // The administration's cards say a failure at most 380 wide inside a card far wider: the message is as tall
    // as its lines at the width it is drawn at, not at the card's.
    ErpErrorCard card;
    card.setMessageMaxWidth(380);
    card.setMessage(
        QStringLiteral("没有权限访问该资源，请联系管理员在「角色权限」中为当前账号分配相应的菜单权限后再试"));
    // Far wider than the 380 allowed for the message. A height worked out from 900 would count too
    // few lines and cut the text.
    card.resize(900, 420);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    auto *message = card.findChild<QLabel *>(QStringLiteral("erpErrorMessage"));
    QVERIFY(message->width() <= 380);
    // Measures the text at the label's real width. The 10000 is just ample height, so that only
    // the width limits the lines.
    const int lines = QFontMetrics(message->font())
                          .boundingRect(QRect(0, 0, message->width(), 10000), Qt::TextWordWrap, message->text())
                          .height();
    // Guards the test itself: if the font let the message fit on one line, the height check below
    // would pass without proving anything.
    QVERIFY2(lines > QFontMetrics(message->font()).lineSpacing(), "the message needs two lines at its width");
    QVERIFY2(message->height() >= lines, qPrintable(QStringLiteral("%1 < %2").arg(message->height()).arg(lines)));
}

// Toasts do not queue: each call takes the place of the one before, with its own colour and its
// own time.
void TestErpFeedback::secondToastReplacesFirst()
{
    QWidget window;
    window.resize(900, 600);
    auto *host = new ErpToastHost(&window);
    auto *page = new QWidget(&window);
    // The button sits in a page beside the host and not inside it, so the host has to be found by
    // way of the window.
    auto *button = new QPushButton(page);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ErpToast::success(button, QStringLiteral("已保存"));
    QVERIFY(host->isShowing());
    QCOMPARE(host->currentText(), QStringLiteral("已保存"));
    QCOMPARE(host->currentKind(), std::optional(ErpToastKind::success));
    // The value reads alpha, red, green, blue, and the leading FF means fully opaque.
    QCOMPARE(host->currentColor().rgba(), 0xFF15803Du);
    // A range, because some of the 3000 ms may have passed since the call.
    QVERIFY(host->remainingMs() > 2900 && host->remainingMs() <= 3000);

    QTest::qWait(50);
    ErpToast::error(button, QStringLiteral("保存失败"));
    QCOMPARE(host->currentText(), QStringLiteral("保存失败"));
    QCOMPARE(host->currentColor().rgba(), 0xFFC62828u);
    QCOMPARE(host->queuedCount(), 0);
    QVERIFY(host->remainingMs() > 2900); // a fresh 3 s for the new one
    QVERIFY(host->isVisible());
    // Floating: 16 from the window's edges.
    QCOMPARE(host->geometry().bottom(), window.height() - 16 - 1);
    QCOMPARE(host->geometry().left(), 16);

    ErpToast::warning(button, QStringLiteral("库存不足"));
    QCOMPARE(host->currentColor().rgba(), 0xFFB45309u);
    ErpToast::info(button, QStringLiteral("提示"));
    QCOMPARE(host->currentColor().rgba(), 0xFF24282Eu);
}

// Without a host, or with no widget at all, a message is dropped: the calls must return normally
// and must not create a host.
void TestErpFeedback::toastWithoutHostIsDropped()
{
    QWidget lonely;
    auto *child = new QWidget(&lonely);
    ErpToast::success(child, QStringLiteral("已保存"));
    ErpToast::snack(child, QStringLiteral("已删除"));
    ErpToast::error(nullptr, QStringLiteral("无处显示"));
    QVERIFY(!lonely.findChild<ErpToastHost *>());
    QCOMPARE(ErpToastHost::of(child), nullptr);
}

void TestErpFeedback::dialogUsesOpenersHost()
{
    QWidget window;
    window.resize(800, 600);
    auto *host = new ErpToastHost(&window);
    window.show();
    // The dialog is a window of its own without a host, so the search has to go on to its parent
    // window.
    QDialog dialog(&window);
    auto *inside = new QPushButton(&dialog);
    dialog.show();
    QCOMPARE(ErpToastHost::of(inside), host);
    ErpToast::snack(inside, QStringLiteral("操作成功"), {.width = 200});
    QCOMPARE(host->currentText(), QStringLiteral("操作成功"));
    QCOMPARE(host->currentWidth(), std::optional(200));
    QCOMPARE(host->width(), 200);
    // (800 - 200) / 2 puts the bar at 300. Without a width it would start at 16 and span the
    // window.
    QCOMPARE(host->x(), (window.width() - 200) / 2); // centred
}

void TestErpFeedback::snackBarsQueueBehindEachOther()
{
    QWidget window;
    window.resize(800, 600);
    auto *host = new ErpToastHost(&window);
    window.show();
    // Both run for only 150 ms, so the test can watch the whole sequence quickly.
    ErpToast::snack(&window, QStringLiteral("第一条"), {.duration = 150ms});
    ErpToast::snack(&window, QStringLiteral("第二条"), {.duration = 150ms, .color = QColor::fromRgba(0xFFC62828)});
    QCOMPARE(host->currentText(), QStringLiteral("第一条"));
    // A snack bar has no kind, and its colour comes from the theme unless the caller gives one, as
    // the second one does.
    QCOMPARE(host->currentKind(), std::nullopt);
    QCOMPARE(host->currentColor(), ErpTheme::current().snackBg);
    QCOMPARE(host->queuedCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(host->currentText(), QStringLiteral("第二条"), 2000);
    QCOMPARE(host->currentColor().rgba(), 0xFFC62828u);
    QTRY_VERIFY_WITH_TIMEOUT(!host->isShowing(), 2000);
    // Once the queue is empty the host hides itself and does not stay behind as an empty bar.
    QVERIFY(host->isHidden());

    // The default snack bar stays 4 s.
    ErpToast::snack(&window, QStringLiteral("已开班"));
    QVERIFY(host->remainingMs() > 3900 && host->remainingMs() <= 4000);
}

void TestErpFeedback::toastClearsQueuedSnackBars()
{
    QWidget window;
    window.resize(800, 600);
    auto *host = new ErpToastHost(&window);
    window.show();
    ErpToast::snack(&window, QStringLiteral("一"));
    ErpToast::snack(&window, QStringLiteral("二"));
    ErpToast::snack(&window, QStringLiteral("三"));
    // Three were sent: the first is on display and two wait.
    QCOMPARE(host->queuedCount(), 2);
    // The toast throws away the waiting ones as well as the one shown, so nothing older appears
    // after it.
    ErpToast::success(&window, QStringLiteral("已保存"));
    QCOMPARE(host->currentText(), QStringLiteral("已保存"));
    QCOMPARE(host->queuedCount(), 0);
}

void TestErpFeedback::hostFollowsWindowWidth()
{
    QWidget window;
    window.resize(800, 600);
    auto *host = new ErpToastHost(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ErpToast::info(&window, QStringLiteral("提示"));
    // 16 px stay free on each side, so the bar is 768 wide, and 468 after the resize.
    QCOMPARE(host->width(), 800 - 32);
    window.resize(500, 400);
    QTRY_COMPARE(host->width(), 500 - 32);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: 400 - 16 - 1 = 383.
    QCOMPARE(host->geometry().bottom(), 400 - 16 - 1);
    // A long message wraps: the bar grows in height instead of cutting it.
    const int oneLine = host->height();
    // 200 characters without a space are far wider than 468 px, so the text has to break between
    // characters.
    ErpToast::info(&window, QString(200, QChar(0x4E2D)));
    QVERIFY(host->height() > oneLine);
}

void TestErpFeedback::toastHoldsEveryLine()
{
    QWidget window;
    window.resize(800, 600);
    auto *host = new ErpToastHost(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ErpToast::info(&window, QStringLiteral("已导出 20 条"));
    const int oneLine = host->height();
    // Lines broken by the message itself count as lines wrapped at the width do: a notice under the first line
    // is never cut off.
    ErpToast::info(&window, QStringLiteral("已导出 20 条\n另有 21 条未加载，下拉翻页后可重新导出"));
    const int twoLines = host->height();
    QVERIFY2(twoLines > oneLine, qPrintable(QStringLiteral("%1 vs %2").arg(twoLines).arg(oneLine)));
    ErpToast::info(&window, QStringLiteral("一\n二\n\n四"));
    // This text has four lines, as the empty one counts too. That is two more than before, and
    // each must add the same height as the step from one line to two.
    QCOMPARE(host->height() - twoLines, 2 * (twoLines - oneLine));
}

QTEST_MAIN(TestErpFeedback)
#include "tst_erp_feedback.moc"
