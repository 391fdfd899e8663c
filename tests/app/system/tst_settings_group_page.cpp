/*
 * Checks the page that edits one group of system settings: which control each parameter gets, how
 * edits are marked, what a save sends and how the page is left. init() fills a group with sample
 * parameters, push() shows the page as a route in the test window, and the route's result lands in
 * m_probe.answer: true after a completed save, false when the page is left without one. While the
 * answer is empty, the page has not been left. Tests set up the save's response before they press
 * the button, and use recorded request counts to see whether the settings were read again.
 */
#include "app/screens/system/settings_group_page.h"
#include "app/state/system/system_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_server.h"
#include "route_probe.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestSettingsGroupPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowKindsAndMarks();
    void switchTurnedBackStillChanged();
    void typingBackRemovesTheMarkButStaysDirty();
    void numericFieldTakesDigitsPointAndMinusOnly();
    void saveSendsEveryParameterAndAnswersTrue();
    void refusedSaveStaysWithTheEdits();
    void saveWithoutAClearAnswerIsNotOfferedAgain();
    void parametersWithoutACodeAreNeverWritten();
    void leavingWithoutChangesAnswersFalse();
    void leavingWithChangesAsks_data();
    void leavingWithChangesAsks();

private:
    void push();
    // Looked up through m_page on each call, so it is of use only after push().
    ErpPageRoute *route() const { return ErpPageRoute::routeOf(m_page); }
    ErpConfirmDialog *waitForQuestion();

    std::unique_ptr<SessionFixture> m_f;
    std::unique_ptr<SettingsController> m_settings;
    SettingGroup m_group;
    SettingsGroupPage *m_page = nullptr;
    PushProbe m_probe;
};

void TestSettingsGroupPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_settings = std::make_unique<SettingsController>(*m_f->api);
    // Answers the reading that follows a save. The page is built from m_group and does not request
    // the settings on opening, so the tests can count from 0.
    m_f->server.onJson("GET", "/system/settings", QJsonObject{{"data", QJsonArray{}}});
    m_group = SettingGroup{"pos", {}};
    const auto add = [this](const char *key, const char *value, bool overridden = false) {
        SystemSetting s;
        s.group = "pos";
        s.key = key;
        s.value = value;
        s.label = QString::fromUtf8(key) + QStringLiteral("·名");
        s.overridden = overridden;
        m_group.settings.append(s);
    };
    // Loads as a ticked switch, but a click writes 1 or 0, so this value can differ in text while
    // meaning the same.
    add("enable_scale", "TRUE", true);
    add("is_open", "0");
    add("allowance", "");
    add("receipt_copies", "10");
    add("receipt_footer", "谢谢惠顾");
    add("is_vip", "yes");
    // An answer left over from an earlier test would satisfy the waits at once.
    m_probe = PushProbe{};
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(1280, 800);
    new ErpToastHost(m_f->window.get());
    m_f->window->show();
}

void TestSettingsGroupPage::cleanup()
{
    m_page = nullptr;
    // The window takes the page with it, so it goes before the controller that the page was built
    // on, and the fixture goes last.
    m_f->window.reset();
    // Lets deletions posted to the event loop run while the controller still exists.
    QTest::qWait(20);
    m_settings.reset();
    m_f.reset();
}

// Builds the page from m_group as it stands now, so a test that needs other parameters changes the
// group first.
void TestSettingsGroupPage::push()
{
    m_page = new SettingsGroupPage(*m_settings, m_group);
    runPush(m_f->window.get(), m_page, &m_probe);
    QTRY_VERIFY(m_page->isVisible());
}

// Returns null when no dialog shows within 3 seconds, which the caller must check. The QVERIFY
// macros cannot be used here, because on failure they return without a value.
ErpConfirmDialog *TestSettingsGroupPage::waitForQuestion()
{
    ErpConfirmDialog *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr; }, 3000);
    return dialog;
}

