/*
 * Presents the user accounts as a paged table with figures, a search box and a status filter, and
 * lets them be created, edited and deleted. The list controller is the source of truth: edits in
 * the search box and filter go to it, and its change signal brings the keyword and status back
 * through rebuild, while the table and paged body have bindings of their own. Editing and deleting
 * run asynchronously behind dialogs, so their follow-up work has to allow for the tab being gone.
 * A set of user ids marks the deletions in progress, and both the row buttons and the deletion
 * itself consult it.
 */
#include "system_users_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/system/user_editor_dialog.h"
#include "app/state/system/system_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

namespace {
const QColor kEnabledAccent = QColor::fromRgba(0xFF15803D);
const QColor kDisabledAccent = QColor::fromRgba(0xFFB45309);

// The role badges of a row on one line; those that do not fit are counted as "+N".
void paintRoles(QPainter &p, const QRect &box, const QStringList &names, const QColor &color)
{
    // Example with a box 200 wide, badges of 60 and 24 kept for the counter: of four roles the
    // first two end at 60 and 124. The third would end at 188, past 200 - 24 = 176, so "+2" is
    // drawn in its place. With three roles the third is the last, needs no counter after it, and
    // fits.
    int x = box.left();
    const QFont more = ErpText::micro().withWeight(600).font();
    // The extra 4 matches the gap after a badge: one that ends exactly at the limit still leaves
    // room for the gap and the counter. The width is measured for two digits.
    const int moreWidth = QFontMetrics(more).horizontalAdvance(QStringLiteral("+99")) + 4;
    for (int i = 0; i < names.size(); ++i) {
        const QSize size = ErpStatusBadge::badgeSize(names[i], true);
        const bool last = i == names.size() - 1;
        // Tested before the badge is drawn, so no badge is cut off. If even the first is too wide,
        // the counter stands alone and counts all the roles.
        if (x + size.width() > box.right() + 1 - (last ? 0 : moreWidth)) {
            p.setFont(more);
            p.setPen(ErpTheme::semantic().textFaint);
            p.drawText(QRect(x, box.top(), moreWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("+") + QString::number(names.size() - i));
            return;
        }
        ErpStatusBadge::paintBadge(&p, QRect(QPoint(x, box.center().y() + 1 - size.height() / 2), size), names[i],
                                   color, true);
        x += size.width() + 4;
    }
}
} // namespace

SystemUsersTab::SystemUsersTab(ErpApiClient &api, SystemUserListController &users, RoleController &roles,
                               QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_users(users)
    , m_roles(roles)
{
    setObjectName(QStringLiteral("systemUsersTab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);

    // The figure callbacks read the controller through this pointer each time they are called.
    // Like the other references passed in, it must outlive the tab.
    const SystemUserListController *u = &m_users;
    m_parts = new ListPageScaffold(
        this, &m_users,
        {.area = QStringLiteral("systemUser"),
         .searchHint = QStringLiteral("搜姓名 / 手机号 / 邮箱"),
         .searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()},
         .figures = {{.label = QStringLiteral("用户总数"),
                      .icon = QStringLiteral("groups"),
                      .name = QStringLiteral("systemUserTotal"),
                      .value = [u] { return QString::number(u->total()); }},
                     {.label = QStringLiteral("已启用"),
                      .icon = QStringLiteral("how_to_reg"),
                      .accent = kEnabledAccent,
                      .name = QStringLiteral("systemUserEnabled"),
                      .value = [u] { return QString::number(u->enabledCount()); },
                      .suffix = QStringLiteral("本页")},
                     {.label = QStringLiteral("已停用"),
                      .icon = QStringLiteral("person_off"),
                      .name = QStringLiteral("systemUserDisabled"),
                      .value = [u] { return QString::number(u->disabledCount()); },
                      .suffix = QStringLiteral("本页"),
                      .accentOf =
                          [u] {
                              // The warning colour appears only when the count is above 0;
                              // otherwise the figure has no accent.
                              return u->disabledCount() > 0 ? std::optional<QColor>(kDisabledAccent) : std::nullopt;
                          }}},
         .empty = {QStringLiteral("manage_accounts"), QStringLiteral("还没有添加员工账号"),
                   QStringLiteral("给员工开账号，登录后按角色获得对应权限"), QStringLiteral("新增用户"),
                   [this] { openEditor(std::nullopt); }},
         .emptyFiltered = {QStringLiteral("manage_accounts"), QStringLiteral("没有符合条件的用户"),
                           QStringLiteral("换个关键词或状态试试"), QStringLiteral("清空筛选"),
                           [this] { m_users.clearFilters(); }},
         .refreshByPage = true,
         .noClearFilters = true,
         .ownLayout = true,
         .figureRowName = QStringLiteral("systemUserCards")});
    m_add = erpButton(QStringLiteral("新增用户"), QStringLiteral("person_add"), ErpButtonKind::filled, this);
    m_add->setObjectName(QStringLiteral("systemUserAdd"));
    connect(m_add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    // A QBoxLayout rather than a QHBoxLayout, because resizeEvent turns its direction for narrow
    // windows.
    m_head = new QBoxLayout(QBoxLayout::LeftToRight);
    m_head->setSpacing(12);
    m_head->addWidget(m_parts->figureRow(), 1);
    m_head->addWidget(m_add, 0, Qt::AlignVCenter);
    col->addLayout(m_head);
    col->addSpacing(12);

    m_search = m_parts->searchEdit();
    // textEdited is emitted for the user's typing but not for setText, so rebuild can write the
    // keyword back without starting another search.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_users.search(text); });
    m_status = list_parts::statusFilter(QStringLiteral("systemUserStatus"), this);
    connect(m_status, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
        // Three choices in one value: true for enabled, false for disabled, and an invalid
        // QVariant for no status filter. rebuild makes the reverse conversion.
        m_users.setStatus(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt);
    });
    col->addWidget(list_parts::toolbar({m_search, m_status}, QStringLiteral("systemUserToolbar"), this));
    col->addSpacing(8);

    m_table = new ErpDataTable<SystemUser>(columns());
    m_table->setObjectName(QStringLiteral("systemUserTable"));
    // Disabled users get a faint tint over the whole row; an empty optional leaves the row colour
    // as it is.
    m_table->setRowColor([](const SystemUser &u) -> std::optional<QColor> {
        if (u.enabled)
            return std::nullopt;
        return erpWithOpacity(ErpTheme::semantic().textFaint, 0.04);
    });
    ErpPagedListOptions options;
    options.area = QStringLiteral("systemUser");
    options.skeletonRows = 10;
    options.skeletonRowHeight = 46;
    options.errorMaxWidth = 380;
    // The body is given the table's own vertical scroll bar, so the table has to exist first.
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, this);
    m_parts->setBody(m_body);
    col->addWidget(m_body, 1);

    // The first load is the page's: it reads only the lists of the tabs the session grants.
    bindTableRows(m_table, &m_users);
    connect(&m_users, &PaginatedListBase::changed, this, &SystemUsersTab::rebuild);
    bindPagedList(m_body, &m_users);
    // Brings the search box and filter in line with the state the controller already has, without
    // waiting for its next change.
    rebuild();
}

QList<ErpColumn<SystemUser>> SystemUsersTab::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<SystemUser>> cols;
    cols.append({QStringLiteral("姓名"), 160,
                 [](const SystemUser &u) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // Department and position go on a second line, joined only if both are there:
                     // "销售部" and "经理" give "销售部 · 经理", and one alone stands without the dot. With
                     // neither, the cell has a single line.
                     QStringList org;
                     if (!u.departmentName.isEmpty())
                         org << u.departmentName;
                     if (!u.positionName.isEmpty())
                         org << u.positionName;
                     // The name is greyed for a disabled account, in keeping with the row tint.
                     const QColor nameColor = u.enabled ? ErpTheme::current().text : c.textFaint;
                     if (org.isEmpty())
                         return ErpCell::plain(u.name, nameColor, 13, 500);
                     ErpCell cell = ErpCell::twoLine(u.name, org.join(QStringLiteral(" · ")), nameColor, c.textFaint);
                     cell.weight = 500;
                     return cell;
                 },
                 left, true});
    cols.append({QStringLiteral("登录手机号"), 140,
                 [](const SystemUser &u) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // A missing phone number is drawn in the danger colour, since it is what the
                     // user logs in with; a missing email keeps the ordinary faint colour.
                     if (u.phone.isEmpty())
                         return ErpCell::plain(QStringLiteral("—"), c.dangerColor);
                     return ErpCell::mono(u.phone, c.textMuted, 11);
                 },
                 left});
    cols.append(
        {QStringLiteral("邮箱"), 180,
         [](const SystemUser &u) { return ErpCell::mono(erpOrDash(u.email), ErpTheme::semantic().textFaint, 10.5); },
         left, true});
    cols.append({QStringLiteral("角色"), 200,
                 [](const SystemUser &u) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // A user without roles gets a warning text instead of an empty cell.
                     if (u.roles.isEmpty())
                         return ErpCell::plain(QStringLiteral("未分配"), c.warningColor, 11, 500);
                     QStringList names;
                     for (const UserRole &r : u.roles)
                         names << r.name;
                     // The painter runs after this function has returned, so the names and colour
                     // are captured by value. The joined names are passed along as the cell's text
                     // because the painted badges may leave some of them out.
                     ErpCell cell =
                         ErpCell::custom([names, color = c.infoColor](
                                             QPainter &p, const QRect &box) { paintRoles(p, box, names, color); },
                                         names.join(QStringLiteral("、")));
                     // The tooltip lists every role, including those that the row only counts as
                     // "+N".
                     cell.toolTip = names.join(QStringLiteral("、"));
                     return cell;
                 },
                 left});
    cols.append({QStringLiteral("状态"), 90,
                 [](const SystemUser &u) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return u.enabled ? ErpCell::badge(QStringLiteral("启用"), c.successColor)
                                      : ErpCell::badge(QStringLiteral("停用"), c.textFaint);
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 110,
                 [this](const SystemUser &u) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // The handlers capture a copy of the user, so a click acts on the user the
                     // row showed even if the list has been replaced since. The last value of the
                     // delete button turns false while that user's deletion is running.
                     return ErpCell::buttons(
                         {{QStringLiteral("edit"), QStringLiteral("编辑"), QStringLiteral("edit"), c.textMuted,
                           [this, u] { openEditor(u); }},
                          {QStringLiteral("delete"), QStringLiteral("删除"), QStringLiteral("delete_outline"),
                           c.dangerColor, [this, u] { remove(u); }, !m_removing.contains(u.id)}});
                 },
                 Qt::AlignCenter});
    // Applies to whichever column was appended last, so the actions column has to stay at the end.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

