/*
 * Drives dialogs, form fields and banners through their public calls and synthetic mouse and key
 * events, then checks what they show and answer. Form is the shared subject: a click on its submit
 * button hands step() to runSave, and step() waits 150 ms before it yields the outcome stored in
 * answer, or throws. A test therefore sets answer and throws before the click and waits for the
 * save to end before it judges the result. The light theme is applied once up front because colour
 * checks compare against it, and the compositor override is reset after each test.
 */
#include "erp_core/util/coro_util.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_window_shape.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

namespace {
// A dialog whose save step answers what the test says, after a while.
QCoro::Task<FormOutcome> savedAtOnce()
{
    co_return FormOutcome::saved();
}

// The smallest form that can save: one required field and a foot whose submit button starts
// step(). The public members steer the next save and count how many were started.
class Form : public ErpDialogFrame
{
public:
    explicit Form(QWidget *parent = nullptr)
        : ErpDialogFrame(480, 600, 20, parent)
    {
        addHeader(nullptr, QStringLiteral("新增"));
        QVBoxLayout *body = addBody(QMargins(16, 16, 16, 16), true);
        name = new QLineEdit;
        body->addWidget(new ErpField(QStringLiteral("名称"), name, {.required = true}));
        const ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 12);
        // The inner lambda is not a coroutine itself; it only returns the task of the member
        // coroutine step(). The coroutine frame thus holds the form pointer directly and does not
        // depend on a lambda's captures after the first suspension.
        connect(foot.submit, &QPushButton::clicked, this, [this] { runSave([this] { return step(); }); });
    }

    // Copied by step() when a save starts, so changing it during the 150 ms wait has no effect on
    // the save already running.
    FormOutcome answer = FormOutcome::saved();
    bool throws = false;
    // Counts saves started, not finished: it goes up before the wait, so a second start shows even
    // if its answer never arrives.
    int steps = 0;
    QLineEdit *name;

private:
    QCoro::Task<FormOutcome> step()
    {
        ++steps;
        // Nothing of the dialog is touched after the wait: it may be gone by then.
        const FormOutcome outcome = answer;
        const bool fail = throws;
        // The wait keeps the form busy after the click has returned, which gives a test time to
        // look at the busy state and try to dismiss the dialog.
        co_await erpSleep(std::chrono::milliseconds(150));
        // Thrown after the suspension, so the error reaches runSave through the awaited task. The
        // "thrown" row of outcomes() expects its text in the banner.
        if (fail)
            throw std::runtime_error("磁盘已满");
        co_return outcome;
    }
};

// Sends a real press and release to the button. The tests use invokeMethod with "click" instead
// where they want to reach the button's slot without going through mouse events.
void click(QAbstractButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}
} // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data fills the
// table for its namesake, which then runs once for each row.
class TestErpDialogFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    // Runs after every test function and data row, also after a failed one, so the value forced by
    // cornersFollowTheCompositor cannot leak into later tests.
    void cleanup() { erpSetWindowsCompositedForTesting(std::nullopt); }
    void busyRefusesEveryDismissal();
    void outcomes_data();
    void outcomes();
    void unknownOutcomeOffersNoSecondSave();
    void closedWhileSavingIgnoresTheAnswer();
    void refusalComesIntoView();
    void footLeadsWithItsWidget();
    void cornersFollowTheCompositor_data();
    void cornersFollowTheCompositor();
    void askDeletesTheDialog();
    void confirmAnswers();
    void confirmTakesContentUnderItsMessage();
    void clickOutside();
    void fieldParts();
    void decimalInput_data();
    void decimalInput();
    void bannerTones();
    void closableBannerAndHeaderTrailing();
    void wrappingContentIsShownWhole();
    void opensOnItsFirstField();
    void tabFollowsTheFormWhateverWasMadeLater();
};