void TestSettingsGroupPage::rowKindsAndMarks()
{
    push();
    QCOMPARE(erpChild<QLabel>(m_page, "settingsGroupTitle")->text(), QStringLiteral("收银设置"));
    QCOMPARE(erpChild<QLabel>(m_page, "settingsGroupCode")->text(), QStringLiteral("pos"));
    QCOMPARE(erpChild<QLabel>(m_page, "settingsGroupCount")->text(), QStringLiteral("6 项参数"));
    QCOMPARE(m_page->changedLabel()->text(), QStringLiteral("共 0 项已修改"));
    QVERIFY(m_page->switchOf("enable_scale") && m_page->switchOf("enable_scale")->isChecked());
    QVERIFY(m_page->switchOf("is_open") && !m_page->switchOf("is_open")->isChecked());
    QVERIFY(m_page->switchOf("allowance") && !m_page->switchOf("allowance")->isChecked());
    QVERIFY(m_page->inputOf("receipt_copies"));
    QVERIFY(m_page->inputOf("receipt_footer"));
    QVERIFY(m_page->inputOf("is_vip")); // "yes" is text, whatever the key
    // Figures line up at the right, texts read from the left.
    QCOMPARE(m_page->inputOf("receipt_copies")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(m_page->inputOf("receipt_footer")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QVERIFY(erpShownIn(erpChild<ErpStatusBadge>(m_page, "settingsOverridden:enable_scale"), m_page));
    // No overridden badge exists for this row at all, whereas the changed badge of an unedited row
    // exists but is hidden, hence the two kinds of check.
    QVERIFY(!m_page->findChild<ErpStatusBadge *>("settingsOverridden:is_open"));
    QVERIFY(!erpShownIn(m_page->changedBadgeOf("enable_scale"), m_page));
    QVERIFY(!m_page->saveButton()->isEnabled());
    QVERIFY(!erpShownIn(m_page->dirtyNote(), m_page));

    // A single edit moves four signs together: the row's badge, the count, the save button and the
    // note.
    m_page->inputOf("receipt_footer")->setText("欢迎再来");
    QVERIFY(erpShownIn(m_page->changedBadgeOf("receipt_footer"), m_page));
    QCOMPARE(m_page->changedLabel()->text(), QStringLiteral("共 1 项已修改"));
    QVERIFY(m_page->saveButton()->isEnabled());
    QVERIFY(erpShownIn(m_page->dirtyNote(), m_page));
}

void TestSettingsGroupPage::switchTurnedBackStillChanged()
{
    push();
    QCheckBox *scale = m_page->switchOf("enable_scale");
    // The first click turns the switch off, the second on again. The comparison is by text, not by
    // meaning.
    scale->click();
    scale->click();
    // "1" differs from the loaded "TRUE".
    QCOMPARE(m_page->values().value("enable_scale"), QStringLiteral("1"));
    QVERIFY(m_page->isChanged("enable_scale"));
    QVERIFY(erpShownIn(m_page->changedBadgeOf("enable_scale"), m_page));
}

// Two separate notions: isChanged() compares a row's present text with the loaded one, while
// isDirty() stays set after an edit even when the text is back to what it was.
void TestSettingsGroupPage::typingBackRemovesTheMarkButStaysDirty()
{
    push();
    QLineEdit *footer = m_page->inputOf("receipt_footer");
    footer->setFocus();
    // Puts the cursor behind the text, so that the backspace below removes just the added
    // character.
    QTest::keyClick(footer, Qt::Key_End);
    QTest::keyClicks(footer, "!");
    QVERIFY(m_page->isChanged("receipt_footer"));
    QTest::keyClick(footer, Qt::Key_Backspace);
    QVERIFY(!m_page->isChanged("receipt_footer"));
    QCOMPARE(m_page->changedLabel()->text(), QStringLiteral("共 0 项已修改"));
    QVERIFY(m_page->isDirty());
    QVERIFY(m_page->saveButton()->isEnabled());
}

void TestSettingsGroupPage::numericFieldTakesDigitsPointAndMinusOnly()
{
    push();
    QLineEdit *copies = m_page->inputOf("receipt_copies");
    copies->setFocus();
    copies->selectAll();
    // Unwanted characters are dropped one by one and the rest is kept. The filter looks at
    // characters, not at whether they form a number, so two points get through.
    QTest::keyClicks(copies, "a-1.2.3x");
    QCOMPARE(copies->text(), QStringLiteral("-1.2.3")); // sent as typed: the server judges it
    // Pasted text is filtered in the same way and not refused as a whole: 4份 leaves 4.
    QGuiApplication::clipboard()->setText("4份");
    copies->selectAll();
    copies->paste();
    QCOMPARE(copies->text(), QStringLiteral("4"));
    QLineEdit *footer = m_page->inputOf("receipt_footer");
    footer->setFocus();
    footer->selectAll();
    QTest::keyClicks(footer, "ab12");
    QCOMPARE(footer->text(), QStringLiteral("ab12"));
}

void TestSettingsGroupPage::saveSendsEveryParameterAndAnswersTrue()
{
    m_f->server.onJson("POST", "/system/settings", QJsonObject{{"message", "ok"}});
    push();
    m_page->switchOf("is_open")->click();
    m_page->saveButton()->click();
    // Checked straight after the click, while the request is still out; until its answer is in,
    // the route may not be left.
    QVERIFY(m_page->isSaving());
    QCOMPARE(m_page->saveButton()->text(), QStringLiteral("保存中…"));
    QVERIFY(route()->leaveBlocked());
    QTRY_VERIFY(m_probe.answer.has_value());
    QCOMPARE(*m_probe.answer, QVariant(true));
    // The whole group is sent, not just the edited row, and untouched values go out as they were
    // loaded: TRUE stays TRUE and does not become 1.
    QCOMPARE(m_f->server.requestsTo("/system/settings", "POST").value(0).json(),
             (QJsonObject{{"group", "pos"},
                          {"settings", QJsonObject{{"enable_scale", "TRUE"},
                                                   {"is_open", "1"},
                                                   {"allowance", ""},
                                                   {"receipt_copies", "10"},
                                                   {"receipt_footer", "谢谢惠顾"},
                                                   {"is_vip", "yes"}}}}));
    // The answer came after the settings were read again.
    QCOMPARE(m_f->server.count("/system/settings", "GET"), 1);
}

void TestSettingsGroupPage::refusedSaveStaysWithTheEdits()
{
    m_f->server.onJson("POST", "/system/settings", QJsonObject{{"message", "「小票打印份数」必须是数字"}}, 422);
    push();
    m_page->inputOf("receipt_copies")->setText("1.2.3");
    m_page->saveButton()->click();
    QTRY_VERIFY(!m_page->isSaving());
    QVERIFY(m_page->errorBox()->isShowing());
    QCOMPARE(m_page->errorBox()->text(), QStringLiteral("「小票打印份数」必须是数字"));
    QCOMPARE(m_page->inputOf("receipt_copies")->text(), QStringLiteral("1.2.3"));
    QVERIFY(m_page->isDirty() && m_page->saveButton()->isEnabled());
    QVERIFY(!route()->leaveBlocked());
    QVERIFY(!m_probe.answer);
    // A 422 is a clear refusal, so nothing is read again, in contrast to the 500 in the next test.
    QCOMPARE(m_f->server.count("/system/settings", "GET"), 0);
}

// A 500 does not tell whether the save took effect. The page therefore reads the settings again,
// says that the outcome is uncertain and disables the save button, although it still counts as
// dirty.
void TestSettingsGroupPage::saveWithoutAClearAnswerIsNotOfferedAgain()
{
    m_f->server.onJson("POST", "/system/settings", QJsonObject{{"message", "Server Error"}}, 500);
    push();
    m_page->inputOf("receipt_copies")->setText("3");
    m_page->saveButton()->click();
    QTRY_VERIFY(!m_page->isSaving());
    QVERIFY2(m_page->errorBox()->text().contains(QStringLiteral("不确定操作是否成功，已刷新系统设置")),
             qPrintable(m_page->errorBox()->text()));
    QCOMPARE(m_f->server.count("/system/settings", "GET"), 1); // read again before answering
    QVERIFY(m_page->isDirty());
    QVERIFY(!m_page->saveButton()->isEnabled());
    // This click must have no effect; the wait gives a second POST time to show up in the count.
    m_page->saveButton()->click();
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/system/settings", "POST"), 1);
}

void TestSettingsGroupPage::parametersWithoutACodeAreNeverWritten()
{
    // A parameter the server sent without its key is shown, but a save could not name it.
    SystemSetting unnamed;
    unnamed.group = "pos";
    unnamed.value = "7";
    unnamed.label = QStringLiteral("无编号参数");
    m_group.settings.append(unnamed);
    m_f->server.onJson("POST", "/system/settings", QJsonObject{{"message", "ok"}});
    push();
    // The object name is a prefix plus the key, so a parameter without a key is found under the
    // bare prefix.
    auto *input = erpChild<QLineEdit>(m_page, "settingsInput:");
    QVERIFY(!input->isEnabled());
    m_page->inputOf("receipt_copies")->setText("3");
    m_page->saveButton()->click();
    QTRY_VERIFY(m_probe.answer.has_value());
    const QJsonObject sent = m_f->server.requestsTo("/system/settings", "POST").value(0).json();
    QVERIFY(!sent.value("settings").toObject().contains(QString()));
    // Seven parameters are on the page and six go out: the one without a key is dropped, not sent
    // under an empty name.
    QCOMPARE(sent.value("settings").toObject().size(), 6);

    // A group without its code: nothing in it can be written.
    m_group.key.clear();
    // The save above has filled the answer, and the second push needs an empty one.
    m_probe = PushProbe{};
    push();
    QVERIFY(!m_page->inputOf("receipt_copies"));
    QVERIFY(!m_page->switchOf("is_open"));
    for (QLineEdit *edit : m_page->findChildren<QLineEdit *>())
        QVERIFY(!edit->isEnabled());
    QVERIFY(!m_page->saveButton()->isEnabled());
}

// With nothing edited the page closes without a question, and false tells the caller that nothing
// was saved.
void TestSettingsGroupPage::leavingWithoutChangesAnswersFalse()
{
    push();
    route()->backButton()->click();
    QTRY_VERIFY(m_probe.answer.has_value());
    QCOMPARE(*m_probe.answer, QVariant(false));
    QVERIFY(!erpShownDialog<ErpConfirmDialog>());
}

// Crosses both ways out, the back button and Esc, with both replies, since either way must lead to
// the same question.
void TestSettingsGroupPage::leavingWithChangesAsks_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("discard");
    QTest::newRow("返回, keep editing") << false << false;
    QTest::newRow("返回, discard") << false << true;
    QTest::newRow("Esc, keep editing") << true << false;
    QTest::newRow("Esc, discard") << true << true;
}

void TestSettingsGroupPage::leavingWithChangesAsks()
{
    QFETCH(bool, escape);
    QFETCH(bool, discard);
    push();
    m_page->inputOf("receipt_footer")->setText("欢迎再来");
    if (escape) {
        route()->setFocus();
        QTest::keyClick(route(), Qt::Key_Escape);
    } else {
        route()->backButton()->click();
    }
    ErpConfirmDialog *ask = waitForQuestion();
    QVERIFY(ask);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("这组设置里有改动还没保存，离开后会丢失。"));
    QCOMPARE(ask->cancelButton()->text(), QStringLiteral("继续编辑"));
    QCOMPARE(ask->confirmButton()->text(), QStringLiteral("放弃修改"));
    QVERIFY(!m_probe.answer);
    if (!discard) {
        ask->cancelButton()->click();
        // Leaves time for an unwanted answer to arrive before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!m_probe.answer);
        QVERIFY(m_page->isVisible());
        QCOMPARE(m_page->inputOf("receipt_footer")->text(), QStringLiteral("欢迎再来"));
        return;
    }
    ask->confirmButton()->click();
    QTRY_VERIFY(m_probe.answer.has_value());
    // Discarding gives the same false as leaving without edits, and no POST goes out.
    QCOMPARE(*m_probe.answer, QVariant(false));
    QCOMPARE(m_f->server.count("/system/settings", "POST"), 0);
}

QTEST_MAIN(TestSettingsGroupPage)
#include "tst_settings_group_page.moc"
