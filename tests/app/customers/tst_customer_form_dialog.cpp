/*
 * Drives the customer form dialog as a user would, against a fake server, and compares the JSON it
 * sends with what was entered. Most cases build a Form, which signs in, shows the customers page,
 * opens the dialog and clears the request log, so later counts start from zero. They then fill in
 * the fields, click save, wait for the dialog to close or report an error, and read the logged
 * request. The rules for names, credit limits and number text are also tested straight through the
 * dialog's static functions, without any window.
 */
#include "app/screens/customers/customer_form_dialog.h"
#include "app/screens/customers/customers_page.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_customers.h"
#include "session_fixture.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// A complete retail customer as the server lists it. The credit limit arrives as text and the
// status as 1, while the form sends them back as the number 150.5 and as a boolean, so editing
// this record covers both conversions.
const QJsonObject kMember{{"id", 2},
                          {"name", "艾力·买买提"},
                          {"name_ug", "ئەلى مەمەت"},
                          {"phone", "13999120311"},
                          {"address", "新华南路 112 号"},
                          {"type", "retail"},
                          {"member_level_id", 2},
                          {"member_level", "黄金会员"},
                          {"credit_level", "B"},
                          {"credit_limit", "150.5"},
                          {"remark", "老客户"},
                          {"status", 1}};
// The reserved record, marked by "locked". It leaves out most keys, so the form also has to cope
// with absent values here.
const QJsonObject kWalkIn{{"id", 1}, {"name", "散客"}, {"type", "retail"}, {"locked", true}, {"status", 1}};

// One signed-in session with the page and, once open() has succeeded, the dialog. Both pointers
// are only borrowed. After a save that closes the dialog, the tests look for it with
// erpShownDialog and read the server log instead of using the stored pointer again.
struct Form {
    FakeCustomers customers; // outlives the server's routes
    SessionFixture f;
    CustomersPage *page = nullptr;
    CustomerFormDialog *dialog = nullptr;

    // Opens the form for a record, or as a new customer when given nullopt. It reports failure as
    // false rather than asserting, because a QVERIFY in a helper would only leave the helper;
    // callers wrap the call in their own QVERIFY.
    bool open(std::optional<QJsonObject> record)
    {
        if (!f.signIn())
            return false;
        // Filled before the page is shown, so that its first load already finds both customers.
        customers.rows = {kWalkIn, kMember};
        customers.install(f.server);
        page = f.show<CustomersPage>();
        // The list must have arrived before the log is cleared, or its GET could be counted
        // against the test that follows.
        if (!QTest::qWaitFor([this] { return page->listBody()->view() == ErpPagedView::rows; }, 3000))
            return false;
        // Drops the sign-in and first-load requests. The tests that expect exactly one GET or no
        // requests at all rely on this.
        f.server.clearLog();
        if (record)
            page->editRecord(Customer::fromJson(*record), QStringLiteral("客户已更新"));
        else
            QTest::mouseClick(erpChild<QPushButton>(page, "customerCreate"), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return erpShownDialog<CustomerFormDialog>() != nullptr; }, 2000))
            return false;
        dialog = erpShownDialog<CustomerFormDialog>();
        return true;
    }
    // Finds a widget by object name below the dialog, so it may be used only after open() has
    // returned true.
    template <typename T> T *part(const char *name) const { return erpChild<T>(dialog, name); }
    QLineEdit *edit(const char *name) const { return part<QLineEdit>(name); }
    ErpField *field(const char *name) const { return part<ErpField>(name); }
    // Goes through a real mouse click, not a direct call to the slot, so a disabled button
    // swallows it. The tests of repeated saves depend on that.
    void save() const { QTest::mouseClick(dialog->submitButton(), Qt::LeftButton); }
    // Counts the whole log whatever the method, so a result of zero also rules out reads since the
    // form was opened.
    int writes() const { return int(f.server.requests().size()); }
};

// Collects the entries in display order, so comparing the list checks the order as well as the
// wording. The erpChoose calls pick by index and rely on that order.
QStringList itemsOf(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds a slot from the one with the
// same name plus "_data". Tests that need the dialog build their own Form, so no server log or
// entered text carries over between them.
class TestCustomerFormDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void newCustomerLayoutAndBody();
    void editedCustomerBody();
    void checksOnSave();
    void phoneTakesDialableCharactersOnly();
    void creditLimit_data();
    void creditLimit();
    void creditLimitField();
    void numText_data();
    void numText();
    void leavingRetailClearsLevel();
    void walkInLocked();
    void optionsNoLongerOffered();
    void refusalKeepsInputs();
    void saveWithoutAClearAnswerIsNotOfferedAgain();
    void cannotCloseWhileSaving();
};

