#include "member_levels_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/members/member_level_dialog.h"
#include "app/state/membership_controllers.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_stat_card.h"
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
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QColor kDiscountAccent = QColor::fromRgba(0xFF0369A1);

// "V3" in a small box tinted with the info colour.
void paintLevelTag(QPainter &p, const QRect &box, qint64 level)
{
    const QColor info = ErpTheme::semantic().infoColor;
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
    const int reserve = l.isDefault ? badgeSize.width() + 6 : 0;
    const QFontMetrics fm(font);
    const QString name = fm.elidedText(l.name, Qt::ElideRight, std::max(0, box.width() - reserve));
    p.setFont(font);
    p.setPen(l.status ? ErpTheme::current().text : c.textFaint);
    const QRect nameRect(box.left(), box.top(), fm.horizontalAdvance(name) + 1, box.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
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
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    m_faces = new QStackedWidget(this);
    m_skeleton = list_parts::skeletonCard(6, 46, QStringLiteral("memberLevelSkeleton"));
    m_faces->addWidget(m_skeleton);
    m_error = list_parts::errorCard(QStringLiteral("memberLevelError"));
    connect(m_error, &ErpErrorCard::retry, this, [this] { m_levels.load(); });
    m_faces->addWidget(m_error);
    m_content = buildContent();
    m_faces->addWidget(m_content);
    col->addWidget(m_faces, 1);

    connect(&m_levels, &MemberLevelController::changed, this, &MemberLevelsTab::rebuild);
    // Never silent: the levels held stay, and the failure is said.
    connect(&m_levels, &MemberLevelController::reloadFailed, this,
            [this](const QString &message) { ErpToast::error(this, message); });
    rebuild();
}

QWidget *MemberLevelsTab::buildContent()
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_count = list_parts::statCard(QStringLiteral("等级数量"), QStringLiteral("workspace_premium"), std::nullopt,
                                   QStringLiteral("memberLevelCount"), content);
    m_discounted = list_parts::statCard(QStringLiteral("享折扣等级"), QStringLiteral("sell"), std::nullopt,
                                        QStringLiteral("memberLevelDiscounted"), content, QStringLiteral("其余为原价"));
    m_entry = list_parts::statCard(QStringLiteral("入门等级"), QStringLiteral("flag"), std::nullopt,
                                   QStringLiteral("memberLevelEntry"), content);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(
        list_parts::figureRow({m_count, m_discounted, m_entry}, QStringLiteral("memberLevelCards"), content), 1);
    auto *create = erpButton(QStringLiteral("新增等级"), QStringLiteral("add"), ErpButtonKind::filled, content);
    create->setObjectName(QStringLiteral("memberLevelCreate"));
    connect(create, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    head->addWidget(create, 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(12);

    auto *card = new ErpCard(content);
    card->setObjectName(QStringLiteral("memberLevelCard"));
    card->setPadding(0);
    m_listFaces = new QStackedWidget;
    m_table = new ErpDataTable<MemberLevel>(columns());
    m_table->setObjectName(QStringLiteral("memberLevelTable"));
    m_table->setRowColor([](const MemberLevel &l) -> std::optional<QColor> {
        if (l.status)
            return std::nullopt;
        return erpWithOpacity(ErpTheme::semantic().textFaint, 0.04);
    });
    m_listFaces->addWidget(m_table);
    m_empty =
        new ErpEmptyState(QStringLiteral("还没有会员等级"), QStringLiteral("设置等级后，会员消费累积积分自动升级"),
                          ErpIcons::icon(QStringLiteral("workspace_premium"), ErpTheme::semantic().textFaint, 40));
    m_empty->setObjectName(QStringLiteral("memberLevelEmpty"));
    m_empty->setAction(QStringLiteral("新增等级"), [this] { edit(std::nullopt); });
    m_listFaces->addWidget(m_empty);
    card->setBody(m_listFaces);
    card->setMinimumHeight(ErpMetrics::listMinimumHeight);
    col->addWidget(card, 1);
    return content;
}

QList<ErpColumn<MemberLevel>> MemberLevelsTab::columns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<MemberLevel>> cols;
    cols.append({QStringLiteral("等级"), 70,
                 [](const MemberLevel &l) {
                     return ErpCell::custom([n = l.level](QPainter &p, const QRect &box) { paintLevelTag(p, box, n); },
                                            QStringLiteral("V") + QString::number(l.level));
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("名称"), 150,
                 [](const MemberLevel &l) {
                     ErpCell cell = ErpCell::custom([l](QPainter &p, const QRect &box) { paintLevelName(p, box, l); },
                                                    l.isDefault ? l.name + QStringLiteral(" 默认") : l.name);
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
                     return ErpCell::buttons({{QStringLiteral("edit"), QStringLiteral("编辑"), QStringLiteral("edit"),
                                               ErpTheme::semantic().textMuted, [this, l] { edit(l); }}});
                 },
                 Qt::AlignCenter});
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

MemberLevelsTab::Face MemberLevelsTab::face() const
{
    QWidget *w = m_faces->currentWidget();
    return w == m_skeleton ? Face::skeleton : w == m_error ? Face::error : Face::content;
}

void MemberLevelsTab::rebuild()
{
    const MemberLevelController &c = m_levels;
    const QList<MemberLevel> levels = c.levels();
    const bool none = levels.isEmpty();
    if (none && c.loading())
        m_faces->setCurrentWidget(m_skeleton);
    else if (none && c.error()) {
        m_error->setMessage(*c.error());
        m_faces->setCurrentWidget(m_error);
    } else if (none && !c.loaded())
        m_faces->setCurrentWidget(m_skeleton);
    else
        m_faces->setCurrentWidget(m_content);

    m_count->setValue(list_parts::figure(c.loaded(), QString::number(levels.size())));
    const int discounted = c.discountedCount();
    m_discounted->setValue(list_parts::figure(c.loaded(), QString::number(discounted)));
    m_discounted->setAccent(discounted > 0 ? std::optional<QColor>(kDiscountAccent) : std::nullopt);
    const std::optional<MemberLevel> entry = c.entryLevel();
    m_entry->setValue(entry ? entry->name : QStringLiteral("—"));
    m_entry->setSuffix(entry ? QString::number(entry->minPoints) + QStringLiteral(" 分起") : QString());
    for (ErpStatCard *card : {m_count, m_discounted, m_entry})
        card->setLoading(c.loading());
    m_table->setRows(levels);
    m_listFaces->setCurrentWidget(none ? static_cast<QWidget *>(m_empty) : m_table);
}

void MemberLevelsTab::edit(std::optional<MemberLevel> existing)
{
    const bool creating = !existing;
    auto *dialog = new MemberLevelDialog(m_levels, std::move(existing), this);
    QCoro::connect(erpAskAccepted(dialog), this, [this, creating](bool saved) {
        if (saved)
            ErpToast::snack(this, creating ? QStringLiteral("等级已创建") : QStringLiteral("等级已更新"));
    });
}
