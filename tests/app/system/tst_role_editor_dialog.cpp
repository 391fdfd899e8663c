/*
 * Drives the role editor dialog against a fake HTTP server and checks what it shows, which
 * permission ids it holds as chosen and what it sends on save. Before each test init() builds a
 * session, a controller and a permission tree; the server handler reads tree, status and delay at
 * request time, so a test alters those members first and then calls open(). The tree arrives
 * asynchronously, so tests wait for the body face to change before they touch a group entry. Saves
 * are judged by the bodies and request counts that the server recorded.
 */
#include "app/screens/system/role_editor_dialog.h"
#include "app/state/system/system_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Qt Test runs init() and cleanup() around every test slot and every data row, so each one starts
// with a fresh fixture.
class TestRoleEditorDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editingOpensWithTheRolesPermissions();
    void groupBoxChoosesAndClearsTheGroup();
    void headerOpensAndClosesTheGroup();
    void saveWaitsForTheTree_data();
    void saveWaitsForTheTree();
    void retryLoadsTheTreeAgain();
    void treeWithoutGroupsOffersNothing();
    void newRoleBodyAndValidation();
    void refusedSaveKeepsEverything();
    void emptyChoiceWarnsAndSendsAnEmptyList();

private:
    RoleEditorDialog *open(std::optional<SystemRole> role);
    // Empty while the banner is hidden, so a match with a message also proves that the banner is
    // showing.
    QString bannerText() const { return m_dialog->banner()->isShowing() ? m_dialog->banner()->text() : QString(); }

    std::unique_ptr<SessionFixture> m_f;
    std::unique_ptr<RoleController> m_roles;
    QJsonObject m_tree;
    int m_treeStatus = 200;
    int m_treeDelayMs = 0;
    RoleEditorDialog *m_dialog = nullptr;
};

namespace {
// An empty group name leaves the key out altogether, which gives a permission that names no group.
QJsonObject item(int id, const QString &name, const QString &group, bool checked = false)
{
    QJsonObject o{{"id", id}, {"display_name", name}, {"checked", checked}};
    if (!group.isEmpty())
        o.insert("group", group);
    return o;
}

SystemRole cashier()
{
    SystemRole r;
    r.id = 3;
    r.name = "cashier";
    r.displayName = "收银员";
    r.canEdit = true;
    return r;
}
} // namespace

void TestRoleEditorDialog::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_roles = std::make_unique<RoleController>(*m_f->api);
    // Seven permissions cover the cases: five in sales with 11 and 13 checked, 1 without a group,
    // 90 in a group that the groups list lacks, and a group without items. Totals in the tests,
    // such as 3 / 7 and 2 / 5, follow from these numbers, so a new item changes them.
    m_tree = QJsonObject{
        {"data", QJsonObject{{"groups", QJsonArray{QJsonObject{{"key", "general"}, {"label", "基础"}},
                                                   QJsonObject{{"key", "sales"}, {"label", "销售"}},
                                                   QJsonObject{{"key", "empty"}, {"label", "空组"}}}},
                             {"items", QJsonArray{item(1, "查看工作台", ""), item(11, "查看销售单", "sales", true),
                                                  item(12, "开单", "sales"), item(13, "退货", "sales", true),
                                                  item(14, "改价", "sales"), item(15, "折扣", "sales"),
                                                  item(90, "隐藏的", "misc", true)}}}}};
    m_treeStatus = 200;
    m_treeDelayMs = 0;
    m_f->server.on("GET", "/system/permissions", [this](const FakeRequest &) {
        if (m_treeStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "权限服务忙"}}, m_treeStatus).delayed(m_treeDelayMs);
        return FakeResponse::json(m_tree).delayed(m_treeDelayMs);
    });
    // A successful save reads the roles again; this answers that request, and the tests count it.
    m_f->server.onJson("GET", "/system/roles", QJsonObject{{"data", QJsonArray{}}});
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(1280, 900);
    m_f->window->show();
}