void TestCustomerFormDialog::newCustomerLayoutAndBody()
{
    Form t;
    QVERIFY(t.open(std::nullopt));
    QCOMPARE(t.dialog->titleLabel()->text(), QStringLiteral("新增客户"));
    QCOMPARE(t.dialog->submitButton()->text(), QStringLiteral("创建客户"));
    QVERIFY(t.dialog->width() <= 620);
    QVERIFY(t.dialog->findChildren<QLabel *>("customerLock").isEmpty());
    QVERIFY(t.dialog->findChildren<QLabel *>("customerNumber").isEmpty()); // no number before it is made
    QCOMPARE(itemsOf(t.part<QComboBox>("customerType")), (QStringList{"零售", "批发", "回购", "VIP回购", "线上"}));
    QCOMPARE(itemsOf(t.part<QComboBox>("customerMemberLevel")), (QStringList{"不设置", "普通会员", "黄金会员"}));
    // Index -1 means that nothing is selected. The list has no blank entry, so the placeholder
    // checked below is what the user sees.
    QCOMPARE(t.part<QComboBox>("customerCreditLevel")->currentIndex(), -1);
    QCOMPARE(itemsOf(t.part<QComboBox>("customerCreditLevel")), (QStringList{"A 级（优质）", "B 级（良好）"}));
    // None set reads as the member level beside it does, though no entry clears a credit level.
    QCOMPARE(t.part<QComboBox>("customerCreditLevel")->placeholderText(), QStringLiteral("不设置"));
    QCOMPARE(t.part<QComboBox>("customerCreditLevel")->height(), t.edit("customerName")->height());
    QVERIFY(t.field("customerNameField")->findChild<QLabel *>("requiredMark"));
    QCOMPARE(t.edit("customerName")->placeholderText(), QStringLiteral("例如：张三 / 某某商贸"));
    // Held to their limits, typed or pasted.
    for (const auto &[name, max] :
         {std::pair{"customerName", 120}, {"customerNameUg", 100}, {"customerAddress", 200}}) {
        // Pastes five characters more than allowed, for example 125 into the name, and expects the
        // first 120 to remain. The character used is a single UTF-16 unit, so size() equals the
        // number of characters.
        t.edit(name)->setFocus();
        QApplication::clipboard()->setText(QString(max + 5, QChar(u'长')));
        t.edit(name)->paste();
        QCOMPARE(t.edit(name)->text().size(), max);
        t.edit(name)->clear();
    }
    QVERIFY(t.part<MasterSwitchRow>("customerEnabled")->isOn());
    // Retail: the level can be chosen and its note is hidden.
    QVERIFY(t.part<QComboBox>("customerMemberLevel")->isEnabled());
    QVERIFY(!t.field("customerMemberLevelField")->findChild<QLabel *>("fieldHint")->isVisible());

    // Enter moves on from the name to the next input.
    t.edit("customerName")->setFocus();
    QTest::keyClick(t.edit("customerName"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(t.dialog->focusWidget(), static_cast<QWidget *>(t.edit("customerNameUg")), 1000);

    t.edit("customerName")->setText("  阿依古丽  ");
    t.edit("customerPhone")->setText(" 138 0000 1111 ");
    // Entry 0 is the "not set" choice, so entry 1 is the first real level and is sent as id 1. The
    // credit level has no such entry, so its entry 0 is already "A".
    erpChoose(t.part<QComboBox>("customerMemberLevel"), 1);
    erpChoose(t.part<QComboBox>("customerCreditLevel"), 0);
    t.part<QPlainTextEdit>("customerRemark")->setPlainText(" 送货上门 ");
    t.save();
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 3000);
    // Outer blanks are trimmed while those inside the phone number stay. An untouched credit limit
    // is sent as 0 and untouched texts as empty strings, so no key is left out. value(0) gives a
    // default value if no request was logged, so the comparison fails instead of reading out of
    // range.
    QCOMPARE(t.f.server.requestsTo("/master/customers", "POST").value(0).json(),
             (QJsonObject{{"name", "阿依古丽"},
                          {"name_ug", ""},
                          {"phone", "138 0000 1111"},
                          {"address", ""},
                          {"type", "retail"},
                          {"member_level_id", 1},
                          {"credit_level", "A"},
                          {"credit_limit", 0},
                          {"remark", "送货上门"},
                          {"status", true}}));
}

void TestCustomerFormDialog::editedCustomerBody()
{
    Form t;
    QVERIFY(t.open(kMember));
    QCOMPARE(t.dialog->titleLabel()->text(), QStringLiteral("编辑客户"));
    QCOMPARE(t.dialog->submitButton()->text(), QStringLiteral("保存修改"));
    // The record's number, which the points adjustment asks for.
    QCOMPARE(t.part<QLabel>("customerNumber")->text(), QStringLiteral("2"));
    QCOMPARE(t.field("customerNumberField")->findChild<QLabel *>("fieldHint")->text(),
             QStringLiteral("调整会员积分时填这个编号"));
    // The stored "150.5" is shown with two decimals.
    QCOMPARE(t.edit("customerCreditLimit")->text(), QStringLiteral("150.50"));
    QCOMPARE(t.part<QComboBox>("customerMemberLevel")->currentText(), QStringLiteral("黄金会员"));
    QCOMPARE(t.part<QComboBox>("customerCreditLevel")->currentText(), QStringLiteral("B 级（良好）"));
    // The record starts enabled, so one click turns it off and the body must carry false.
    t.part<MasterSwitchRow>("customerEnabled")->toggle()->click();
    t.save();
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 3000);
    // The id goes into the path, not the body. Fields that were not touched are sent along with
    // the changed one, so the update holds the whole form.
    QCOMPARE(t.f.server.requestsTo("/master/customers/2", "PUT").value(0).json(),
             (QJsonObject{{"name", "艾力·买买提"},
                          {"name_ug", "ئەلى مەمەت"},
                          {"phone", "13999120311"},
                          {"address", "新华南路 112 号"},
                          {"type", "retail"},
                          {"member_level_id", 2},
                          {"credit_level", "B"},
                          {"credit_limit", 150.5},
                          {"remark", "老客户"},
                          {"status", false}}));
}