// A save in progress has to hold the dialog open: its buttons are disabled and the ways of closing
// it from code or keyboard are refused, until the step answers and the dialog accepts itself.
void TestErpDialogFrame::busyRefusesEveryDismissal()
{
    QWidget opener;
    opener.resize(900, 700);
    opener.show();
    auto *form = new Form(&opener);
    form->open();
    QVERIFY(form->isVisible());
    // The width limit is the 480 passed by Form. The height limit is the opener's 700 less 40,
    // that is 660.
    QVERIFY(form->width() <= 480 && form->height() <= 700 - 40);
    click(form->submitButton());
    QVERIFY(form->isBusy());
    QVERIFY(form->busyRing()->isVisible());
    QVERIFY(!form->closeButton()->isEnabled());
    QVERIFY(!form->cancelButton()->isEnabled());
    QVERIFY(!form->submitButton()->isEnabled());
    // Three separate routes are tried: the key event, the direct call to reject(), and close(),
    // which returns false when the close event is ignored.
    QTest::keyClick(form, Qt::Key_Escape);
    form->reject();
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    // A second press while busy runs no second step.
    QMetaObject::invokeMethod(form->submitButton(), "click");
    // The default answer is a success, so the form accepts itself about 150 ms after the click.
    // The 2000 is only the limit for polling.
    QTRY_COMPARE_WITH_TIMEOUT(form->result(), int(QDialog::Accepted), 2000);
    QCOMPARE(form->steps, 1);
    QVERIFY(!form->isVisible());
    delete form;
}

// Each row names the kind of outcome and the banner text it must produce. An empty text means that
// no banner may show.
void TestErpDialogFrame::outcomes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("banner");
    QTest::newRow("validation") << int(FormOutcome::Kind::validation) << "请输入分类名称";
    QTest::newRow("server refusal") << int(FormOutcome::Kind::submit) << "分类名称已存在";
    // The test passes only the last part of this text, so the prefix has to be added by the frame.
    // Validation and submit errors are expected word for word as they were given.
    QTest::newRow("other failure") << int(FormOutcome::Kind::failed) << "保存失败：名称不可用";
    QTest::newRow("stay silently") << int(FormOutcome::Kind::stay) << "";
    // The -1 matches none of the four cases in outcomes(), so it takes the default branch, which
    // makes step() throw. The banner gets the same prefix as a failed outcome.
    QTest::newRow("thrown") << -1 << "保存失败：磁盘已满";
}

// Each row runs two saves on one dialog: the first must leave it open with its input, the second
// must succeed, which shows that the first left nothing behind that blocks a retry.
void TestErpDialogFrame::outcomes()
{
    QFETCH(int, kind);
    QFETCH(QString, banner);
    Form form;
    form.show();
    form.name->setText(QStringLiteral("饮料"));
    switch (kind) {
    case int(FormOutcome::Kind::validation): form.answer = FormValidationError{QStringLiteral("请输入分类名称")}; break;
    case int(FormOutcome::Kind::submit): form.answer = FormSubmitError{QStringLiteral("分类名称已存在")}; break;
    case int(FormOutcome::Kind::failed): form.answer = FormOutcome::failed(QStringLiteral("名称不可用")); break;
    case int(FormOutcome::Kind::stay): form.answer = FormOutcome::stay(); break;
    default: form.throws = true;
    }
    click(form.submitButton());
    // The form is already busy when the click returns, so this wait cannot pass before the step
    // has run.
    QTRY_VERIFY_WITH_TIMEOUT(!form.isBusy(), 2000);
    // The dialog stays with what was typed; the refusal is in the banner.
    QVERIFY(form.isVisible());
    QCOMPARE(form.banner()->text(), banner);
    QCOMPARE(form.banner()->isShowing(), !banner.isEmpty());
    QCOMPARE(form.name->text(), QStringLiteral("饮料"));
    QVERIFY(form.submitButton()->isEnabled());

    // The next save clears the banner as it starts, and a success closes.
    form.throws = false;
    form.answer = FormOutcome::saved();
    click(form.submitButton());
    QVERIFY(!form.banner()->isShowing());
    QTRY_COMPARE_WITH_TIMEOUT(form.result(), int(QDialog::Accepted), 2000);
}