void TestRoleEditorDialog::cleanup()
{
    // The dialog was built on *m_roles and the controller on the fixture's api, so they are taken
    // down in that order, with the fixture and its window last.
    delete m_dialog;
    // Cleared because a later test that fails before its open() would make cleanup() delete the
    // old address again.
    m_dialog = nullptr;
    m_roles.reset();
    m_f.reset();
}

// No role means a new one. The call returns before the tree has arrived, so callers wait for the
// body face they need.
RoleEditorDialog *TestRoleEditorDialog::open(std::optional<SystemRole> role)
{
    m_dialog = new RoleEditorDialog(*m_roles, std::move(role), m_f->window.get());
    m_dialog->open();
    return m_dialog;
}

void TestRoleEditorDialog::editingOpensWithTheRolesPermissions()
{
    open(cashier());
    QCOMPARE(m_dialog->titleLabel()->text(), QStringLiteral("编辑角色权限"));
    QVERIFY(!m_dialog->codeInput()); // no code field when editing
    QCOMPARE(m_dialog->nameInput()->text(), QStringLiteral("收银员"));
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::groups);
    QCOMPARE(m_f->server.requestsTo("/system/permissions").value(0).queryPairs(), QStringList{"role_id=3"});
    // The ids follow the order of the items in the tree; 90 is chosen although no entry shows it.
    QCOMPARE(m_dialog->chosenIds(), (QList<qint64>{11, 13, 90}));
    // Items of no group count in the total and stay chosen.
    QCOMPARE(m_dialog->countLabel()->text(), QStringLiteral("已勾选 3 / 7 项权限"));
    QCOMPARE(m_dialog->expandedGroups(), QSet<QString>{"general"});
    QCOMPARE(m_dialog->groupEntries().size(), 3);
    PermissionGroupEntry *sales = m_dialog->entryOf("sales");
    QCOMPARE(sales->countLabel()->text(), QStringLiteral("2 / 5"));
    QCOMPARE(sales->wordLabel()->text(), QStringLiteral("全选"));
    QVERIFY(!sales->box()->isChecked());
    QVERIFY(!sales->isExpanded());
    QVERIFY(m_dialog->entryOf("general")->isExpanded());
    PermissionGroupEntry *empty = m_dialog->entryOf("empty");
    // A group with nothing in it must not pass as fully chosen: 0 of 0 leaves the box unticked and
    // the word still offers to choose all.
    QCOMPARE(empty->countLabel()->text(), QStringLiteral("0 / 0"));
    QCOMPARE(empty->wordLabel()->text(), QStringLiteral("全选"));
    QVERIFY(!empty->box()->isChecked());
}

void TestRoleEditorDialog::groupBoxChoosesAndClearsTheGroup()
{
    open(cashier());
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::groups);
    PermissionGroupEntry *sales = m_dialog->entryOf("sales");
    sales->box()->click(); // partly chosen: ticking chooses the rest
    // New ids go to the end and those already chosen are not added twice: 11, 13, 90 stay in
    // front, then 12, 14, 15 follow.
    QCOMPARE(m_dialog->chosenIds(), (QList<qint64>{11, 13, 90, 12, 14, 15}));
    QCOMPARE(sales->countLabel()->text(), QStringLiteral("5 / 5"));
    QCOMPARE(sales->wordLabel()->text(), QStringLiteral("取消全选"));
    QVERIFY(sales->box()->isChecked());
    sales->box()->click();
    // Clearing takes away the five sales ids only; 90 belongs to no listed group and survives,
    // hence 1 / 7 below.
    QCOMPARE(m_dialog->chosenIds(), (QList<qint64>{90}));
    QCOMPARE(sales->countLabel()->text(), QStringLiteral("0 / 5"));
    QCOMPARE(m_dialog->countLabel()->text(), QStringLiteral("已勾选 1 / 7 项权限"));
}