void TestCustomerFormDialog::checksOnSave()
{
    Form t;
    QVERIFY(t.open(std::nullopt));
    // Nothing is checked before a save.
    QVERIFY(!t.field("customerNameField")->error());

    // Neither name nor phone: refused under the name, nothing sent, the banner untouched.
    t.edit("customerName")->setText("   ");
    // The name holds three blanks, which count as empty once trimmed.
    t.save();
    QCOMPARE(t.field("customerNameField")->error(), std::optional<QString>("姓名与电话至少填写一项"));
    QVERIFY(!t.dialog->banner()->isShowing());

    // Every field's message at once: a four-digit phone and a credit limit that is no number.
    t.edit("customerPhone")->setText("12-34");
    // A lone dot gets past the input's character filter, since it could begin a decimal, so only
    // the check on save can refuse it.
    t.edit("customerCreditLimit")->setText(".");
    t.save();
    // The name's earlier message goes away on this save because some phone text is present, even
    // though that phone is itself refused.
    QCOMPARE(t.field("customerNameField")->error(), std::nullopt); // a phone is enough
    QCOMPARE(t.field("customerPhoneField")->error(), std::optional<QString>("请输入有效的电话"));
    QCOMPARE(t.field("customerCreditLimitField")->error(), std::optional<QString>("请输入数字"));
    // Gives a request sent by mistake time to reach the server before the log is found empty.
    QTest::qWait(50);
    QCOMPARE(t.writes(), 0);

    // A phone of five digits with blanks between them, no name: saved.
    t.edit("customerPhone")->setText("1 2 3 4 5");
    // An empty limit is valid, so clearing it removes the last obstacle. The phone passes because
    // its digits are counted without the blanks, which makes five.
    t.edit("customerCreditLimit")->clear();
    t.save();
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 3000);
    QCOMPARE(t.f.server.count("/master/customers", "POST"), 1);
    QCOMPARE(t.f.server.requestsTo("/master/customers", "POST").value(0).json().value("name"), QJsonValue(""));

    // A stored name beyond 120 characters is named on save.
    QCOMPARE(CustomerFormDialog::nameError(QString(121, QChar(u'名')), QString()),
             std::optional<QString>("不能超过 120 个字符"));
    // Blanks around a single character do not make the name invalid.
    QCOMPARE(CustomerFormDialog::nameError(QStringLiteral(" 张 "), QString()), std::nullopt);
}