// When it is not known whether a save took effect, running it again could apply it twice. The test
// tries to get past the block by unblocking, by pressing the button and by calling runSave
// directly.
void TestErpDialogFrame::unknownOutcomeOffersNoSecondSave()
{
    Form form;
    form.show();
    form.name->setText(QStringLiteral("饮料"));
    form.answer = FormOutcome::unknown(QStringLiteral("请求超时，不确定操作是否成功，已刷新分类列表，请核对后再操作"));
    click(form.submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(!form.isBusy(), 2000);
    QVERIFY(form.isVisible());
    QCOMPARE(form.banner()->text(), QStringLiteral("请求超时，不确定操作是否成功，已刷新分类列表，请核对后再操作"));
    QVERIFY(form.outcomeLeftOpen());
    // Off for good: neither a dialog's own unblocking nor a second press runs the step again.
    form.setSubmitBlocked(false);
    QVERIFY(!form.submitButton()->isEnabled());
    form.answer = FormOutcome::saved();
    QMetaObject::invokeMethod(form.submitButton(), "click");
    // savedAtOnce would succeed if it ran, so a false answer shows that runSave refused the call.
    // Its run would not show in steps, which only step() counts.
    QVERIFY(!ERP_AWAIT(form.runSave(savedAtOnce)));
    // Longer than the 150 ms of a step, so a save started by mistake would have closed the dialog
    // before the checks below.
    QTest::qWait(200);
    QCOMPARE(form.steps, 1);
    QVERIFY(form.isVisible());
    // Leaving stays possible.
    QVERIFY(form.cancelButton()->isEnabled());
    click(form.cancelButton());
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

// Covers a form destroyed in the middle of a save, as happens when its opener goes away. QPointer
// turns null on deletion, which the last check reads.
void TestErpDialogFrame::closedWhileSavingIgnoresTheAnswer()
{
    QPointer<Form> form = new Form;
    form->show();
    click(form->submitButton());
    // The step is still in its 150 ms sleep here. The 300 ms wait outlasts it, so a step that
    // resumes does so within this test and not during a later one.
    delete form.data(); // with its opener
    QTest::qWait(300);  // the step's answer lands on nothing
    QVERIFY(!form);
}

// A banner that appears above the scrolled part of the body would go unnoticed, so a refusal has
// to scroll the body to its top. Both ways to raise one are tried: a save's answer and a direct
// showRefusal call.
void TestErpDialogFrame::refusalComesIntoView()
{
    QWidget opener;
    opener.resize(700, 400);
    opener.show();
    Form form(&opener);
    // A body taller than the dialog, scrolled to its end where the user was typing.
    auto *tall = new QWidget;
    tall->setMinimumHeight(1200);
    // The filler joins the layout that holds the name input, inside the scrolled body. Its 1200 px
    // cannot fit under an opener 400 high, which forces a scroll range.
    form.name->parentWidget()->layout()->addWidget(tall);
    form.show();
    QScrollBar *bar = form.bodyScroll()->verticalScrollBar();
    // The range is set once the layout has settled. Scrolling earlier would leave the bar at 0,
    // and the later checks for 0 would then prove nothing.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    form.answer = FormSubmitError{QStringLiteral("分类名称已存在")};
    click(form.submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(!form.isBusy(), 2000);
    QCOMPARE(bar->value(), 0);
    // isVisible() is true even for a widget scrolled out of sight. The visible region is what
    // remains after clipping by the scroll area.
    QVERIFY(form.banner()->visibleRegion().boundingRect().height() > 0);

    // Back to the end first, otherwise the bar would still be at 0 from the save above.
    bar->setValue(bar->maximum());
    form.showRefusal(QStringLiteral("请填写单价"));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(form.banner()->text(), QStringLiteral("请填写单价"));
}

void TestErpDialogFrame::footLeadsWithItsWidget()
{
    ErpDialogFrame dialog(480, 400, 20);
    dialog.addHeader(nullptr, QStringLiteral("新建"));
    dialog.addBody(QMargins(16, 16, 16, 16), false);
    auto *count = new QLabel(QStringLiteral("2 种商品"));
    const ErpDialogButtons foot = dialog.addFoot(QStringLiteral("保存"), 16, 16, count);
    dialog.show();
    // addFoot has made the dialog the label's parent, so the label is deleted with it and its
    // geometry is in the dialog's coordinates.
    QCOMPARE(count->parentWidget(), &dialog);
    QVERIFY(count->isVisible());
    // At the left end, the buttons at the right, on one line.
    QVERIFY(count->geometry().right() < foot.cancel->geometry().left());
    QVERIFY(count->geometry().left() <= 16);
    // QRect::center() rounds to whole pixels, so widgets of odd and even height on one line may
    // differ by 1.
    QVERIFY(qAbs(count->geometry().center().y() - foot.submit->geometry().center().y()) <= 1);
}

void TestErpDialogFrame::cornersFollowTheCompositor_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("compositing window manager") << true;
    QTest::newRow("no compositor") << false;
}

void TestErpDialogFrame::cornersFollowTheCompositor()
{
    QFETCH(bool, composited);
    // Forced before the form is built, because a window's translucency has to be settled before
    // its native window is created.
    erpSetWindowsCompositedForTesting(composited);
    Form form;
    form.resize(400, 300);
    form.show();
    QCOMPARE(form.roundedCorners(), composited);
    QCOMPARE(form.testAttribute(Qt::WA_TranslucentBackground), composited);
    // The corner pixel: see-through where a compositor draws it, else the card's own colour (never black).
    const QImage image = form.grab().toImage();
    // One pixel in from the top left lies outside the arc of a rounded corner but inside a square
    // one, so it tells the two shapes apart.
    const QColor corner = image.pixelColor(1, 1);
    if (composited) {
        QCOMPARE(corner.alpha(), 0);
    } else {
        QCOMPARE(corner.alpha(), 255);
        QCOMPARE(corner.rgb(), ErpTheme::current().surface.rgb());
    }
}

// erpAsk and erpAskAccepted take over the dialog: the caller awaits the answer and must not delete
// or read the dialog afterwards. The second half deletes the dialog while the question is still
// open.
void TestErpDialogFrame::askDeletesTheDialog()
{
    QPointer<Form> form = new Form;
    form->answer = FormOutcome::saved();
    // The form is also the timer's context, so the click is dropped if the form is gone before the
    // 50 ms are over.
    QTimer::singleShot(50, form, [f = form.data()] { click(f->submitButton()); });
    QVERIFY(ERP_AWAIT(erpAskAccepted(form)));
    QTRY_VERIFY_WITH_TIMEOUT(!form, 2000); // scheduled for deletion once answered

    // A dialog that goes before it answers reads as rejected.
    auto *opener = new QWidget;
    QPointer<Form> orphan = new Form(opener);
    // Deleting the opener takes the form with it as its child, while erpAsk is still waiting. The
    // wait must end with Rejected and not hang.
    QTimer::singleShot(50, opener, [opener] { delete opener; });
    QCOMPARE(ERP_AWAIT(erpAsk(orphan)), int(QDialog::Rejected));
    QVERIFY(!orphan);
}

void TestErpDialogFrame::confirmAnswers()
{
    // Each round builds a new dialog because erpAskAccepted deletes the one it was given.
    for (const bool confirm : {true, false}) {
        auto *dialog = new ErpConfirmDialog(QStringLiteral("退出登录"), QStringLiteral("确定退出当前企业账号？"),
                                            QStringLiteral("退出"));
        QTimer::singleShot(50, dialog,
                           [dialog, confirm] { click(confirm ? dialog->confirmButton() : dialog->cancelButton()); });
        QCOMPARE(ERP_AWAIT(erpAskAccepted(dialog)), confirm);
    }
    // Esc answers no.
    auto *dialog = new ErpConfirmDialog(QStringLiteral("退出登录"), QStringLiteral("确定？"), QStringLiteral("退出"));
    QTimer::singleShot(50, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
    QVERIFY(!ERP_AWAIT(erpAskAccepted(dialog)));
}

// Markup in the message must appear as typed, since such a text can carry names or numbers that
// were entered elsewhere, and added content must lie between the message and the buttons.
void TestErpDialogFrame::confirmTakesContentUnderItsMessage()
{
    auto *dialog = new ErpConfirmDialog(QStringLiteral("取消采购单"), QStringLiteral("确定取消「<b>PO-1</b>」吗？"),
                                        QStringLiteral("确认取消"));
    auto *reason = new QLineEdit;
    dialog->addContent(reason);
    // The checks run inside the timer because the positions are only real once the dialog is open,
    // which is during the wait below.
    QTimer::singleShot(50, dialog, [dialog, reason] {
        QCOMPARE(dialog->messageLabel()->textFormat(), Qt::PlainText);
        QVERIFY(reason->geometry().top() > dialog->messageLabel()->geometry().bottom());
        QVERIFY(reason->geometry().bottom() < dialog->confirmButton()->geometry().top());
        reason->insert(QStringLiteral("缺货"));
        click(dialog->confirmButton());
    });
    // erpAwaitDialog is used here and not erpAskAccepted, because it leaves the dialog alive. The
    // input can then be read after the answer, and the test has to delete the dialog itself.
    QVERIFY(ERP_AWAIT(erpAwaitDialog(dialog)) == QDialog::Accepted);
    QCOMPARE(reason->text(), QStringLiteral("缺货")); // read after the answer, before the deletion
    QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("确定取消「<b>PO-1</b>」吗？"));
    dialog->deleteLater();
}

// Walks through one dialog with a question stacked on it, then a second dialog and a plain one.
// The order matters: the question must be answered before the form under it is made busy.
void TestErpDialogFrame::clickOutside()
{
    QWidget opener;
    opener.resize(900, 700);
    opener.show();

    // Outside it, a click dismisses; inside, it does nothing.
    auto *form = new Form(&opener);
    form->setClosesOnClickOutside(true);
    QVERIFY(form->closesOnClickOutside());
    // The task is kept and awaited further down. The dialog is open in the meantime, so the test
    // can click around before it collects the answer.
    auto asked = erpAsk(form);
    QTRY_VERIFY(form->isVisible());
    // Half the width across and 5 px down is inside the dialog but away from its buttons.
    QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(form->width() / 2, 5));
    QVERIFY(form->isVisible());

    // A question asked over it is a popup as well, so that its buttons get their clicks; a click outside the
    // question answers no and leaves the dialog under it.
    auto *question =
        new ErpConfirmDialog(QStringLiteral("确定？"), QStringLiteral("确定继续吗？"), QStringLiteral("确定"), form);
    auto answered = erpAskAccepted(question);
    QTRY_VERIFY(question->isVisible());
    QCOMPARE(question->windowType(), Qt::Popup);
    // A popup receives presses that fall outside it, with positions relative to its own corner.
    // Negative coordinates stand for a press above and to the left of it.
    QTest::mousePress(question, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(!ERP_AWAIT(std::move(answered)));
    QVERIFY(form->isVisible());

    // Busy: the click outside is refused.
    click(form->submitButton());
    QVERIFY(form->isBusy());
    QTest::mousePress(form, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(form->isVisible());
    // The refused click did not disturb the save, which ends with the default success, so the
    // question asked at the start answers Accepted.
    QCOMPARE(ERP_AWAIT(std::move(asked)), int(QDialog::Accepted));

    auto *again = new Form(&opener);
    again->setClosesOnClickOutside(true);
    auto dismissed = erpAsk(again);
    QTRY_VERIFY(again->isVisible());
    // The same as above on the other side: 30 px past the right edge, on a form that is not busy,
    // so this time the click dismisses it.
    QTest::mousePress(again, Qt::LeftButton, {}, QPoint(again->width() + 30, 10));
    QCOMPARE(ERP_AWAIT(std::move(dismissed)), int(QDialog::Rejected));

    // A dialog that no popup stands under stays a dialog.
    auto *plain =
        new ErpConfirmDialog(QStringLiteral("退出"), QStringLiteral("确定？"), QStringLiteral("退出"), &opener);
    // The window type is checked inside the timer, while the question is open. Its parent is an
    // ordinary window here and not a popup.
    QTimer::singleShot(50, plain, [plain] {
        QCOMPARE(plain->windowType(), Qt::Dialog);
        click(plain->cancelButton());
    });
    QVERIFY(!ERP_AWAIT(erpAskAccepted(plain)));
}

// Checks the labels a field builds from its options and the length limit, which acts in two ways:
// typing stops at it, while a longer text set by code stays and is reported by checkLength.
void TestErpDialogFrame::fieldParts()
{
    auto *edit = new QLineEdit;
    ErpField field(QStringLiteral("商品名称"), edit,
                   {.required = true, .note = QStringLiteral("必填"), .maxLength = 5});
    QCOMPARE(field.findChild<QLabel *>("fieldLabel")->text(), QStringLiteral("商品名称"));
    QCOMPARE(field.findChild<QLabel *>("requiredMark")->text(), QStringLiteral(" *"));
    QCOMPARE(field.findChild<QLabel *>("fieldHint")->text(), QStringLiteral("必填"));
    QCOMPARE(field.input(), edit);
    QVERIFY(!field.error());
    field.show();
    // Eight letters are typed and the limit is 5, so "fgh" is refused.
    QTest::keyClicks(edit, QStringLiteral("abcdefgh"));
    QCOMPARE(edit->text(), QStringLiteral("abcde"));
    QVERIFY(!field.checkLength());
    // QLineEdit's own maximum length would cut this text to "abcde". All seven letters must
    // survive here, so that a stored value is not shortened unseen.
    edit->setText(QStringLiteral("abcdefg")); // from elsewhere: kept, and named by the check
    QCOMPARE(field.checkLength(), std::optional<QString>(QStringLiteral("不能超过 5 个字符")));
    QVERIFY(field.findChild<QLabel *>("fieldError")->isVisible());
    // An empty optional takes the error away again and hides its label.
    field.setError(std::nullopt);
    QVERIFY(!field.findChild<QLabel *>("fieldError")->isVisible());

    // Filter and limit together, typed and pasted alike.
    auto *code = new QLineEdit;
    ErpField codes(QStringLiteral("条码"), code, {.maxLength = 4});
    // The predicate returns true for characters to keep, so this drops white space.
    erpFilterInput(code, [](QChar c) { return !c.isSpace(); });
    codes.show();
    // Blanks do not count towards the limit: 6, 9, 7 and 1 fill the four places, and 2 and 3 are
    // refused.
    QTest::keyClicks(code, QStringLiteral("6 9 7 1 2 3"));
    QCOMPARE(code->text(), QStringLiteral("6971"));
    code->setText(QStringLiteral("69"));
    // insert() behaves like a paste. The blanks must go before the limit is applied: " 7\t1 2"
    // becomes "712", and two free places take "71". Cutting first would keep " 7" and end at
    // "697".
    code->insert(QStringLiteral(" 7\t1 2"));
    QCOMPARE(code->text(), QStringLiteral("6971"));
}

// Each row gives the text already there, the cursor position, what is entered, whether it comes in
// one piece, and the text that must result.
void TestErpDialogFrame::decimalInput_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("after");
    QTest::newRow("typed number") << "" << 0 << "12.5" << false << "12.5";
    // The first dot stays and later ones are dropped, while the digits around them are kept.
    QTest::newRow("typed second dot") << "" << 0 << "1.2.3" << false << "1.23";
    QTest::newRow("typed letters") << "" << 0 << "12kg" << false << "12";
    QTest::newRow("pasted unit") << "" << 0 << "12个" << true << "12";
    // A comma is dropped like a letter and is not read as a decimal point, so 1,5 turns into 15.
    QTest::newRow("typed comma") << "" << 0 << "1,5" << false << "15";
    QTest::newRow("pasted second dot") << "" << 0 << "1.2.3" << true << "1.23";
    QTest::newRow("pasted with blanks and unit") << "" << 0 << " 7.5 kg" << true << "7.5";
    // The new dot would stand first in ".12.5", yet the dot that was there before wins and the
    // text stays as it was.
    QTest::newRow("dot before the old one") << "12.5" << 0 << "." << false << "12.5";
    // The paste at the end would give "12.53.4". Its dot goes, its digits stay, and the result is
    // "12.534".
    QTest::newRow("pasted after a dot") << "12.5" << 4 << "3.4" << true << "12.534";
    QTest::newRow("first dot anywhere") << "125" << 1 << "." << false << "1.25";
    // The sign is filtered out, so a negative number cannot be entered.
    QTest::newRow("minus sign") << "" << 0 << "-3" << false << "3";
}

void TestErpDialogFrame::decimalInput()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, after);
    QLineEdit edit;
    erpDecimalInput(&edit);
    edit.setText(before);
    // After setText(), which moves the cursor to the end. The other way round the position would
    // be lost.
    edit.setCursorPosition(cursor);
    edit.show();
    if (pasted)
        edit.insert(input);
    else
        QTest::keyClicks(&edit, input);
    QCOMPARE(edit.text(), after);
}