void TestRoleEditorDialog::headerOpensAndClosesTheGroup()
{
    open(cashier());
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::groups);
    PermissionGroupEntry *sales = m_dialog->entryOf("sales");
    auto *header = erpChild<QWidget>(sales, "roleGroupHeader");
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(40, header->height() / 2));
    QVERIFY(sales->isExpanded());
    QCOMPARE(sales->chips().size(), 5);
    QVERIFY(sales->chips().at(0)->isChecked());
    // Chips come in the order of the group's items, so index 0 is 11 and index 1 is 12. Two chosen
    // plus this one makes 3 / 5.
    sales->chips().at(1)->click(); // 开单
    QCOMPARE(m_dialog->chosenIds().last(), 12);
    QCOMPARE(sales->countLabel()->text(), QStringLiteral("3 / 5"));
    sales->chips().at(0)->click();
    QVERIFY(!m_dialog->chosenIds().contains(11));
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(40, header->height() / 2));
    QVERIFY(!sales->isExpanded());
}

void TestRoleEditorDialog::saveWaitsForTheTree_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("loading") << 200;
    QTest::newRow("failed") << 503;
}

void TestRoleEditorDialog::saveWaitsForTheTree()
{
    QFETCH(int, status);
    m_treeStatus = status;
    // 600 ms outlasts the 100 ms wait below, so the checks run while the tree is still on its way;
    // a short delay could let it arrive first.
    m_treeDelayMs = status == 200 ? 600 : 0;
    int puts = 0;
    m_f->server.on("PUT", "/roles/3", [&puts](const FakeRequest &) {
        ++puts;
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    open(cashier());
    QTest::qWait(100);
    // Without the tree the complete set is not known: a save would strip the role of everything.
    QVERIFY(!m_dialog->submitButton()->isEnabled());
    // Clicking a disabled button does nothing, so submit() is also called directly to test that it
    // holds back by itself.
    m_dialog->submitButton()->click();
    ERP_AWAIT(m_dialog->submit());
    if (status != 200) {
        QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::error);
        QVERIFY(!m_dialog->submitButton()->isEnabled());
    } else {
        QCOMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::loading);
    }
    // Gives a PUT sent by mistake time to reach the counter before it is compared with 0.
    QTest::qWait(50);
    QCOMPARE(puts, 0);
    if (status == 200)
        QTRY_VERIFY(m_dialog->submitButton()->isEnabled());
}

void TestRoleEditorDialog::retryLoadsTheTreeAgain()
{
    m_treeStatus = 503;
    open(cashier());
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::error);
    // The dialog shows its own wording for a 503, not the message from the server's answer.
    QCOMPARE(erpChild<QLabel>(m_dialog, "roleEditorTreeError")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    m_treeStatus = 200;
    erpChild<QPushButton>(m_dialog, "roleEditorRetry")->click();
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::groups);
    QCOMPARE(m_dialog->chosenIds().size(), 3);
    QVERIFY(m_dialog->submitButton()->isEnabled());
}

void TestRoleEditorDialog::treeWithoutGroupsOffersNothing()
{
    // Neither a data wrapper nor groups: the items are still counted, 0 / 2, but there is no group
    // to list them under.
    m_tree = QJsonObject{{"items", QJsonArray{item(1, "a", ""), item(2, "b", "")}}};
    open(std::nullopt);
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::empty);
    QCOMPARE(m_dialog->countLabel()->text(), QStringLiteral("已勾选 0 / 2 项权限"));
    QVERIFY(m_f->server.requestsTo("/system/permissions").value(0).query.isEmpty());

    // An array in place of the data object is a malformed answer and leads to the error face, not
    // the empty one.
    m_tree = QJsonObject{{"data", QJsonArray{}}};
    delete m_dialog;
    open(std::nullopt);
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::error);
    QCOMPARE(erpChild<QLabel>(m_dialog, "roleEditorTreeError")->text(), QStringLiteral("权限数据格式异常"));
}

