/*
 * Drives the master pages' create dialog through each way a submit can end and checks what the
 * user is left with. CategoryForm joins the two halves: it builds a MasterFormDialog and hands it
 * a save coroutine, which either ends early with an outcome picked by its mode or posts the
 * trimmed name through a Categories list. The tests click the dialog's own buttons, then read its
 * banner, its busy state and its finished signal beside the requests a fake server counted. Saving
 * is asynchronous, so outcomes are waited for, while the busy state is read straight after the
 * click.
 */
#include "app/models/biz_extra.h"
#include "app/screens/list/master_form_dialog.h"
#include "app/state/master/master_list_controllers.h"
#include "fake_server.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <stdexcept>

namespace {

struct Record {
    qint64 id = 0;
    QString name;
};

// The smallest concrete list the form can post through: only parse is supplied, and create, which
// the form awaits, is inherited.
class Categories : public MasterListController<Record>
{
public:
    explicit Categories(ErpApiClient &api)
        : MasterListController(api, "/master/categories", true)
    {
    }
    Record parse(const QJsonObject &map) const override
    {
        // The braces fill Record by position, so the values must stay in the order of its fields:
        // id, then name.
        return {lenient::_int(map.value("id")), lenient::_str(map.value("name"))};
    }
};

// The text thrown here reappears behind the prefix 保存失败： in the "thrown" row of otherFailures, so
// the two strings must change together.
[[noreturn]] void failHard()
{
    throw std::runtime_error("磁盘已满");
}

// A category form as the master pages write one: validate, mark busy, send, report.
class CategoryForm : public QObject
{
public:
    // Only normal can reach the server; the other three end the save before the dialog is marked
    // busy and before anything is sent.
    enum class Mode { normal, stay, failed, throws };

    CategoryForm(Categories &list, Mode mode = Mode::normal)
        : m_list(list)
        , m_mode(mode)
    {
        name = new QLineEdit;
        name->setObjectName("nameEdit");
        MasterFormDialog::deco(name, "例如：饮料 / 日用品");
        // The dialog is given no parent, so no widget will delete it: the destructor has to.
        dialog = new MasterFormDialog("新增分类", "category",
                                      {new MasterField("分类名称", name, QString(), true),
                                       new MasterField("排序", new QLineEdit, "数字越小越靠前，留空按默认顺序")},
                                      "创建分类");
        // The lambda holds a bare this, so the form must live as long as its dialog can submit.
        // The destructor keeps to that by taking the dialog down with the form.
        dialog->setOnSubmit([this](MasterFormDialog &d) { return save(&d); });
    }
    // The QPointer turns null if the dialog was deleted elsewhere first, and deleting null does
    // nothing, so there is no double delete.
    ~CategoryForm() override { delete dialog; }

    QLineEdit *name;
    QPointer<MasterFormDialog> dialog;
    // Raised just before create, so it counts the saves that got past validation, whatever the
    // server then answers.
    int sent = 0;

private:
    // The mode is looked at before the name, so the special modes give their outcome whatever was
    // typed. In normal mode "   " trims to nothing and ends in a validation error, while " 饮料 " is
    // posted as {"name": "饮料"}.
    QCoro::Task<FormOutcome> save(MasterFormDialog *d)
    {
        const QString text = name->text().trimmed();
        if (m_mode == Mode::stay)
            co_return FormOutcome::stay();
        if (m_mode == Mode::failed)
            co_return FormOutcome::failed(QStringLiteral("名称不可用"));
        // An exception leaving a coroutine is kept in its task and rethrown where the task is
        // awaited, so it does not surface at the call to save.
        if (m_mode == Mode::throws)
            failHard();
        if (text.isEmpty())
            co_return FormOutcome(FormValidationError{QStringLiteral("请输入分类名称")});
        // Has to come before the await, which hands control back to the event loop: from then on
        // the user could press the buttons again. Nothing in save clears it; after a refusal the
        // dialog is found idle all the same.
        d->setBusy(true);
        ++sent;
        QJsonObject body;
        body.insert(QStringLiteral("name"), text);
        // Below this await only r is used, neither the form nor d. Keep it so: removedWhileSaving
        // deletes both while the request is out.
        const ApiResult r = co_await m_list.create(body);
        if (!r.ok())
            co_return FormOutcome(FormSubmitError{r.userMessage()});
        co_return FormOutcome::saved();
    }