void TestErpDialogFrame::bannerTones()
{
    ErpBanner banner;
    // The name is set before the labels are looked up: they are found as "demoBannerText" and
    // "demoBannerTitle", so their names follow the banner's own.
    banner.setObjectName(QStringLiteral("demoBanner"));
    QVERIFY(!banner.isShowing());
    banner.showMessage(QStringLiteral("毛利 2.00"), ErpBannerTone::success);
    QVERIFY(banner.isShowing());
    QCOMPARE(banner.property("tone").toString(), QStringLiteral("success"));
    QCOMPARE(banner.findChild<QLabel *>("demoBannerText")->text(), QStringLiteral("毛利 2.00"));
    QCOMPARE(banner.textLabel()->palette().color(QPalette::WindowText), ErpTheme::semantic().successColor);
    // A change of tone takes effect at once; markup is shown as text.
    banner.showMessage(QStringLiteral("<b>拒绝</b>"), ErpBannerTone::danger);
    QCOMPARE(banner.textLabel()->palette().color(QPalette::WindowText), ErpTheme::semantic().dangerColor);
    QCOMPARE(banner.textLabel()->textFormat(), Qt::PlainText);
    banner.clear();
    QVERIFY(!banner.isShowing());
    QCOMPARE(banner.text(), QString());

    // A title heads the message in the tone's colour; the message then reads in the text colour.
    banner.setTitle(QStringLiteral("退货期限临近"));
    banner.showMessage(QStringLiteral("还剩 3 天"), ErpBannerTone::warning);
    auto *title = banner.findChild<QLabel *>("demoBannerTitle");
    QCOMPARE(banner.title(), QStringLiteral("退货期限临近"));
    // isHidden() asks whether the label itself was hidden, without regard to the window around it.
    QVERIFY(!title->isHidden());
    QCOMPARE(title->palette().color(QPalette::WindowText), ErpTheme::semantic().warningColor);
    QCOMPARE(banner.textLabel()->palette().color(QPalette::WindowText), ErpTheme::current().text);
    // Taking the title away gives the message the tone's colour back at once, without another
    // showMessage call.
    banner.setTitle(QString());
    QVERIFY(title->isHidden());
    QCOMPARE(banner.textLabel()->palette().color(QPalette::WindowText), ErpTheme::semantic().warningColor);
}