void TestRoleEditorDialog::newRoleBodyAndValidation()
{
    m_f->server.onJson("POST", "/roles", QJsonObject{{"data", QJsonObject{{"id", 20}}}}, 201);
    open(std::nullopt);
    QCOMPARE(m_dialog->titleLabel()->text(), QStringLiteral("新建角色"));
    QVERIFY(m_dialog->codeInput());
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::groups);
    m_dialog->nameInput()->setText("   ");
    m_dialog->submitButton()->click();
    QCOMPARE(bannerText(), QStringLiteral("请填写角色名称"));
    QCOMPARE(m_f->server.count("/roles"), 0);
    m_dialog->nameInput()->setText(" 夜班值守 ");
    m_dialog->codeInput()->setText("   ");
    // Item 1 names no group and is reached through the general box, hence the 1 at the end of the
    // posted list.
    m_dialog->entryOf("general")->box()->click();
    QSignalSpy finished(m_dialog, &QDialog::finished);
    m_dialog->submitButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // The name goes out trimmed, and the blank code leaves no name key in the body. 11, 13 and 90
    // are there because the fixture serves the same checked flags for a new role.
    QCOMPARE(m_f->server.requestsTo("/roles", "POST").value(0).json(),
             (QJsonObject{{"display_name", "夜班值守"}, {"permissions", QJsonArray{11, 13, 90, 1}}}));
    // Closed only once the roles were read again.
    QCOMPARE(m_f->server.count("/system/roles"), 1);
}

void TestRoleEditorDialog::refusedSaveKeepsEverything()
{
    m_f->server.onJson("PUT", "/roles/3", QJsonObject{{"message", "已有同名角色"}}, 422);
    open(cashier());
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::groups);
    m_dialog->nameInput()->setText("店长");
    // Adds 12, 14 and 15 to the three chosen ids, so six must outlive the refusal.
    m_dialog->entryOf("sales")->box()->click();
    m_dialog->submitButton()->click();
    QVERIFY(m_dialog->isBusy());
    QVERIFY(!m_dialog->closeButton()->isEnabled()); // the close icon too, while it saves
    QTRY_COMPARE(bannerText(), QStringLiteral("已有同名角色"));
    QVERIFY(m_dialog->isVisible() && !m_dialog->isBusy());
    QCOMPARE(m_dialog->nameInput()->text(), QStringLiteral("店长"));
    QCOMPARE(m_dialog->chosenIds().size(), 6);
    QVERIFY(!m_f->server.requestsTo("/roles/3", "PUT").value(0).json().contains("name"));
    QCOMPARE(m_f->server.count("/system/roles"), 0);
}

void TestRoleEditorDialog::emptyChoiceWarnsAndSendsAnEmptyList()
{
    m_f->server.onJson("PUT", "/roles/3", QJsonObject{{"message", "ok"}});
    // Qt hands out JSON values as copies, so the unchecked items must be put back into data, and
    // data into m_tree, before open().
    QJsonObject data = m_tree.value("data").toObject();
    QJsonArray items;
    for (const QJsonValue &v : data.value("items").toArray()) {
        QJsonObject o = v.toObject();
        o.insert("checked", false);
        items.append(o);
    }
    data.insert("items", items);
    m_tree.insert("data", data);
    open(cashier());
    QTRY_COMPARE(m_dialog->bodyFace(), RoleEditorDialog::BodyFace::groups);
    // An empty choice is allowed but flagged: the note and the count's warning colour appear, and
    // the save still goes through.
    QVERIFY(erpShownIn(m_dialog->emptyNote(), m_dialog));
    QCOMPARE(m_dialog->countLabel()->palette().color(QPalette::WindowText), ErpTheme::semantic().warningColor);
    QSignalSpy finished(m_dialog, &QDialog::finished);
    m_dialog->submitButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(m_f->server.requestsTo("/roles/3", "PUT").value(0).json().value("permissions").toArray(), QJsonArray{});
}

// A Q_OBJECT class declared in a .cpp needs its generated moc code included after it.
QTEST_MAIN(TestRoleEditorDialog)
#include "tst_role_editor_dialog.moc"
