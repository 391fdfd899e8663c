/*
 * Shows the system parameter groups as a list of hand-painted rows under two figures, and opens a
 * group's own page when its row is clicked. The settings controller holds the data: its change
 * signal runs one rebuild, which refreshes the scaffold and then either updates the rows in place
 * or makes them anew. The tab keeps a copy of the groups last shown to choose between the two. In
 * the constructor the scaffold has to come before the content, which takes its figure row, and the
 * content before the first rebuild, which fills its list.
 */
#include "system_settings_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/system/settings_group_page.h"
#include "app/state/system/system_controllers.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QColor kOverriddenAccent = QColor::fromRgba(0xFF0369A1);
constexpr int kRowHeight = 60;

// Compares keys position by position, so the same groups in another order count as different.
// Labels, settings and override counts are ignored, because a change in those can be painted into
// the existing rows. Two empty lists are equal.
bool sameKeys(const QList<SettingGroup> &a, const QList<SettingGroup> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key)
            return false;
    return true;
}
} // namespace

SettingsGroupRow::SettingsGroupRow(const SettingGroup &group, QWidget *parent)
    : QAbstractButton(parent)
    , m_group(group)
{
    // The key is part of the object name, which gives each group's row a name of its own to be
    // found by.
    setObjectName(QStringLiteral("systemSettingGroup:") + group.key);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(group.label());
    setAccessibleName(group.label());
}

void SettingsGroupRow::setGroup(const SettingGroup &group)
{
    m_group = group;
    // The row has no child widgets: paintEvent reads m_group afresh, so a repaint is enough to
    // show the new count and badge.
    update();
}

QString SettingsGroupRow::badgeText() const
{
    // With 3 overridden parameters this gives "已改 3". With none it gives an empty string, which
    // paintEvent takes as no badge and no space reserved for one.
    const int n = m_group.overriddenCount();
    return n > 0 ? QStringLiteral("已改 ") + QString::number(n) : QString();
}

QString SettingsGroupRow::secondLine() const
{
    return QString::number(m_group.settings.size()) + QStringLiteral(" 项参数 · ") + m_group.key;
}

QSize SettingsGroupRow::sizeHint() const
{
    // Only the height matters to the look, since paintEvent centres its content on it. A layout
    // may give the row more width than 320, and the text then gets the extra room.
    return {320, kRowHeight};
}

void SettingsGroupRow::enterEvent(QEnterEvent *e)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void SettingsGroupRow::leaveEvent(QEvent *e)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void SettingsGroupRow::paintEvent(QPaintEvent *)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // isDown covers a press from the keyboard as well as the mouse, so the row lights up without
    // the pointer over it.
    if (m_hover || isDown())
        p.fillRect(rect(), c.panelColor);
    // QRect's right() and center() fall one pixel short for even sizes, hence the "+ 1" in the
    // sums below. In a row 60 high center().y() is 29, the middle is 30, and the 22 pixel icon
    // starts at 19.
    const QRect r = rect().adjusted(16, 0, -16, 0);
    ErpIcons::paint(p, QRectF(r.left(), r.center().y() + 1 - 11, 22, 22), QStringLiteral("folder"), c.infoColor);

    const QFont trailFont = ErpText::caption().withWeight(500).font();
    const QString trail = QStringLiteral("配置");
    const int trailWidth = QFontMetrics(trailFont).horizontalAdvance(trail);
    // The end of the row is laid out from right to left, chevron first and then the word before
    // it, because the text on the left gets whatever remains.
    const QRect chevron(r.right() + 1 - 18, r.center().y() + 1 - 9, 18, 18);
    ErpIcons::paint(p, chevron, QStringLiteral("chevron_right"), c.infoColor);
    const QRect trailRect(chevron.left() - 4 - trailWidth, r.top(), trailWidth, r.height());
    p.setFont(trailFont);
    p.setPen(c.infoColor);
    p.drawText(trailRect, Qt::AlignVCenter | Qt::AlignLeft, trail);

    const int textLeft = r.left() + 34;
    // In a row 320 wide the chevron starts at 286 and the text at 50. If the trailing word is 22
    // wide it starts at 260, which leaves 260 - 12 - 50 = 198 for the text. A very narrow row
    // would go negative, so the width stops at 0.
    const int textWidth = std::max(0, trailRect.left() - 12 - textLeft);
    const QFont nameFont = ErpText::label().font();
    const QFont subFont = ErpText::micro().withWeight(400).font();
    const int nameHeight = QFontMetrics(nameFont).height();
    const int subHeight = QFontMetrics(subFont).height();
    // Centres the two lines as one block: heights of 16 and 12 with the gap of 4 make 32, so in a
    // row 60 high the block starts at 30 - 16 = 14.
    const int top = r.center().y() + 1 - (nameHeight + 4 + subHeight) / 2;
    const QString badge = badgeText();
    // The badge and its gap are taken off before the name is elided, so a long name is shortened
    // and the badge keeps its place before the trailing word.
    const int badgeWidth = badge.isEmpty() ? 0 : ErpStatusBadge::badgeSize(badge, true).width() + 8;
    const QString name =
        QFontMetrics(nameFont).elidedText(m_group.label(), Qt::ElideRight, std::max(0, textWidth - badgeWidth));
    // Measured on the elided name, not the full label, so the badge sits right behind the text
    // that is really drawn.
    const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(name);
    p.setFont(nameFont);
    p.setPen(ErpTheme::current().text);
    p.drawText(QRect(textLeft, top, nameWidth + 1, nameHeight), Qt::AlignVCenter | Qt::AlignLeft, name);
    if (!badge.isEmpty()) {
        const QSize size = ErpStatusBadge::badgeSize(badge, true);
        ErpStatusBadge::paintBadge(
            &p, QRect(QPoint(textLeft + nameWidth + 8, top + nameHeight / 2 - size.height() / 2), size), badge,
            c.infoColor, true);
    }
    p.setFont(subFont);
    p.setPen(c.textFaint);
    // No badge stands on this line, so it may use the full text width.
    p.drawText(QRect(textLeft, top + nameHeight + 4, textWidth, subHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(subFont).elidedText(secondLine(), Qt::ElideRight, textWidth));
    // Drawn last so that neither the hover fill nor the text covers it.
    if (erpShowsFocusRing(this))
        erpPaintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
}