void SystemUsersTab::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A narrow window puts "新增用户" under the figures, as wide as they are.
    const bool narrow = window()->width() < ErpMetrics::compactBelow;
    m_head->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_head->setSpacing(narrow ? 8 : 12);
}

void SystemUsersTab::rebuild()
{
    const SystemUserListController &u = m_users;
    m_parts->rebuild();
    // The box is written only when its trimmed text differs from the keyword. Someone who has
    // typed "张 " while the keyword is "张" keeps the space and the cursor position, which setText
    // would lose. When they do differ, the controller's keyword wins.
    if (m_search->text().trimmed() != u.keyword())
        m_search->setText(u.keyword());
    // A status of false must stay distinct from no status at all: the first becomes a QVariant
    // holding false, the second an invalid one.
    m_status->setSelectedValue(u.status() ? QVariant(*u.status()) : QVariant());
}

void SystemUsersTab::openEditor(std::optional<SystemUser> existing)
{
    // Noted before the user is moved into the dialog, and kept for the message shown once the
    // dialog closes.
    const bool creating = !existing;
    auto *dialog = new UserEditorDialog(m_api, m_users, m_roles, std::move(existing), this);
    // The tab is the context of the callback, so nothing is called if it is destroyed while the
    // dialog is open. A cancelled dialog gives false and shows no message.
    QCoro::connect(erpAskAccepted(dialog), this, [this, creating](bool saved) {
        if (saved)
            ErpToast::snack(this, creating ? QStringLiteral("用户已创建") : QStringLiteral("用户已更新"));
    });
}

