/*
 * Shows departments in a table and lets the user search, create, edit and delete them through a
 * DepartmentController. The controller holds the data: the constructor builds the widgets, passes
 * the search text on and hands rebuild() to bindWholeBody, and rebuild() puts the controller's
 * counts and filtered rows back into the widgets. edit() and remove() open a dialog and go on once
 * it is answered, when the tab may already be gone, so both allow for that. m_removing holds the
 * ids whose deletion is under way; the action column and remove() both read it.
 */
#include "departments_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/system/department_dialog.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DepartmentsTab::DepartmentsTab(DepartmentController &departments, QWidget *parent)
    : QWidget(parent)
    , m_departments(departments)
{
    setObjectName(QStringLiteral("systemDeptTab"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Built first because the search field and the refresh button placed below are taken from it.
    // With ownLayout the tab arranges them in its own header row.
    m_parts = new ListPageScaffold(this, &m_departments,
                                   {.area = QStringLiteral("systemDept"),
                                    .searchHint = QStringLiteral("搜部门"),
                                    .searchWidth = 180,
                                    .searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()},
                                    .empty = {QStringLiteral("apartment"), QStringLiteral("还没有部门"),
                                              QStringLiteral("建好部门后，员工可按部门归组，统计和打印更清楚"),
                                              QStringLiteral("新建部门"), [this] { edit(std::nullopt); }},
                                    .noClearFilters = true,
                                    .ownLayout = true});
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    m_count = erpLabel(QString(), ErpText::micro().withWeight(500), c.textFaint, this);
    m_count->setObjectName(QStringLiteral("systemDeptCount"));
    head->addWidget(m_count);
    head->addSpacing(16);
    m_search = m_parts->searchEdit();
    // textChanged also fires when code sets or clears the field, so the controller's keyword
    // follows the field however its text changes.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_departments.search(text); });
    head->addWidget(m_search);
    head->addStretch(1);
    m_refresh = m_parts->refreshButton();
    head->addWidget(m_refresh);
    head->addSpacing(8);
    m_create = erpButton(QStringLiteral("新建部门"), QStringLiteral("add"), ErpButtonKind::filled, this);
    m_create->setObjectName(QStringLiteral("systemDeptCreate"));
    connect(m_create, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    head->addWidget(m_create);
    col->addLayout(head);
    col->addSpacing(12);

    m_table = new ErpDataTable<Department>(columns());
    m_table->setObjectName(QStringLiteral("systemDeptTable"));
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(),
                                  list_parts::wholeListOptions(QStringLiteral("systemDept"), 6, 44), this);
    m_parts->setBody(m_body);
    col->addWidget(m_body, 1);

    // Comes last: rebuild() uses m_count, m_parts and m_table without a null check, so they must
    // exist before it can be called.
    bindWholeBody(this, m_body, &m_departments, {}, [this] { rebuild(); });
}

// The cell functions fetch the theme colours each time they run, so a cell built after a theme
// change gets the new colours. The order of the columns is fixed by kActionColumn in the header,
// which counts from 0.
QList<ErpColumn<Department>> DepartmentsTab::columns()
{
    QList<ErpColumn<Department>> cols;
    cols.append({QStringLiteral("部门名称"), 200,
                 [](const Department &d) { return ErpCell::plain(d.name, {}, 13, 500); },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("说明"), 320,
                 [](const Department &d) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     if (d.description.isEmpty())
                         return ErpCell::plain(QStringLiteral("—"), c.textMuted);
                     // The description is repeated as the tooltip, so text too long for the column
                     // can still be read. The dash for an empty one gets no tooltip.
                     return ErpCell::plain(d.description, c.textMuted).withToolTip(d.description);
                 },
                 Qt::AlignLeft | Qt::AlignVCenter});
    cols.append({QStringLiteral("人数"), 80,
                 [](const Department &d) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return ErpCell::mono(QString::number(d.usersCount), d.usersCount < 1 ? c.textFaint : c.textMuted,
                                          11.5);
                 },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({QStringLiteral("状态"), 90,
                 [](const Department &d) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return d.status ? ErpCell::badge(QStringLiteral("启用"), c.successColor)
                                     : ErpCell::badge(QStringLiteral("停用"), c.textFaint);
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 130,
                 [this](const Department &d) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // The action captures a copy of the department, because the click comes
                     // later, when setRows() may have replaced the row that d refers to.
                     ErpCellAction editAction{QStringLiteral("edit"), QStringLiteral("编辑"), QString(), c.infoColor,
                                              [this, d] { edit(d); }};
                     editAction.label = QStringLiteral("编辑");
                     // The last value enables the button: it is off while this id is in
                     // m_removing. remove() tests the set again itself.
                     ErpCellAction del{QStringLiteral("delete"), QStringLiteral("删除"),    QString(), c.dangerColor,
                                       [this, d] { remove(d); }, !m_removing.contains(d.id)};
                     del.label = QStringLiteral("删除");
                     return ErpCell::buttons({editAction, del});
                 },
                 Qt::AlignCenter});
    // Relies on the action column being the last one appended; a column added after it would be
    // marked instead.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

void DepartmentsTab::rebuild()
{
    const DepartmentController &d = m_departments;
    // The figures come from the controller's own counts and not from the number of rows in the
    // table, which receives filtered(). With 12 held and 10 active the text is "12 个部门 · 10 个启用".
    m_count->setText(list_parts::figure(d.loaded(), QString::number(d.heldCount()) + QStringLiteral(" 个部门 · ") +
                                                        QString::number(d.activeCount()) + QStringLiteral(" 个启用")));
    m_parts->rebuild();
    m_table->setRows(d.filtered());
}

// Without a department the dialog creates one, with a department it edits that one. The method
// returns at once; the toast follows when the dialog is answered.
void DepartmentsTab::edit(std::optional<Department> department)
{
    auto *dialog = new DepartmentDialog(m_departments, std::move(department), this);
    // Passing this as the context ties the callback to the tab: it is not called once the tab has
    // been destroyed.
    QCoro::connect(erpAskAccepted(dialog), this, [this](bool saved) {
        if (saved)
            ErpToast::snack(this, QStringLiteral("部门已保存"));
    });
}

// Runs as a coroutine whose task the button action drops, so it reports its result itself through
// toasts. The department is taken by value: the copy lives in the coroutine and outlasts the row
// and the action it came from.
QCoro::Task<void> DepartmentsTab::remove(Department department)
{
    // Turns null when the tab is destroyed. It is tested after each wait, before a member or this
    // is used again.
    QPointer<DepartmentsTab> self(this);
    // Staff are checked before anything is asked: a department with 3 people ends here with a
    // message naming the number, one with 0 goes on to the confirmation. The count is the one in
    // the copied row.
    if (department.usersCount >= 1) {
        ErpToast::snack(this, QStringLiteral("「") + department.name + QStringLiteral("」下还有 ") +
                                  QString::number(department.usersCount) + QStringLiteral(" 名员工，请先调到其他部门"));
        co_return;
    }
    if (m_removing.contains(department.id))
        co_return;
    auto *dialog = new ErpConfirmDialog(QStringLiteral("删除部门"),
                                        QStringLiteral("确定删除「") + department.name +
                                            QStringLiteral("」？历史单据里的部门名会保留。"),
                                        QStringLiteral("删除"), this);
    dialog->setObjectName(QStringLiteral("systemDeptRemoveDialog"));
    const bool yes = co_await erpAskAccepted(dialog);
    // The set is looked at a second time because events were handled while the dialog was open,
    // and another call may have started deleting the same department meanwhile.
    if (!self || !yes || m_removing.contains(department.id))
        co_return;
    // Marked only after the confirmation, so a cancelled dialog leaves nothing to undo. From here
    // to the removal below, further calls for this id return early.
    m_removing.insert(department.id);
    // Changing the set changes no row, so a repaint is requested for the delete button, whose
    // enabled state depends on it.
    m_table->viewport()->update();
    const WriteAnswer answer = co_await m_departments.remove(department);
    if (!self)
        co_return;
    // Taken out whatever the answer was, so that after a refused deletion the user can try again.
    m_removing.remove(department.id);
    m_table->viewport()->update();
    // A message in the answer takes the place of the standard text.
    ErpToast::snack(this, answer.message.value_or(QStringLiteral("部门已删除")));
}