void TestErpDialogFrame::closableBannerAndHeaderTrailing()
{
    ErpBanner banner;
    QVERIFY(!banner.findChild<QToolButton *>("closeBannerButton"));
    banner.setClosable(true);
    banner.showMessage(QStringLiteral("请选择仓库"));
    banner.show();
    QSignalSpy dismissed(&banner, &ErpBanner::dismissed);
    click(banner.findChild<QToolButton *>("closeBannerButton"));
    QCOMPARE(dismissed.count(), 1);
    QVERIFY(!banner.isShowing());
    banner.setClosable(false);
    // findChild also finds a widget that is only hidden, so the button must really have left the
    // banner by now.
    QVERIFY(!banner.findChild<QToolButton *>("closeBannerButton"));

    // A trailing widget stands between the title and the close button.
    Form form;
    auto *amount = new QLabel(QStringLiteral("¥99.50"));
    form.setHeaderTrailing(amount);
    form.show();
    // Positions are compared below, so the layout must have run first.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(amount->parentWidget(), static_cast<QWidget *>(&form));
    QVERIFY(amount->geometry().left() > form.titleLabel()->geometry().left());
    QVERIFY(amount->geometry().right() < form.closeButton()->geometry().left());
    form.reject();
}

void TestErpDialogFrame::wrappingContentIsShownWhole()
{
    // Twelve 200-px pairs that flow into rows: one row in their size hint, four at the dialog's width.
    QWidget opener;
    opener.resize(1200, 1000);
    opener.show();
    ErpDialogFrame frame(920, 900, 24, &opener);
    frame.addHeader(nullptr, QStringLiteral("单据"));
    // With 20 px margins, 880 px remain of the 920. Four cells need 4 * 200 + 3 * 20 = 860 and a
    // fifth would need 1080, so twelve cells fill three rows, 3 * 40 + 2 * 12 = 144 high.
    QVBoxLayout *body = frame.addBody(QMargins(20, 16, 20, 16), true);
    auto *cells = new QWidget;
    auto *flow = new ErpFlowLayout(cells, 20, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 12; ++i) {
        auto *cell = new QLabel(QStringLiteral("客户 %1").arg(i));
        cell->setFixedSize(200, 40);
        flow->addWidget(cell);
    }
    body->addWidget(cells);
    frame.show();
    QTRY_VERIFY(frame.isVisible());
    // The hint describes a single row. A frame sized from it alone would hide the other rows, so
    // the frame has to ask for the height at its real width.
    QVERIFY(cells->sizeHint().height() < 100);
    QTRY_COMPARE(frame.bodyScroll()->verticalScrollBar()->maximum(), 0);
    QVERIFY(cells->height() >= 3 * 40 + 2 * 12);
    QVERIFY(frame.height() < 900); // as tall as the rows, not the cap
}