void TestCustomerFormDialog::phoneTakesDialableCharactersOnly()
{
    Form t;
    QVERIFY(t.open(std::nullopt));
    QLineEdit *phone = t.edit("customerPhone");
    // Typed key by key: "a", "b", both brackets and "x" are dropped, while the plus, the digits,
    // the blank and the hyphen stay.
    QTest::keyClicks(phone, "+86 139-ab(12)x");
    QCOMPARE(phone->text(), QStringLiteral("+86 139-12"));
    phone->clear();
    QApplication::clipboard()->setText(QStringLiteral("电话：0991-4812235 转 8"));
    phone->paste();
    // Pasted text is filtered, not refused as a whole. The blanks on both sides of the removed
    // word remain, hence two in a row before the 8.
    QCOMPARE(phone->text(), QStringLiteral("0991-4812235  8"));
    phone->clear();
    // Of 35 digits typed, the first 30 are kept.
    QTest::keyClicks(phone, QByteArray(35, '1').constData());
    QCOMPARE(phone->text().size(), 30);
}

void TestCustomerFormDialog::creditLimit_data()
{
    // An empty error column stands for "accepted". The function under test returns an optional,
    // and creditLimit() turns nullopt into an empty string for the comparison.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty passes") << "  "
                                  << "";
    QTest::newRow("the highest") << "99999999"
                                 << "";
    // The upper bound is inclusive: 99999999 passes, and one cent more is already refused.
    QTest::newRow("beyond") << "100000000"
                            << "超出允许范围";
    QTest::newRow("just beyond") << "99999999.01"
                                 << "超出允许范围";
    QTest::newRow("negative") << "-1"
                              << "不能为负数";
    QTest::newRow("no number") << "abc"
                               << "请输入数字";
    QTest::newRow("a dot") << "."
                           << "请输入数字";
    // Qt's text-to-double conversion accepts "nan" as a number, so a successful conversion alone
    // is not enough to let a value through.
    QTest::newRow("not a number word") << "nan"
                                       << "请输入数字";
    QTest::newRow("decimal") << " 800.5 "
                             << "";
}

void TestCustomerFormDialog::creditLimit()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    // Called directly because the input filters out letters and minus signs, so "abc" or "-1"
    // could not be typed into the form.
    QCOMPARE(CustomerFormDialog::creditLimitError(text).value_or(QString()), error);
}

void TestCustomerFormDialog::creditLimitField()
{
    Form t;
    QVERIFY(t.open(std::nullopt));
    QLineEdit *limit = t.edit("customerCreditLimit");
    QCOMPARE(limit->placeholderText(), QStringLiteral("0.00"));
    QCOMPARE(t.field("customerCreditLimitField")->findChild<QLabel *>("fieldHint")->text(),
             QStringLiteral("赊账上限，留空表示不限制"));
    // No sign and no letters get in, typed or pasted.
    QTest::keyClicks(limit, "-12a.5.0");
    // The minus, the letter and the second dot are dropped, which turns "-12a.5.0" into "12.50".
    QCOMPARE(limit->text(), QStringLiteral("12.50"));
    // The input itself accepts nine digits. The range is checked only on save, and the same dialog
    // can then be corrected and saved.
    limit->setText("100000000");
    t.edit("customerName")->setText("甲");
    t.save();
    QCOMPARE(t.field("customerCreditLimitField")->error(), std::optional<QString>("超出允许范围"));
    limit->setText("99999999");
    t.save();
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 3000);
    QCOMPARE(t.f.server.requestsTo("/master/customers", "POST").value(0).json().value("credit_limit"),
             QJsonValue(99999999));
}

void TestCustomerFormDialog::numText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 300.0 << "300";
    QTest::newRow("half") << 150.5 << "150.50";
    QTest::newRow("cents") << 12.34 << "12.34";
}

// Whole amounts are written without decimals and others with two. The form part below does not
// depend on the row, so it runs once for each of the three rows.
void TestCustomerFormDialog::numText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CustomerFormDialog::numText(value), text);

    // A customer without a limit shows an empty field.
    Form t;
    QJsonObject noLimit = kMember;
    // Zero is the stored form of "no limit". It is shown as an empty field, and an empty field is
    // sent as 0 again.
    noLimit.insert("credit_limit", 0);
    QVERIFY(t.open(noLimit));
    QCOMPARE(t.edit("customerCreditLimit")->text(), QString());
}

