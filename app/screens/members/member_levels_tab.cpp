/*
 * Shows the member levels as a row of figures above a table, with a dialog to create or edit a
 * level. The controller holds the data: the figures are callbacks that read it when asked, and the
 * table takes a fresh set of rows whenever the body's binding calls back. The scaffold decides
 * whether the content or the skeleton or failure of the first read is visible. The tab itself
 * starts no load, and its two ways into the dialog, the create actions and the row button, both go
 * through edit().
 */
#include "member_levels_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/members/member_level_dialog.h"
#include "app/state/members/membership_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QColor kDiscountAccent = QColor::fromRgba(0xFF0369A1);

// "V3" in a small box tinted with the info colour.
void paintLevelTag(QPainter &p, const QRect &box, qint64 level)
{
    const QColor info = ErpTheme::semantic().infoColor;
    // QRect::center() rounds down for even sizes, hence the + 1. In a box 70 wide starting at 0
    // the centre is 34, the tag starts at 34 + 1 - 13 = 22, and 22 px remain on either side of its
    // 26.
    const QRect tag(box.center().x() + 1 - 13, box.center().y() + 1 - 13, 26, 26);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(tag), 6, 6);
    p.fillPath(path, erpWithOpacity(info, 0.12));
    p.setPen(info);
    p.setFont(ErpText::mono(10.5).withWeight(700).font());
    p.drawText(tag, Qt::AlignCenter, QStringLiteral("V") + QString::number(level));
    p.restore();
}

// The name, cut to fit, with a "默认" badge after it for the default level.
void paintLevelName(QPainter &p, const QRect &box, const MemberLevel &l)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const QFont font = ErpText::bodySmall().withWeight(500).font();
    const QString badge = QStringLiteral("默认");
    const QSize badgeSize = ErpStatusBadge::badgeSize(badge, true);
    // The badge and its 6 px gap are set aside before the name is cut, so a long name loses
    // characters rather than pushing the badge out of the cell. With a badge 30 wide, a box of 150
    // leaves 114 for the name.
    const int reserve = l.isDefault ? badgeSize.width() + 6 : 0;
    const QFontMetrics fm(font);
    // In a column narrower than the badge the difference would be negative, so the width is held
    // at 0 or more.
    const QString name = fm.elidedText(l.name, Qt::ElideRight, std::max(0, box.width() - reserve));
    p.setFont(font);
    p.setPen(l.status ? ErpTheme::current().text : c.textFaint);
    // drawText clips to its rectangle, and the extra pixel gives the last glyph some room. It also
    // makes right() equal left plus the text width: a name 80 wide at 0 ends at 80 and the badge
    // starts at 86.
    const QRect nameRect(box.left(), box.top(), fm.horizontalAdvance(name) + 1, box.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    // The badge is centred on the row with the same + 1 as the level tag: in a box 46 high at 0
    // the middle is 23, so a badge 18 high starts at 14 and leaves 14 below.
    if (l.isDefault)
        ErpStatusBadge::paintBadge(
            &p, QRect(QPoint(nameRect.right() + 6, box.center().y() + 1 - badgeSize.height() / 2), badgeSize), badge,
            c.successColor, true);
}
} // namespace