void TestErpDialogFrame::opensOnItsFirstField()
{
    QWidget opener;
    opener.resize(900, 700);
    opener.show();
    {
        // The header's close button comes first in the dialog; the keys go to the first field all the same.
        Form form(&opener);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // focusWidget() of a window names the child that holds its focus even while the window is
        // not active, so waiting for exposure is enough.
        QCOMPARE(form.focusWidget(), form.name);
    }
    {
        // A read-only or disabled input is no field to type in; a drop-down is one.
        ErpDialogFrame frame(480, 600, 20, &opener);
        frame.addHeader(nullptr, QStringLiteral("调拨"));
        QVBoxLayout *body = frame.addBody(QMargins(16, 16, 16, 16), true);
        auto *shown = new QLineEdit(QStringLiteral("DB-001"));
        shown->setReadOnly(true);
        auto *locked = new QLineEdit;
        locked->setEnabled(false);
        auto *warehouse = new QComboBox;
        warehouse->addItem(QStringLiteral("米东总仓"));
        // The plain input at the end could take the focus too. It makes sure the drop-down is
        // chosen for its place and not for want of another field.
        for (QWidget *w : {static_cast<QWidget *>(shown), static_cast<QWidget *>(locked),
                           static_cast<QWidget *>(warehouse), static_cast<QWidget *>(new QLineEdit)})
            body->addWidget(w);
        frame.addFoot(QStringLiteral("保存"), 12);
        // Already answered before the frame is shown.
        QCOMPARE(frame.firstField(), warehouse);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.focusWidget(), warehouse);
    }
    {
        // A dialog that chose its field before it opened keeps it.
        Form form(&opener);
        auto *second = new QLineEdit;
        form.bodyScroll()->widget()->layout()->addWidget(second);
        second->setFocus();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.focusWidget(), second);
    }
    {
        // A question without a field opens as it did.
        ErpConfirmDialog ask(QStringLiteral("删除"), QStringLiteral("确定删除？"), QStringLiteral("删除"), &opener);
        QCOMPARE(ask.firstField(), nullptr);
    }
}