void TestCustomerFormDialog::leavingRetailClearsLevel()
{
    Form t;
    QVERIFY(t.open(kMember));
    auto *type = t.part<QComboBox>("customerType");
    auto *level = t.part<QComboBox>("customerMemberLevel");
    QLabel *note = t.field("customerMemberLevelField")->findChild<QLabel *>("fieldHint");
    // Confirms that a level is set at the start, so that finding it gone later means something.
    QCOMPARE(t.dialog->memberLevelId(), 2);
    erpChoose(type, 1); // wholesale
    QCOMPARE(level->currentText(), QStringLiteral("不设置"));
    QVERIFY(!level->isEnabled());
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("仅零售客户可设置会员等级"));
    erpChoose(type, 0); // retail again: the level does not come back
    QCOMPARE(level->currentText(), QStringLiteral("不设置"));
    QVERIFY(level->isEnabled());
    QVERIFY(!note->isVisible());
    // Leaves retail again, this time for the third type, so the save below shows both the new
    // type's code and a level sent as 0, which is how "not set" is written.
    erpChoose(type, 2);
    t.save();
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 3000);
    const QJsonObject body = t.f.server.requestsTo("/master/customers/2", "PUT").value(0).json();
    QCOMPARE(body.value("member_level_id"), QJsonValue(0));
    QCOMPARE(body.value("type"), QJsonValue("hui_gou"));
}

void TestCustomerFormDialog::walkInLocked()
{
    Form t;
    QVERIFY(t.open(kWalkIn));
    auto *lock = t.part<QLabel>("customerLock");
    QVERIFY(lock->isVisible());
    QCOMPARE(lock->toolTip(), QStringLiteral("散客是系统保留记录，姓名与类型不可修改"));
    QVERIFY(!t.edit("customerName")->isEnabled());
    QVERIFY(!t.part<QComboBox>("customerType")->isEnabled());
    // The level stays closed even though the type is retail, so the lock outweighs the rule that
    // retail customers may have one.
    QVERIFY(!t.part<QComboBox>("customerMemberLevel")->isEnabled());
    QVERIFY(t.edit("customerPhone")->isEnabled());
    t.edit("customerAddress")->setText("门店");
    t.save();
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 3000);
    const QJsonObject body = t.f.server.requestsTo("/master/customers/1", "PUT").value(0).json();
    // The disabled inputs still supply their values: the name and type go out unchanged in a body
    // with the same ten keys as for other customers.
    QCOMPARE(body.value("name"), QJsonValue("散客"));
    QCOMPARE(body.value("type"), QJsonValue("retail"));
    QCOMPARE(body.value("address"), QJsonValue("门店"));
    QCOMPARE(body.size(), 10);
}

void TestCustomerFormDialog::optionsNoLongerOffered()
{
    // A level and a credit level the options no longer offer stay stored until another is chosen.
    Form t;
    QJsonObject stale = kMember;
    stale.insert("member_level_id", 9);
    stale.insert("member_level", "铂金会员");
    stale.insert("credit_level", "Z");
    QVERIFY(t.open(stale));
    auto *level = t.part<QComboBox>("customerMemberLevel");
    auto *credit = t.part<QComboBox>("customerCreditLevel");
    // The level is shown by the name stored in the record. The credit level comes with no name, so
    // its bare code is displayed.
    QCOMPARE(level->currentText(), QStringLiteral("铂金会员"));
    QCOMPARE(credit->currentText(), QStringLiteral("Z"));
    // body() builds the JSON from the current inputs, so the values can be checked without saving.
    QCOMPARE(t.dialog->body().value("member_level_id"), QJsonValue(9));
    QCOMPARE(t.dialog->body().value("credit_level"), QJsonValue("Z"));
    // Index 0 is still "A", and index 1 in the level list is still id 1. The extra entries
    // therefore do not shift the offered ones.
    erpChoose(credit, 0);
    QCOMPARE(t.dialog->body().value("credit_level"), QJsonValue("A"));
    erpChoose(level, 1);
    QCOMPARE(t.dialog->body().value("member_level_id"), QJsonValue(1));
}