    Categories &m_list;
    Mode m_mode;
};

} // namespace

class TestMasterFormDialog : public QObject
{
    Q_OBJECT
private slots:
    void validationBeforeSending();
    void busyWhileSavingThenClosesWithTrue();
    void serverRefusalInBannerThenNewerMessage();
    void otherFailures_data();
    void otherFailures();
    void cancelGivesNoResult();
    void removedWhileSaving();
    void fieldLabels();
};

void TestMasterFormDialog::validationBeforeSending()
{
    FakeServer server;
    server.onJson("POST", "/master/categories", QJsonObject{});
    auto client = server.makeClient();
    Categories list(*client);
    CategoryForm form(list);
    form.dialog->open();
    QVERIFY(form.dialog->errorText().isEmpty());

    form.name->setText("   ");
    QTest::mouseClick(form.dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form.dialog->errorText(), QStringLiteral("请输入分类名称"), 2000);
    QVERIFY(form.dialog->isVisible());
    QVERIFY(!form.dialog->isBusy());
    QVERIFY(form.dialog->submitButton()->isEnabled());
    QCOMPARE(form.dialog->findChild<QLabel *>("dialogBannerText")->text(), QStringLiteral("请输入分类名称"));
    // Gives a request sent by mistake the time to arrive; without the wait a count of 0 could
    // merely be read too early.
    QTest::qWait(50);
    QCOMPARE(server.count("/master/categories"), 0);
    QCOMPARE(form.name->text(), QStringLiteral("   ")); // the input stays
}

void TestMasterFormDialog::busyWhileSavingThenClosesWithTrue()
{
    FakeServer server;
    server.on("POST", "/master/categories", [](const FakeRequest &) {
        // The 300 ms hold the answer back while the busy checks and the four attempts below (Esc,
        // close, reject, a second click) are made.
        return FakeResponse::json(QJsonObject{{"id", 9}}).delayed(300);
    });
    auto client = server.makeClient();
    Categories list(*client);
    CategoryForm form(list);
    QSignalSpy finished(form.dialog.data(), &QDialog::finished);
    form.dialog->open();
    form.name->setText(" 饮料 ");

    QTest::mouseClick(form.dialog->submitButton(), Qt::LeftButton);
    QVERIFY(form.dialog->isBusy());
    QVERIFY(!form.dialog->submitButton()->isEnabled());
    QVERIFY(form.dialog->submitButton()->text().isEmpty()); // the spinner stands in for the label
    QVERIFY(!form.dialog->cancelButton()->isEnabled());
    QVERIFY(!form.dialog->closeButton()->isEnabled());
    // Neither Esc, nor closing the window, nor a second press does anything now.
    QTest::keyClick(form.dialog, Qt::Key_Escape);
    form.dialog->close();
    form.dialog->reject();
    QTest::mouseClick(form.dialog->submitButton(), Qt::LeftButton);
    QVERIFY(form.dialog->isVisible());
    QCOMPARE(finished.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QVERIFY(!form.dialog->isVisible());
    QCOMPARE(form.sent, 1);
    QCOMPARE(server.count("/master/categories", "POST"), 1);
    QCOMPARE(server.requests().last().json(), (QJsonObject{{"name", "饮料"}}));
}

// A 422 becomes a FormSubmitError, whose message stands in the banner just as the server wrote it,
// without the prefix that otherFailures expects.
void TestMasterFormDialog::serverRefusalInBannerThenNewerMessage()
{
    FakeServer server;
    server.on("POST", "/master/categories", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "分类名称已存在"}}, 422);
    });
    auto client = server.makeClient();
    Categories list(*client);
    CategoryForm form(list);
    QSignalSpy finished(form.dialog.data(), &QDialog::finished);
    form.dialog->open();
    form.name->setText("饮料");
    QTest::mouseClick(form.dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form.dialog->errorText(), QStringLiteral("分类名称已存在"), 3000);
    QVERIFY(!form.dialog->isBusy());
    QVERIFY(form.dialog->cancelButton()->isEnabled());
    QCOMPARE(form.dialog->submitButton()->text(), QStringLiteral("创建分类"));
    QCOMPARE(form.name->text(), QStringLiteral("饮料"));

    // A validation failure next: only the newer message shows.
    form.name->clear();
    QTest::mouseClick(form.dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form.dialog->errorText(), QStringLiteral("请输入分类名称"), 2000);
    QCOMPARE(finished.count(), 0);
    // Still the one from the first press: the second press stopped at the empty name.
    QCOMPARE(server.count("/master/categories", "POST"), 1);
}

