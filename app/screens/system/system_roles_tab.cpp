/*
 * Shows the roles as a searchable table with two figures above it, and lets the user create, edit
 * and delete them. The tab holds no list of its own: the search text goes to the RoleController,
 * and its changed signal leads to rebuild, which takes the filtered roles and picks table or empty
 * state. ListPageScaffold supplies the figures, the search field and the faces for a first read.
 * Editing and deleting run through dialogs awaited as coroutines, with m_removing holding the ids
 * whose deletion is under way.
 */
#include "system_roles_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/system/role_editor_dialog.h"
#include "app/state/system/system_controllers.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// fromRgba reads the value as alpha, red, green, blue, so the leading FF makes the colour opaque.
const QColor kCustomAccent = QColor::fromRgba(0xFF0369A1);

// The role's name (a "系统" badge after a built-in one) over its code.
void paintRoleName(QPainter &p, const QRect &box, const SystemRole &r)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const QFont nameFont = ErpText::bodySmall().withWeight(500).font();
    const QFont codeFont = ErpText::mono(9.5).font();
    // A role without a code gets one line, and its name is then centred alone.
    const bool twoLines = !r.name.isEmpty();
    const int nameHeight = QFontMetrics(nameFont).height();
    const int codeHeight = QFontMetrics(codeFont).height();
    // QRect::center() rounds down for an even height, hence the + 1. In a box from y = 0 with
    // height 46 the centre is 22; with lines of 16 and 12 the top is 23 - 14 = 9, which leaves 9
    // pixels below as well.
    const int top = box.center().y() + 1 - (twoLines ? nameHeight + codeHeight : nameHeight) / 2;
    const QString badge = QStringLiteral("系统");
    // Room for the badge and a gap of 4 is taken off before the name is shortened, so a long name
    // gives way to the badge. The lower bound of 0 keeps a very narrow column from giving a
    // negative width.
    const int badgeWidth = r.isSystem ? ErpStatusBadge::badgeSize(badge, true).width() + 4 : 0;
    const QFontMetrics fm(nameFont);
    const QString name = fm.elidedText(r.displayName, Qt::ElideRight, std::max(0, box.width() - badgeWidth));
    p.setFont(nameFont);
    p.setPen(ErpTheme::current().text);
    // The rectangle is as wide as the shortened name, not the box, because the badge is placed
    // from its right edge.
    const QRect nameRect(box.left(), top, fm.horizontalAdvance(name) + 1, nameHeight);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (r.isSystem) {
        const QSize size = ErpStatusBadge::badgeSize(badge, true);
        // right() is the last pixel inside the rectangle, so + 5 leaves the 4 clear pixels
        // reserved above.
        ErpStatusBadge::paintBadge(
            &p, QRect(QPoint(nameRect.right() + 5, nameRect.center().y() + 1 - size.height() / 2), size), badge,
            c.textFaint, true);
    }
    if (twoLines) {
        p.setFont(codeFont);
        p.setPen(c.textFaint);
        // The code has no badge beside it and may use the whole width of the box.
        p.drawText(QRect(box.left(), top + nameHeight, box.width(), codeHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(codeFont).elidedText(r.name, Qt::ElideRight, box.width()));
    }
}
} // namespace