MemberLevelsTab::MemberLevelsTab(MemberLevelController &levels, QWidget *parent)
    : QWidget(parent)
    , m_levels(levels)
{
    setObjectName(QStringLiteral("memberLevelsTab"));
    // The figures and the list are read by the member page's "刷新"; until a first read has settled its skeleton
    // and failure stand for the whole tab.
    m_parts = new ListPageScaffold(
        this, &m_levels,
        {.area = QStringLiteral("memberLevel"),
         .look = ListLook::plain,
         .figures = {{.label = QStringLiteral("等级数量"),
                      .icon = QStringLiteral("workspace_premium"),
                      .name = QStringLiteral("memberLevelCount"),
                      .value = [this] { return QString::number(m_levels.levels().size()); }},
                     {.label = QStringLiteral("享折扣等级"),
                      .icon = QStringLiteral("sell"),
                      .name = QStringLiteral("memberLevelDiscounted"),
                      .value = [this] { return QString::number(m_levels.discountedCount()); },
                      .suffix = QStringLiteral("其余为原价"),
                      .accentOf =
                          [this] {
                              // The accent is given only when at least one level has a discount; a
                              // count of 0 returns none and sets no colour of its own.
                              return m_levels.discountedCount() > 0 ? std::optional<QColor>(kDiscountAccent)
                                                                    : std::nullopt;
                          }},
                     {.label = QStringLiteral("入门等级"),
                      .icon = QStringLiteral("flag"),
                      .name = QStringLiteral("memberLevelEntry"),
                      .value =
                          [this] {
                              // Without an entry level the figure shows a dash, and the suffix
                              // below returns an empty string to match. Both lambdas ask the
                              // controller afresh, so they have to treat the missing level alike.
                              const std::optional<MemberLevel> entry = m_levels.entryLevel();
                              return entry ? entry->name : QStringLiteral("—");
                          },
                      .suffixOf =
                          [this] {
                              const std::optional<MemberLevel> entry = m_levels.entryLevel();
                              return entry ? QString::number(entry->minPoints) + QStringLiteral(" 分起") : QString();
                          }}},
         .figurePlaceholders = ListFigurePlaceholders::everyRead,
         .figuresLoaded = [this] { return m_levels.loaded(); },
         .empty = {.icon = QStringLiteral("workspace_premium"),
                   .title = QStringLiteral("还没有会员等级"),
                   .message = QStringLiteral("设置等级后，会员消费累积积分自动升级"),
                   .action = QStringLiteral("新增等级"),
                   .onAction = [this] { edit(std::nullopt); }},
         .refreshByPage = true,
         .firstReadFaces = std::pair{6, 46}});

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    // The figures, the create button and the table share this one widget because faces(content)
    // shows or replaces them as a whole. Anything added outside it would stay visible beside the
    // first read's skeleton.
    auto *content = new QWidget(this);
    auto *contentCol = new QVBoxLayout(content);
    contentCol->setContentsMargins(0, 0, 0, 0);
    contentCol->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(m_parts->figureRow(), 1);
    auto *create = erpButton(QStringLiteral("新增等级"), QStringLiteral("add"), ErpButtonKind::filled, content);
    create->setObjectName(QStringLiteral("memberLevelCreate"));
    connect(create, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    head->addWidget(create, 0, Qt::AlignVCenter);
    contentCol->addLayout(head);
    contentCol->addSpacing(12);

    m_table = new ErpDataTable<MemberLevel>(columns());
    m_table->setObjectName(QStringLiteral("memberLevelTable"));
    // An enabled level returns no colour and leaves the row to the table. A disabled one gets a
    // very light tint, which goes with its faint name and badge.
    m_table->setRowColor([](const MemberLevel &l) -> std::optional<QColor> {
        if (l.status)
            return std::nullopt;
        return erpWithOpacity(ErpTheme::semantic().textFaint, 0.04);
    });
    ErpPagedListOptions options;
    options.area = QStringLiteral("memberLevelTable");
    options.hasFooter = false;
    // The body wraps the table and follows the table's own scroll bar. It must exist before
    // setBody and bindWholeBody, which both take it.
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, content);
    m_parts->setBody(m_body);
    contentCol->addWidget(m_body, 1);
    col->addWidget(m_parts->faces(content), 1);

    // The first load is the page's: it reads only the lists of the tabs the session grants.
    bindWholeBody(this, m_body, &m_levels, {}, [this] {
        // Figures and rows are renewed in the same callback from the same controller, so the level
        // count and the table cannot show different reads.
        m_parts->rebuild();
        m_table->setRows(m_levels.levels());
    });
}