SystemSettingsTab::SystemSettingsTab(SettingsController &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("systemSettingsTab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    // The figure callbacks capture this pointer and read the controller whenever they are called,
    // so they hold no counts of their own. The controller is kept by reference and must outlive
    // the tab.
    const SettingsController *s = &m_settings;
    m_parts = new ListPageScaffold(
        this, &m_settings,
        {.area = QStringLiteral("systemSetting"),
         .figures = {{.label = QStringLiteral("参数总数"),
                      .icon = QStringLiteral("tune"),
                      .name = QStringLiteral("systemSettingTotal"),
                      .value = [s] { return QString::number(s->totalCount()); },
                      .suffixOf = [s] { return QString::number(s->groups().size()) + QStringLiteral(" 个分组"); }},
                     {.label = QStringLiteral("已覆盖默认值"),
                      .icon = QStringLiteral("edit_note"),
                      .name = QStringLiteral("systemSettingOverridden"),
                      .value = [s] { return QString::number(s->overriddenCount()); },
                      .suffix = QStringLiteral("仅本企业生效"),
                      .accentOf =
                          [s] {
                              // The accent is set only while something is overridden; at 0 the
                              // empty optional leaves the figure without one.
                              return s->overriddenCount() > 0 ? std::optional<QColor>(kOverriddenAccent) : std::nullopt;
                          }}},
         .figurePlaceholders = ListFigurePlaceholders::everyRead,
         // The figures are shown only over groups that read.
         .figuresLoaded = [] { return true; },
         .empty = {QStringLiteral("settings"), QStringLiteral("还没有可配置的系统参数"),
                   QStringLiteral("参数由平台统一维护，企业可按需覆盖其中一部分"), QStringLiteral("重新加载"),
                   [this] { m_settings.load(); }},
         .refreshByPage = true,
         .noClearFilters = true,
         .firstReadFaces = std::pair{8, 44},
         .ownLayout = true,
         .figureRowName = QStringLiteral("systemSettingCards"),
         .facesEmptyCard = true});
    col->addWidget(m_parts->faces(buildContent()), 1);

    connect(&m_settings, &SettingsController::changed, this, &SystemSettingsTab::rebuild);
    // Never silent: the groups held stay, and the failure is said.
    connect(&m_settings, &SettingsController::reloadFailed, this,
            [this](const QString &message) { ErpToast::error(this, message); });
    // Shows what the controller already holds, since a change signalled before the connection
    // above would otherwise be missed.
    rebuild();
}

QWidget *SystemSettingsTab::buildContent()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(m_parts->figureRow(), 1);
    QLabel *note = erpLabel(QStringLiteral("改动只影响本企业，不影响平台模板"), ErpText::micro().withWeight(400),
                            c.textFaint, content);
    note->setObjectName(QStringLiteral("systemSettingNote"));
    note->setWordWrap(true);
    // The cap, together with the stretch of 1 on the figures, makes the note wrap and leaves the
    // spare width to the cards.
    note->setMaximumWidth(200);
    head->addWidget(note, 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(12);

    auto *card = new ErpCard(content);
    card->setObjectName(QStringLiteral("systemSettingCard"));
    card->setPadding(0);
    auto *scroll = erpVerticalScroller(card);
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 4, 0, 4);
    m_list->setSpacing(0);
    // The stretch keeps a short list at the top and must stay the last item: rebuild inserts
    // before it and clears everything but it.
    m_list->addStretch(1);
    // QScrollArea needs the widget's layout to be in place before this call, and it takes
    // ownership of the widget.
    scroll->setWidget(listHost);
    card->setBody(scroll);
    card->setMinimumHeight(ErpMetrics::listMinimumHeight);
    col->addWidget(card, 1);
    return content;
}

