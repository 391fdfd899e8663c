/*
 * Builds the form for a staff account and turns what is entered into one save. The constructor
 * copies the account's department, position and role ids into members; the boxes and chips are
 * views of these and can be rebuilt without losing a choice. Two sources redraw parts of the form:
 * the options controller through takeOptions and fillBox, the shared roles controller through
 * showRoles. Pressing save runs submit, which either shows the first refusal from check or gathers
 * the input and hands send to the dialog frame's runSave as the step to run.
 */
#include "user_editor_dialog.h"

#include "app/screens/list/master_cells.h"
#include "app/screens/list/master_form_dialog.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using master_cells::input;

QComboBox *box(const QString &name)
{
    auto *b = new QComboBox;
    b->setObjectName(name);
    b->setMinimumHeight(ErpMetrics::fieldHeight);
    b->setFont(ErpText::bodySmall().font());
    // The width hint follows the six-character minimum below, not the longest entry, so a long
    // department name does not widen the pair of fields.
    b->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    b->setMinimumContentsLength(6);
    return b;
}
} // namespace

UserEditorDialog::UserEditorDialog(ErpApiClient &api, SystemUserListController &users, RoleController &roles,
                                   std::optional<SystemUser> existing, QWidget *parent)
    : ErpDialogFrame(500, 760, 24, parent)
    , m_users(users)
    , m_roles(roles)
    , m_existing(std::move(existing))
    , m_options(new UserOptionsController(api, this))
{
    setObjectName(QStringLiteral("userEditor"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (m_existing) {
        m_department = m_existing->departmentId;
        m_position = m_existing->positionId;
        // A role id is taken once even if the account lists it twice: 3, 5, 3 gives 3, 5. The list
        // may hold ids that no chip offers, and it is the list a save sends.
        for (const UserRole &r : m_existing->roles)
            if (!m_roleIds.contains(r.id))
                m_roleIds.append(r.id);
    }
    addHeader(nullptr, isEdit() ? QStringLiteral("编辑用户") : QStringLiteral("新增用户"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("userEditorBanner"));

    m_name = input(QStringLiteral("userEditorName"), false);
    m_phone = input(QStringLiteral("userEditorPhone"), true);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = input(QStringLiteral("userEditorEmail"), true);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_password = input(QStringLiteral("userEditorPassword"), true);
    m_password->setEchoMode(QLineEdit::Password);
    if (m_existing) {
        m_name->setText(m_existing->name);
        m_phone->setText(m_existing->phone);
        m_email->setText(m_existing->email);
    }
    QAction *eye =
        m_password->addAction(ErpIcons::icon(QStringLiteral("visibility"), c.textMuted), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("userEditorPasswordEye"));
    eye->setToolTip(QStringLiteral("显示密码"));
    // hidden is the state before the click, so a masked field turns to plain text and gets the
    // icon and tooltip for hiding it again.
    connect(eye, &QAction::triggered, this, [this, eye] {
        const bool hidden = m_password->echoMode() == QLineEdit::Password;
        m_password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(ErpIcons::icon(hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                    ErpTheme::semantic().textMuted));
        eye->setToolTip(hidden ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
    });

    col->addWidget(new ErpField(QStringLiteral("姓名"), m_name));
    col->addSpacing(12);
    col->addWidget(new ErpField(QStringLiteral("手机号（登录账号）"), m_phone,
                                {.note = QStringLiteral("员工用这个号码登录，企业内不能重复")}));
    col->addSpacing(12);
    col->addWidget(new ErpField(QStringLiteral("邮箱"), m_email));
    col->addSpacing(12);
    col->addWidget(new ErpField(isEdit() ? QStringLiteral("重置密码（留空不修改）") : QStringLiteral("初始密码"),
                                m_password, {.note = QStringLiteral("至少 6 位")}));
    col->addSpacing(12);

    m_optionsBar = new QProgressBar;
    m_optionsBar->setObjectName(QStringLiteral("userEditorOptionsLoading"));
    // A range from 0 to 0 makes Qt draw a moving busy bar, as the wait has no measurable progress.
    // The bar and the options row trade places in takeOptions.
    m_optionsBar->setRange(0, 0);
    m_optionsBar->setTextVisible(false);
    m_optionsBar->setFixedHeight(ErpMetrics::progressHeight);
    col->addWidget(m_optionsBar);
    m_optionsRow = new QWidget;
    auto *optionsCol = new QVBoxLayout(m_optionsRow);
    optionsCol->setContentsMargins(0, 0, 0, 0);
    optionsCol->setSpacing(4);
    m_departmentBox = box(QStringLiteral("userEditorDepartment"));
    m_positionBox = box(QStringLiteral("userEditorPosition"));
    optionsCol->addWidget(masterFieldPair(new ErpField(QStringLiteral("所属部门"), m_departmentBox),
                                          new ErpField(QStringLiteral("岗位"), m_positionBox)));
    m_noDepartments = erpLabel(QStringLiteral("还没有部门，可到「组织架构」先建"), ErpText::micro().withWeight(400),
                               c.textFaint, m_optionsRow);
    m_noDepartments->setObjectName(QStringLiteral("userEditorNoDepartments"));
    optionsCol->addWidget(m_noDepartments);
    m_optionsRow->hide();
    col->addWidget(m_optionsRow);
    // activated fires for a user's pick, not for clear or setCurrentIndex, so fillBox can rebuild
    // the entries without overwriting the chosen id. The first entry carries no data: picking it
    // gives an invalid QVariant, and the choice becomes nullopt.
    connect(m_departmentBox, &QComboBox::activated, this, [this](int i) {
        const QVariant v = m_departmentBox->itemData(i);
        m_department = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    });
    connect(m_positionBox, &QComboBox::activated, this, [this](int i) {
        const QVariant v = m_positionBox->itemData(i);
        m_position = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    });
    col->addSpacing(12);

    col->addWidget(erpLabel(QStringLiteral("角色"), ErpText::micro(), c.textFaint));
    col->addSpacing(6);
    m_rolesHost = new QWidget;
    m_rolesHost->setObjectName(QStringLiteral("userEditorRolesHost"));
    auto *rolesCol = new QVBoxLayout(m_rolesHost);
    rolesCol->setContentsMargins(0, 0, 0, 0);
    rolesCol->setSpacing(0);
    col->addWidget(m_rolesHost);
    // The first draw is made by hand, because the controller may hold its roles already and have
    // nothing to announce; later changes redraw through the signal.
    showRoles();
    connect(&m_roles, &RoleController::changed, this, &UserEditorDialog::showRoles);
    col->addSpacing(12);
    m_statusRow =
        new MasterSwitchRow(QStringLiteral("允许登录"), QStringLiteral("关闭后该账号无法登录，但历史单据保留"),
                            m_existing ? m_existing->enabled : true);
    m_statusRow->setObjectName(QStringLiteral("userEditorStatus"));
    col->addWidget(m_statusRow);

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 20);
    foot.submit->setObjectName(QStringLiteral("userEditorSave"));
    foot.cancel->setObjectName(QStringLiteral("userEditorCancel"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    // Focus waits for the event loop, when the constructor has returned. With m_name as the
    // context, the call is dropped if the field is destroyed first.
    if (!isEdit())
        QTimer::singleShot(0, m_name, qOverload<>(&QWidget::setFocus));

    // Until the options arrive, each box holds the unassigned entry and, if there is one, the
    // user's own choice.
    fillBox(m_departmentBox, {}, m_department, m_existing ? m_existing->departmentName : QString());
    fillBox(m_positionBox, {}, m_position, m_existing ? m_existing->positionName : QString());
    // Connected before load is called, so that an answer given at once is not missed.
    connect(m_options, &UserOptionsController::changed, this, &UserEditorDialog::takeOptions);
    m_options->load();
}

// Draws the role area in one of three forms: a line while the roles are unread or failed, a note
// when there are none, or one chip per role. It runs on each change the controller tells of, so
// repeated calls must be cheap and harmless.
void UserEditorDialog::showRoles()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // A state seen already is left as it is: the chips keep their focus and the note its place.
    const QList<SystemRole> roles = m_roles.loaded() ? m_roles.roles() : QList<SystemRole>();
    // The key sums up what is drawn: role 4 named Sales gives "read", "4:Sales". A rename, an
    // added role or another error text therefore forces a redraw. The stored key starts empty
    // while a new one has at least one entry, so the first call draws.
    QStringList key{m_roles.loaded() ? QStringLiteral("read") : m_roles.error().value_or(QStringLiteral("reading"))};
    for (const SystemRole &r : roles)
        key << QString::number(r.id) + QLatin1Char(':') + r.displayName;
    if (key == m_rolesKey && m_rolesKey.size() > 0)
        return;
    m_rolesKey = key;
    // The accessors hand out these pointers, so they are emptied before the widgets behind them
    // are cleared away; the branches below set just those they create.
    m_chips.clear();
    m_noRoles = nullptr;
    m_rolesUnread = nullptr;
    m_rolesRetry = nullptr;
    QLayout *col = m_rolesHost->layout();
    erpClearLayout(col);

    if (!m_roles.loaded()) {
        // Roles that did not read are no proof that none exist: said so, with a retry, and the user's own roles
        // stay as they are in a save (the ids the user holds are sent unchanged).
        const std::optional<QString> failure = m_roles.error();
        auto *row = new QWidget(m_rolesHost);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        QString text = failure ? QStringLiteral("角色列表未能读取：") + *failure : QStringLiteral("正在读取角色列表…");
        if (failure && isEdit())
            text += QStringLiteral("（保存时保留该用户现有的角色）");
        m_rolesUnread = erpLabel(text, ErpText::micro().withWeight(400), failure ? c.dangerColor : c.textFaint, row);
        m_rolesUnread->setObjectName(QStringLiteral("userEditorRolesUnread"));
        m_rolesUnread->setWordWrap(true);
        line->addWidget(m_rolesUnread, 1);
        // While the first answer is still awaited there is nothing to retry, so the button comes
        // with a failure only.
        if (failure) {
            m_rolesRetry = erpButton(QStringLiteral("重试"), QString(), ErpButtonKind::outlined, row);
            m_rolesRetry->setObjectName(QStringLiteral("userEditorRolesRetry"));
            connect(m_rolesRetry, &QPushButton::clicked, this, [this] { m_roles.load(); });
            line->addWidget(m_rolesRetry, 0, Qt::AlignVCenter);
        }
        col->addWidget(row);
    } else if (roles.isEmpty()) {
        m_noRoles = erpLabel(QStringLiteral("还没有可分配的角色，请先到「角色权限」里创建一个"),
                             ErpText::micro().withWeight(400), c.warningColor, m_rolesHost);
        m_noRoles->setObjectName(QStringLiteral("userEditorNoRoles"));
        m_noRoles->setWordWrap(true);
        col->addWidget(m_noRoles);
    } else {
        auto *chips = new QWidget(m_rolesHost);
        chips->setObjectName(QStringLiteral("userEditorRoles"));
        auto *flow = new ErpFlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const SystemRole &r : roles) {
            auto *chip = new ErpChip(r.displayName, ErpChip::Mode::filter, chips);
            chip->setObjectName(QStringLiteral("userEditorRole:") + QString::number(r.id));
            chip->setValue(r.id);
            // Set from m_roleIds before toggled is connected, so drawing a chip does not count as
            // a pick. A choice made earlier comes back when the chips are rebuilt, and ids without
            // a chip stay in the list untouched.
            chip->setChecked(m_roleIds.contains(r.id));
            connect(chip, &ErpChip::toggled, this, [this, id = r.id](bool on) {
                if (on && !m_roleIds.contains(id))
                    m_roleIds.append(id);
                else if (!on)
                    m_roleIds.removeAll(id);
            });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        col->addWidget(chips);
    }
    // The first call comes from the constructor, before the dialog is shown; only a dialog already
    // on screen has to follow the new height.
    if (isVisible())
        fitToContent();
}

void UserEditorDialog::takeOptions()
{
    // A failure shows nothing: the fields offer only "未分配" and what the user already has.
    const QList<ErpOption> departments = m_options->departments();
    fillBox(m_departmentBox, departments, m_department, m_existing ? m_existing->departmentName : QString());
    fillBox(m_positionBox, m_options->positions(), m_position, m_existing ? m_existing->positionName : QString());
    m_noDepartments->setVisible(departments.isEmpty());
    m_optionsBar->hide();
    m_optionsRow->show();
    if (isVisible())
        fitToContent();
}

void UserEditorDialog::fillBox(QComboBox *b, const QList<ErpOption> &options, std::optional<qint64> chosen,
                               const QString &ownName)
{
    // With 7 chosen and options 3 and 5, the box gets the unassigned entry, 3, 5 and an extra
    // entry for 7 at index 3, which is then selected. That entry reads "#7" if ownName is empty.
    b->clear();
    b->addItem(QStringLiteral("未分配"));
    bool offered = false;
    for (const ErpOption &o : options) {
        b->addItem(o.label, o.value);
        offered = offered || (chosen && o.value == *chosen);
    }
    // The user's own department or position, no longer offered (a disabled one), is kept as it is.
    if (chosen && !offered)
        b->addItem(ownName.isEmpty() ? QStringLiteral("#") + QString::number(*chosen) : ownName, *chosen);
    // findData gives -1 when nothing matches; max turns that into index 0, the unassigned entry.
    b->setCurrentIndex(chosen ? std::max(0, b->findData(*chosen)) : 0);
}

std::optional<QString> UserEditorDialog::check() const
{
    if (m_name->text().trimmed().isEmpty())
        return QStringLiteral("请填写姓名");
    if (m_phone->text().trimmed().isEmpty())
        return QStringLiteral("请填写手机号 —— 手机号就是员工的登录账号");
    if (m_email->text().trimmed().isEmpty())
        return QStringLiteral("请填写邮箱");
    // Counted on the raw text, spaces included, since submit sends the password untrimmed. Five
    // characters are refused in both modes; an empty field is refused for a new account but passes
    // in an edit.
    const qsizetype password = m_password->text().size();
    if (!isEdit() && password < 6)
        return QStringLiteral("初始密码至少 6 位");
    if (isEdit() && password > 0 && password < 6)
        return QStringLiteral("新密码至少 6 位，或留空表示不修改");
    return std::nullopt;
}

QCoro::Task<void> UserEditorDialog::submit()
{
    // A second click while a save runs, or one after the dialog has closed, ends here, before the
    // input is read.
    if (isBusy() || isClosed())
        co_return;
    if (const std::optional<QString> refusal = check()) {
        showRefusal(*refusal);
        co_return;
    }
    SystemUserListController::UserInput in;
    if (m_existing)
        in.id = m_existing->id;
    in.name = m_name->text().trimmed();
    in.phone = m_phone->text().trimmed();
    in.email = m_email->text().trimmed();
    // Left unset when nothing was typed, so an edit with a blank field carries no password instead
    // of an empty one.
    if (!m_password->text().isEmpty())
        in.password = m_password->text();
    in.status = m_statusRow->isOn();
    in.roleIds = m_roleIds;
    in.departmentId = m_department;
    in.positionId = m_position;
    // The step holds its own copy of the input: typing during the save does not reach it, and a
    // repeated call would send the same values. As a local of this coroutine it lives until
    // runSave has ended.
    const SaveStep step = [this, in] { return send(in); };
    co_await runSave(step);
}

// Takes the input by value, so it owns the data across the wait. Afterwards it uses only the
// answer and no member of the dialog.
QCoro::Task<FormOutcome> UserEditorDialog::send(SystemUserListController::UserInput input)
{
    const WriteAnswer answer = co_await m_users.saveUser(std::move(input));
    co_return FormOutcome::ofWrite(answer);
}