// Builds the column list once, for the table's constructor. Each entry gives a title, a width, a
// function that makes the cell from a level, and an alignment. The method is not static because
// the edit button's cell captures this.
QList<ErpColumn<MemberLevel>> MemberLevelsTab::columns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<MemberLevel>> cols;
    cols.append({QStringLiteral("等级"), 70,
                 [](const MemberLevel &l) {
                     // The painter runs after this function has returned, so it captures the
                     // number by value and not the reference to the row. The string beside it
                     // gives the painted cell its text, "V3" for level 3.
                     return ErpCell::custom([n = l.level](QPainter &p, const QRect &box) { paintLevelTag(p, box, n); },
                                            QStringLiteral("V") + QString::number(l.level));
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("名称"), 150,
                 [](const MemberLevel &l) {
                     // The whole level is copied into the painter for the same reason: name,
                     // status and default flag are all needed when it draws.
                     ErpCell cell = ErpCell::custom([l](QPainter &p, const QRect &box) { paintLevelName(p, box, l); },
                                                    l.isDefault ? l.name + QStringLiteral(" 默认") : l.name);
                     // The painted name may be cut short, so the tooltip carries it in full.
                     cell.toolTip = l.name;
                     return cell;
                 },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("升级积分"), 110,
                 [](const MemberLevel &l) { return ErpCell::mono(QString::number(l.minPoints), {}, 11.5); }, right});
    cols.append({QStringLiteral("会员折扣"), 110,
                 [](const MemberLevel &l) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     ErpCell cell =
                         ErpCell::mono(l.discountLabel(), l.hasDiscount() ? c.warningColor : c.textFaint, 11.5);
                     // A discounted level stands out by weight as well as colour; the others stay
                     // faint at the normal weight.
                     if (l.hasDiscount())
                         cell.weight = 600;
                     return cell;
                 },
                 right});
    cols.append({QStringLiteral("会员数"), 90,
                 [](const MemberLevel &l) {
                     return ErpCell::mono(QString::number(l.membersCount), ErpTheme::semantic().textMuted, 11);
                 },
                 right});
    cols.append({QStringLiteral("状态"), 84,
                 [](const MemberLevel &l) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return l.status ? ErpCell::badge(QStringLiteral("启用"), c.successColor)
                                     : ErpCell::badge(QStringLiteral("停用"), c.textFaint);
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 80,
                 [this](const MemberLevel &l) {
                     // The button keeps its own copy of the level, so the dialog opens with the
                     // values this cell was built from.
                     return ErpCell::buttons({{QStringLiteral("edit"), QStringLiteral("编辑"), QStringLiteral("edit"),
                                               ErpTheme::semantic().textMuted, [this, l] { edit(l); }}});
                 },
                 Qt::AlignCenter});
    // This marks whichever column was appended last, so a new column has to go in before the edit
    // column.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

MemberLevelsTab::Face MemberLevelsTab::face() const
{
    switch (m_parts->faceShown()) {
    // Only the skeleton and the failure have faces of their own; every other view of the scaffold,
    // an empty list included, counts as content.
    case ErpPagedView::skeleton: return Face::skeleton;
    case ErpPagedView::error: return Face::error;
    default: return Face::content;
    }
}

ErpErrorCard *MemberLevelsTab::errorCard() const
{
    return m_parts->firstReadError();
}

ErpEmptyState *MemberLevelsTab::emptyState() const
{
    return m_body->emptyState();
}

// A level opens the dialog for editing, none opens it for a new one. The rows are not touched
// here: they change through the binding set up in the constructor.
void MemberLevelsTab::edit(std::optional<MemberLevel> existing)
{
    // Noted before the level is moved into the dialog, because the callback needs it after the
    // dialog has been answered.
    const bool creating = !existing;
    auto *dialog = new MemberLevelDialog(m_levels, std::move(existing), this);
    // With this as the context, the callback is not run if the tab is destroyed while the dialog
    // is still open. A dialog that was not accepted shows no message.
    QCoro::connect(erpAskAccepted(dialog), this, [this, creating](bool saved) {
        if (saved)
            ErpToast::snack(this, creating ? QStringLiteral("等级已创建") : QStringLiteral("等级已更新"));
    });
}