ErpStatCard *SystemSettingsTab::totalCard() const
{
    // The index follows the order of the figures given to the scaffold in the constructor;
    // reordering them there would swap this card with the overridden one.
    return m_parts->figureCard(0);
}

ErpStatCard *SystemSettingsTab::overriddenCard() const
{
    return m_parts->figureCard(1);
}

SystemSettingsTab::Face SystemSettingsTab::face() const
{
    // Any view value other than the three named ones counts as content.
    switch (m_parts->faceShown()) {
    case ErpPagedView::skeleton: return Face::skeleton;
    case ErpPagedView::error: return Face::error;
    case ErpPagedView::empty: return Face::empty;
    default: return Face::content;
    }
}

ErpErrorCard *SystemSettingsTab::errorCard() const
{
    return m_parts->firstReadError();
}

ErpEmptyState *SystemSettingsTab::emptyState() const
{
    return m_parts->emptyState();
}

void SystemSettingsTab::rebuild()
{
    m_parts->rebuild();
    const QList<SettingGroup> groups = m_settings.groups();

    // Same keys in the same order: the row widgets stay, and with them their focus, hover and the
    // scroll position. The size check guards the indexing of m_rows below. An empty list on the
    // first run also ends here, with nothing to build.
    if (sameKeys(groups, m_shownGroups) && m_rows.size() == groups.size()) {
        m_shownGroups = groups;
        for (qsizetype i = 0; i < groups.size(); ++i)
            m_rows[i]->setGroup(groups[i]);
        return;
    }
    m_shownGroups = groups;
    // Deletion waits for the event loop, so a row whose signal or event handler is still running
    // stays valid until it returns.
    for (SettingsGroupRow *row : m_rows)
        row->deleteLater();
    m_rows.clear();
    // The dividers go with the rows: everything but the closing stretch.
    while (m_list->count() > 1) {
        // takeAt hands over the layout item, and deleting that item does not delete its widget.
        // Three groups make 3 rows, 2 dividers and the stretch, so five items are taken out.
        QLayoutItem *item = m_list->takeAt(0);
        // Rows were scheduled for deletion above and still exist here, so the cast can tell them
        // from the dividers.
        if (item->widget() && !qobject_cast<SettingsGroupRow *>(item->widget()))
            item->widget()->deleteLater();
        delete item;
    }
    QWidget *host = m_list->parentWidget();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // A divider goes before each row except the first, so n groups get n - 1. The index
        // count() - 1 is that of the stretch, which puts new items just above it.
        if (i > 0)
            m_list->insertWidget(m_list->count() - 1, erpDivider(Qt::Horizontal, host));
        auto *row = new SettingsGroupRow(groups[i], host);
        // The group is read from the row at the click, so a row updated in place opens its latest
        // data rather than the group it was built with.
        connect(row, &QAbstractButton::clicked, this, [this, row] { openGroup(row->group()); });
        m_list->insertWidget(m_list->count() - 1, row);
        m_rows.append(row);
    }
}

QCoro::Task<void> SystemSettingsTab::openGroup(SettingGroup group)
{
    // The tab can be destroyed while the page is open, and the coroutine would then resume with a
    // dangling this. The group is taken by value for the same reason: it has to live across the
    // wait.
    QPointer<SystemSettingsTab> self(this);
    auto *page = new SettingsGroupPage(m_settings, group);
    const QVariant result = co_await ErpPageRoute::push(this, page);
    // The pointer is tested before anything of the tab is used. A page closed without a result
    // gives an invalid QVariant, which converts to false and shows no message.
    if (self && result.toBool())
        ErpToast::snack(this, group.label() + QStringLiteral(" 已保存"));
}
