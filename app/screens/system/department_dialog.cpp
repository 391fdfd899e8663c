/*
 * Builds the form for a department and saves it through the controller. The presence of m_existing
 * decides between creating and editing: it sets the title, the initial values and the id passed
 * on. submit() checks the input, takes a snapshot with edited() and hands runSave() a step that
 * calls send(), which turns the controller's answer into the form's outcome.
 */
#include "department_dialog.h"

#include "app/screens/list/master_form_dialog.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

DepartmentDialog::DepartmentDialog(DepartmentController &departments, std::optional<Department> existing,
                                   QWidget *parent)
    : ErpDialogFrame(460, 560, 24, parent)
    , m_departments(departments)
    , m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("departmentDialog"));
    addHeader(nullptr, isEdit() ? QStringLiteral("编辑部门") : QStringLiteral("新建部门"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("departmentDialogBanner"));

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("departmentDialogName"));
    m_name->setFixedHeight(ErpMetrics::fieldHeight);
    m_name->setFont(ErpText::bodySmall().font());
    m_name->setPlaceholderText(QStringLiteral("例如：仓储部、门市部"));
    col->addWidget(new ErpField(QStringLiteral("部门名称"), m_name));
    col->addSpacing(12);

    m_desc = new QPlainTextEdit;
    m_desc->setObjectName(QStringLiteral("departmentDialogDescription"));
    m_desc->setFont(ErpText::bodySmall().font());
    m_desc->setPlaceholderText(QStringLiteral("这个部门负责什么"));
    m_desc->setTabChangesFocus(true);
    // Room for three lines of text plus 18 pixels: a line spacing of 17 gives 69.
    m_desc->setFixedHeight(QFontMetrics(m_desc->font()).lineSpacing() * 3 + 18);
    col->addWidget(new ErpField(QStringLiteral("说明（选填）"), m_desc));
    col->addSpacing(12);

    // A new department starts switched on.
    m_status = new MasterSwitchRow(QStringLiteral("启用该部门"),
                                   QStringLiteral("停用后不会删除历史归属，只是不再出现在可选列表里"),
                                   m_existing ? m_existing->status : true);
    m_status->setObjectName(QStringLiteral("departmentDialogStatus"));
    col->addWidget(m_status);
    if (m_existing) {
        m_name->setText(m_existing->name);
        m_desc->setPlainText(m_existing->description);
    } else {
        // Focus is requested from the event loop, after the constructor has finished. With the
        // field as context, the call is dropped if the field is destroyed first.
        QTimer::singleShot(0, m_name, qOverload<>(&QWidget::setFocus));
    }

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 16);
    foot.submit->setObjectName(QStringLiteral("departmentDialogSave"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

// A new department gets id 0 and a staff count of 0. Name and description lose their outer spaces,
// so the stored text can differ from what was typed.
Department DepartmentDialog::edited() const
{
    Department d;
    d.id = m_existing ? m_existing->id : 0;
    d.name = m_name->text().trimmed();
    d.description = m_desc->toPlainText().trimmed();
    d.status = m_status->isOn();
    d.usersCount = m_existing ? m_existing->usersCount : 0;
    return d;
}

QCoro::Task<void> DepartmentDialog::submit()
{
    // Stops a second click from sending the form twice.
    if (isBusy() || isClosed())
        co_return;
    // Tests the trimmed name, so one made only of spaces is refused before anything is sent.
    if (m_name->text().trimmed().isEmpty()) {
        showRefusal(QStringLiteral("请填写部门名称"));
        co_return;
    }
    const Department department = edited();
    const std::optional<qint64> id = m_existing ? std::optional<qint64>(m_existing->id) : std::nullopt;
    // The step owns copies of the record and id, so each call sends the values as they were at the
    // click.
    const SaveStep step = [this, department, id] { return send(department, id); };
    co_await runSave(step);
}

QCoro::Task<FormOutcome> DepartmentDialog::send(Department department, std::optional<qint64> id)
{
    const WriteAnswer answer = co_await m_departments.save(std::move(department), id);
    co_return FormOutcome::ofWrite(answer);
}