SystemRolesTab::SystemRolesTab(RoleController &roles, QWidget *parent)
    : QWidget(parent)
    , m_roles(roles)
{
    setObjectName(QStringLiteral("systemRolesTab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    // The figure callbacks run after the constructor has returned, so they copy this pointer
    // instead of referring to a local.
    const RoleController *r = &m_roles;
    // One text serves both for no roles at all and for a search without a match.
    const ListEmptyText noMatch{ErpIcons::nameOf(ErpIconName::searchOff), QStringLiteral("没有匹配的角色")};
    // The scaffold must exist before buildContent runs, which takes the figure row and the search
    // field from it.
    m_parts = new ListPageScaffold(this, &m_roles,
                                   {.area = QStringLiteral("systemRole"),
                                    .searchHint = QStringLiteral("搜角色名称"),
                                    .searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()},
                                    .figures = {{.label = QStringLiteral("角色总数"),
                                                 .icon = QStringLiteral("badge"),
                                                 .name = QStringLiteral("systemRoleTotal"),
                                                 .value = [r] { return QString::number(r->roles().size()); }},
                                                {.label = QStringLiteral("自定义角色"),
                                                 .icon = QStringLiteral("tune"),
                                                 .accent = kCustomAccent,
                                                 .name = QStringLiteral("systemRoleCustom"),
                                                 .value = [r] { return QString::number(r->customRoleCount()); },
                                                 .suffix = QStringLiteral("系统角色不可删改")}},
                                    .figurePlaceholders = ListFigurePlaceholders::everyRead,
                                    .figuresLoaded = [r] { return r->loaded(); },
                                    .empty = noMatch,
                                    .emptyFiltered = noMatch,
                                    .refreshByPage = true,
                                    .noClearFilters = true,
                                    .firstReadFaces = std::pair{8, 46},
                                    .ownLayout = true,
                                    .facesKeepContent = true});
    col->addWidget(m_parts->faces(buildContent()), 1);

    connect(&m_roles, &RoleController::changed, this, &SystemRolesTab::rebuild);
    // Never silent: the rows held stay, and the failure is said.
    connect(&m_roles, &RoleController::reloadFailed, this,
            [this](const QString &message) { ErpToast::error(this, message); });
    // Fills the table from what the controller holds now, without waiting for its first signal.
    rebuild();
}

QWidget *SystemRolesTab::buildContent()
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(20);
    head->addWidget(m_parts->figureRow(), 1);
    auto *create = erpButton(QStringLiteral("新建角色"), QStringLiteral("add"), ErpButtonKind::filled, content);
    create->setObjectName(QStringLiteral("systemRoleCreate"));
    // No role given means that the editor creates one.
    connect(create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    head->addWidget(create, 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(12);

    m_search = m_parts->searchEdit();
    // The text is handed on with every change; the tab keeps no filter and reads the outcome from
    // filtered().
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_roles.search(text); });
    col->addWidget(m_search, 0, Qt::AlignLeft);
    col->addSpacing(8);

    auto *card = new ErpCard(content);
    card->setObjectName(QStringLiteral("systemRoleCard"));
    card->setPadding(0);
    // Table and empty state share the card, so the search field and the create button stay in
    // place when nothing matches.
    m_listFaces = new QStackedWidget;
    m_table = new ErpDataTable<SystemRole>(columns());
    m_table->setObjectName(QStringLiteral("systemRoleTable"));
    m_listFaces->addWidget(m_table);
    m_empty = new ErpEmptyState;
    m_empty->setObjectName(QStringLiteral("systemRoleEmpty"));
    m_empty->setCompact(true);
    m_parts->attachEmpty(m_empty);
    m_listFaces->addWidget(m_empty);
    card->setBody(m_listFaces);
    card->setMinimumHeight(ErpMetrics::listMinimumHeight);
    col->addWidget(card, 1);
    return content;
}