void TestErpDialogFrame::tabFollowsTheFormWhateverWasMadeLater()
{
    // The cash-flow entry's shape: its category suggestions are made (again) after the dialog was built, yet Tab
    // reaches them right after the category field, before the notes and the buttons.
    QWidget opener;
    opener.resize(900, 700);
    opener.show();
    ErpDialogFrame frame(480, 600, 20, &opener);
    frame.addHeader(nullptr, QStringLiteral("记一笔流水"));
    QVBoxLayout *body = frame.addBody(QMargins(16, 16, 16, 16), true);
    auto *amount = new QLineEdit;
    amount->setObjectName("amount");
    auto *category = new QLineEdit;
    category->setObjectName("category");
    auto *suggestions = new QWidget;
    auto *flow = new ErpFlowLayout(suggestions, 6, 6);
    auto *notes = new QPlainTextEdit;
    notes->setObjectName("notes");
    // A QPlainTextEdit normally takes Tab as text, and the walk below would get stuck in the
    // notes.
    notes->setTabChangesFocus(true);
    for (QWidget *w :
         {static_cast<QWidget *>(amount), static_cast<QWidget *>(category), suggestions, static_cast<QWidget *>(notes)})
        body->addWidget(w);
    const ErpDialogButtons foot = frame.addFoot(QStringLiteral("保存"), 12);
    foot.cancel->setObjectName("cancel");
    foot.submit->setObjectName("submit");
    frame.closeButton()->setObjectName("close");
    frame.show();
    // QApplication::focusWidget() is only set in an active window, so exposure is not enough here
    // as it was in the focus test above.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    for (const QString &label : {QStringLiteral("房租"), QStringLiteral("水电")}) {
        // A child made after its parent was shown stays hidden until show() is called, and Qt puts
        // it at the end of the tab order, behind the buttons. The frame has to bring the chips
        // forward.
        auto *chip = new ErpChip(label, ErpChip::Mode::action, suggestions);
        chip->setObjectName(label);
        flow->addWidget(chip);
        chip->show();
    }
    QCOMPARE(frame.focusWidget(), amount);
    QStringList reached;
    // The ring has eight stops. The ninth press goes one past the start and shows that the walk
    // repeats in the same order.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    QCOMPARE(reached,
             (QStringList{"category", "房租", "水电", "notes", "cancel", "submit", "close", "amount", "category"}));
    // Backwards the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), amount);
    // Going back from the first field must wrap round to the close button, which is the last stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("close"));
}

QTEST_MAIN(TestErpDialogFrame)
#include "tst_erp_dialog_frame.moc"