QCoro::Task<void> SystemUsersTab::remove(SystemUser user)
{
    // Both waits below can outlast the tab, so it is watched through a QPointer and checked after
    // each one. The user is a by-value parameter and stays valid in the coroutine in any case.
    QPointer<SystemUsersTab> self(this);
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside a user's name
    // is not replaced by the phone number.
    auto *dialog = new ErpConfirmDialog(QStringLiteral("删除这个用户？"),
                                        QStringLiteral("将删除「%1」（%2）的登录账号。\n\n"
                                                       "该用户经手过的单据不会删除，但将无法再登录系统。")
                                            .arg(user.name, user.phone),
                                        QStringLiteral("删除"), this);
    dialog->setObjectName(QStringLiteral("systemUserRemoveDialog"));
    erpSetButtonFill(dialog->confirmButton(), ErpTheme::current().error);
    const bool yes = co_await erpAskAccepted(dialog);
    // The tab is checked first because m_removing belongs to it. The set is checked after the
    // dialog, not before, since a deletion of the same user may have started while this one was
    // waiting for an answer.
    if (!self || !yes || m_removing.contains(user.id))
        co_return;
    // Marked before the request goes out, so a second attempt for this user stops at the check
    // above. The set sends no signal of its own, and the repaint makes the table show the button's
    // new state.
    m_removing.insert(user.id);
    m_table->viewport()->update();
    const WriteAnswer answer = co_await m_users.removeUser(user.id);
    // If the tab has gone, the answer is dropped: the set, the table and the toast's parent went
    // with it.
    if (!self)
        co_return;
    // The mark is lifted whatever the answer was, so a user who is still in the list after a
    // failed deletion can be deleted again.
    m_removing.remove(user.id);
    m_table->viewport()->update();
    // The message is optional, and without one the deletion ends silently. Success and failure are
    // not told apart here; the controller's text is shown as it comes.
    if (answer.message)
        ErpToast::snack(this, *answer.message);
}