QList<ErpColumn<SystemRole>> SystemRolesTab::columns()
{
    QList<ErpColumn<SystemRole>> cols;
    cols.append({QStringLiteral("角色"), 220,
                 [](const SystemRole &r) {
                     // The cell is painted by hand, so the same content is also given as plain
                     // text: a built-in role shown as "A" with the code "b" gives "A 系统", a line
                     // break, then "b".
                     QString text = r.displayName;
                     if (r.isSystem)
                         text += QStringLiteral(" 系统");
                     if (!r.name.isEmpty())
                         text += QLatin1Char('\n') + r.name;
                     // The role is captured by value, so painting does not depend on the row it
                     // came from still being there.
                     ErpCell cell =
                         ErpCell::custom([r](QPainter &p, const QRect &box) { paintRoleName(p, box, r); }, text);
                     cell.toolTip = r.displayName;
                     return cell;
                 },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("使用人数"), 100,
                 [](const SystemRole &r) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // A role nobody uses shows its 0 in the faint colour, so the roles in use
                     // stand out.
                     return ErpCell::mono(QString::number(r.usersCount), r.usersCount <= 0 ? c.textFaint : c.infoColor,
                                          11.5);
                 },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({QStringLiteral("所属部门"), 130,
                 [](const SystemRole &r) {
                     return ErpCell::plain(r.department.isEmpty() ? QStringLiteral("—") : r.department,
                                           ErpTheme::semantic().textFaint);
                 },
                 Qt::AlignLeft | Qt::AlignVCenter});
    cols.append({QStringLiteral("操作"), 160,
                 [this](const SystemRole &r) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     ErpCellAction edit{QStringLiteral("permissions"), QStringLiteral("权限"),
                                        QStringLiteral("key"),         c.infoColor,
                                        [this, r] { openEditor(r); },  r.canEdit};
                     edit.label = QStringLiteral("权限");
                     // An empty reason means that nothing blocks deletion; otherwise the reason
                     // takes the place of the plain word on the action.
                     const QString reason = r.deleteBlockedReason();
                     // Deletion is offered while the role permits it and no deletion of the same
                     // id is waiting for its answer.
                     ErpCellAction del{
                         QStringLiteral("delete"),         reason.isEmpty() ? QStringLiteral("删除") : reason,
                         QStringLiteral("delete_outline"), c.dangerColor,
                         [this, r] { remove(r); },         r.canDelete && !m_removing.contains(r.id)};
                     return ErpCell::buttons({edit, del});
                 },
                 Qt::AlignCenter});
    // Applies to the column appended just before, so another column must not be added in between.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

SystemRolesTab::Face SystemRolesTab::face() const
{
    switch (m_parts->faceShown()) {
    case ErpPagedView::skeleton: return Face::skeleton;
    case ErpPagedView::error: return Face::error;
    // An empty list also counts as content, since m_listFaces shows the empty state within it.
    default: return Face::content;
    }
}

ErpErrorCard *SystemRolesTab::errorCard() const
{
    return m_parts->firstReadError();
}

void SystemRolesTab::rebuild()
{
    // The scaffold is refreshed first, then the rows are set from one copy of the filtered roles,
    // so the table and the choice of face agree.
    m_parts->rebuild();
    const QList<SystemRole> shown = m_roles.filtered();
    m_table->setRows(shown);
    // The cast gives both branches of the conditional one pointer type; the two widget classes do
    // not convert to each other.
    m_listFaces->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget *>(m_empty) : m_table);
}

void SystemRolesTab::openEditor(std::optional<SystemRole> existing)
{
    // Checked here as well as on the action, so a role that may not be edited opens no dialog
    // whoever calls.
    if (existing && !existing->canEdit)
        return;
    // Kept apart because the callback runs after the dialog closes, when existing has long been
    // passed on.
    const bool creating = !existing;
    auto *dialog = new RoleEditorDialog(m_roles, std::move(existing), this);
    // With this as context, the callback is dropped if the tab is destroyed while the dialog is
    // open. A dialog left without saving shows no message.
    QCoro::connect(erpAskAccepted(dialog), this, [this, creating](bool saved) {
        if (saved)
            ErpToast::snack(this, creating ? QStringLiteral("角色已创建") : QStringLiteral("角色已更新"));
    });
}

QCoro::Task<void> SystemRolesTab::remove(SystemRole role)
{
    // The role is taken by value, so it lives in the coroutine across both waits. The tab may be
    // destroyed during either one, so self is tested after each co_await before a member is
    // touched.
    QPointer<SystemRolesTab> self(this);
    if (!role.canDelete)
        co_return;
    auto *dialog = new ErpConfirmDialog(QStringLiteral("删除这个角色？"),
                                        QStringLiteral("将删除角色「%1」。此操作不可撤销。").arg(role.displayName),
                                        QStringLiteral("删除"), this);
    dialog->setObjectName(QStringLiteral("systemRoleRemoveDialog"));
    erpSetButtonFill(dialog->confirmButton(), ErpTheme::current().error);
    const bool yes = co_await erpAskAccepted(dialog);
    // The id is looked up again because another deletion of the same role may have begun while
    // this question was open.
    if (!self || !yes || m_removing.contains(role.id))
        co_return;
    m_removing.insert(role.id);
    // The rows have not changed yet, so a repaint is enough to have the delete action drawn as
    // unavailable.
    m_table->viewport()->update();
    const WriteAnswer answer = co_await m_roles.removeRole(role.id);
    if (!self)
        co_return;
    // The id is released whether or not the deletion succeeded, and before rebuild, so a role that
    // is still listed can be deleted again.
    m_removing.remove(role.id);
    rebuild();
    // The message is optional; an answer without one is passed over silently.
    if (answer.message)
        ErpToast::snack(this, *answer.message);
}