void TestCustomerFormDialog::saveWithoutAClearAnswerIsNotOfferedAgain()
{
    Form t;
    QVERIFY(t.open(kMember));
    // A 500 leaves open whether the change was stored, unlike the 422 in refusalKeepsInputs(). The
    // dialog therefore stays open with saving disabled, so that the same write cannot be sent
    // twice.
    t.customers.writeAnswer = FakeResponse::json(QJsonObject{{"message", "Server Error"}}, 500);
    t.edit("customerPhone")->setText("13900000000");
    t.save();
    QTRY_VERIFY_WITH_TIMEOUT(t.dialog->errorText().contains(QStringLiteral("不确定操作是否成功，已刷新列表")), 3000);
    // The log was cleared when the form opened, so this one GET is the list being refreshed after
    // the failed write.
    QCOMPARE(t.f.server.count("/master/customers", "GET"), 1); // read again before it answered
    QVERIFY(!t.dialog->submitButton()->isEnabled());
    // Clicks the disabled button. The wait that follows gives a second PUT time to show up before
    // the count is taken.
    t.save();
    QTest::qWait(100);
    QCOMPARE(t.f.server.count("/master/customers/" + QString::number(kMember.value("id").toInt()), "PUT"), 1);
    QCOMPARE(t.edit("customerPhone")->text(), QStringLiteral("13900000000")); // kept as typed
}

void TestCustomerFormDialog::refusalKeepsInputs()
{
    Form t;
    QVERIFY(t.open(kMember));
    // A 422 is a clear refusal: nothing was stored, so the server's message is shown as it stands
    // and the user may correct the input and save again.
    t.customers.writeAnswer = FakeResponse::json(QJsonObject{{"message", "手机号已被其他客户使用"}}, 422);
    t.edit("customerPhone")->setText("13900000000");
    t.edit("customerCreditLimit")->setText("800");
    t.save();
    QTRY_COMPARE_WITH_TIMEOUT(t.dialog->errorText(), QStringLiteral("手机号已被其他客户使用"), 3000);
    QVERIFY(erpShownDialog<CustomerFormDialog>());
    QCOMPARE(t.edit("customerPhone")->text(), QStringLiteral("13900000000"));
    QCOMPARE(t.edit("customerCreditLimit")->text(), QStringLiteral("800"));
    QCOMPARE(t.part<QComboBox>("customerMemberLevel")->currentText(), QStringLiteral("黄金会员"));
    QVERIFY(!t.f.toasts()->isShowing()); // said in the banner only

    // Saving again clears the banner while the request runs.
    t.customers.writeAnswer = FakeResponse::json(QJsonObject{}).delayed(300);
    t.save();
    // Checked straight after the click, while the delayed answer is still 300 ms away, so the
    // banner must be cleared when the save starts and not when it ends.
    QVERIFY(!t.dialog->banner()->isShowing());
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 3000);
    // This is the text that Form::open() passed to editRecord(), shown once the save has
    // succeeded.
    QTRY_COMPARE_WITH_TIMEOUT(t.f.toasts()->currentText(), QStringLiteral("客户已更新"), 3000);
}

void TestCustomerFormDialog::cannotCloseWhileSaving()
{
    Form t;
    QVERIFY(t.open(kMember));
    // The delay keeps the request running while the checks below are made. With an instant answer
    // the dialog might close before they finish.
    t.customers.writeAnswer = FakeResponse::json(QJsonObject{}).delayed(400);
    t.save();
    // There is no wait before this check, so the dialog must become busy within the click itself.
    QVERIFY(t.dialog->isBusy());
    QVERIFY(!t.dialog->closeButton()->isEnabled());
    QVERIFY(!t.dialog->cancelButton()->isEnabled());
    QVERIFY(!t.dialog->submitButton()->isEnabled());
    // Tries the two ways out that need no button, the Escape key and a direct reject(). Both must
    // be ignored until the answer arrives, after which the dialog closes by itself.
    QTest::keyClick(t.dialog, Qt::Key_Escape);
    t.dialog->reject();
    t.save(); // a second save does nothing
    QVERIFY(t.dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 3000);
    // One PUT in spite of two clicks on save.
    QCOMPARE(t.f.server.count("/master/customers/2", "PUT"), 1);
}

// Supplies main() with the application object the widgets need. The .moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCustomerFormDialog)
#include "tst_customer_form_dialog.moc"