void TestMasterFormDialog::otherFailures_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("banner");
    QTest::newRow("stay open silently") << int(CategoryForm::Mode::stay) << QString();
    QTest::newRow("other failure") << int(CategoryForm::Mode::failed) << QStringLiteral("保存失败：名称不可用");
    QTest::newRow("thrown") << int(CategoryForm::Mode::throws) << QStringLiteral("保存失败：磁盘已满");
}

void TestMasterFormDialog::otherFailures()
{
    QFETCH(int, mode);
    QFETCH(QString, banner);
    // No server is started: the modes tested here end the save before create, so the client is
    // never asked to send.
    ErpApiClient client("http://127.0.0.1:9/api");
    Categories list(client);
    CategoryForm form(list, CategoryForm::Mode(mode));
    QSignalSpy finished(form.dialog.data(), &QDialog::finished);
    form.dialog->open();
    form.name->setText("饮料");
    QTest::mouseClick(form.dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form.dialog->isBusy(), 2000);
    QCOMPARE(form.dialog->errorText(), banner);
    QVERIFY(form.dialog->isVisible());
    QVERIFY(form.dialog->submitButton()->isEnabled());
    QVERIFY(form.dialog->cancelButton()->isEnabled());
    QCOMPARE(finished.count(), 0);
}

void TestMasterFormDialog::cancelGivesNoResult()
{
    ErpApiClient client("http://127.0.0.1:9/api");
    Categories list(client);
    CategoryForm form(list);
    QSignalSpy finished(form.dialog.data(), &QDialog::finished);
    form.dialog->open();
    QTest::mouseClick(form.dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));

    // A second form for the close button, since the first click has already finished the first
    // dialog.
    CategoryForm other(list);
    QSignalSpy otherFinished(other.dialog.data(), &QDialog::finished);
    other.dialog->open();
    QTest::mouseClick(other.dialog->closeButton(), Qt::LeftButton);
    QCOMPARE(otherFinished.count(), 1);
    QCOMPARE(otherFinished.at(0).at(0).toInt(), int(QDialog::Rejected));
}

void TestMasterFormDialog::removedWhileSaving()
{
    FakeServer server;
    server.on("POST", "/master/categories",
              [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}).delayed(200); });
    auto client = server.makeClient();
    Categories list(*client);
    // On the heap, so that the test can delete it in the middle of a save.
    auto *form = new CategoryForm(list);
    form->dialog->open();
    form->name->setText("饮料");
    QTest::mouseClick(form->dialog->submitButton(), Qt::LeftButton);
    QVERIFY(form->dialog->isBusy());
    delete form; // the dialog goes with its page; the answer lands on nothing
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/master/categories"), 1, 2000);
    // Outlasts the 200 ms delay, so that the answer comes back while client and list still exist.
    // No check follows: the test is that nothing crashes.
    QTest::qWait(300);
}

void TestMasterFormDialog::fieldLabels()
{
    auto *edit = new QLineEdit;
    MasterField required("分类名称", edit, QString(), true);
    QCOMPARE(required.findChild<QLabel *>("fieldLabel")->text(), QStringLiteral("分类名称"));
    QCOMPARE(required.findChild<QLabel *>("requiredMark")->text(), QStringLiteral(" *"));
    // Without a hint there is no hint label at all, not an empty one that would take up room.
    QVERIFY(!required.findChild<QLabel *>("fieldHint"));
    QCOMPARE(required.child(), edit);
    // The field has become the edit's parent and deletes it when it leaves scope, so the test must
    // not delete the edit itself.
    QCOMPARE(edit->parentWidget(), &required);

    MasterField hinted("排序", new QLineEdit, "数字越小越靠前，留空按默认顺序");
    QVERIFY(!hinted.findChild<QLabel *>("requiredMark"));
    QCOMPARE(hinted.findChild<QLabel *>("fieldHint")->text(), QStringLiteral("数字越小越靠前，留空按默认顺序"));
}

QTEST_MAIN(TestMasterFormDialog)
#include "tst_master_form_dialog.moc"
