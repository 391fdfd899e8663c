/*
 * Paints announcements as cards in a list view and lets the user filter, publish, edit and delete
 * them. Text typed in the search field or a type picked in the box goes to the controller; the
 * bound callback then runs rebuild(), which copies the filtered records into m_rows and resets the
 * cards. The list's source reads m_rows by row number for height, painting and buttons, and all
 * three go through layoutOf(), so what is drawn and what is clicked share one geometry. Deletion
 * is a coroutine that keeps the running ids in m_removing, which both the painting and the buttons
 * consult.
 */
#include "announcement_page.h"

#include "app/screens/list/card_list_view.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/system/announcement_dialog.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
constexpr int kInset = 16;
constexpr int kFirstLine = 28;
// contentLines() compares against one less than this, so the last permitted line is the one that
// takes all remaining text.
constexpr int kMaxContentLines = 3;

QFont titleFont()
{
    return ErpText::bodySmall().withWeight(700).withSize(14).font();
}
QFont contentFont()
{
    return ErpText::bodySmall().font();
}
QFont footFont()
{
    return ErpText::micro().withWeight(400).font();
}
// "编辑" and "删除" (in the danger colour), the list's labelled row actions; the clicks are the card's buttons.
QList<ErpCellAction> rowActions(bool busy)
{
    // Neither action carries a click handler here. The labels do not depend on busy, which only
    // turns off the last field of the delete action, so rectangles measured with rowActions(false)
    // also fit the actions painted with busy set.
    const ErpThemeData &th = ErpTheme::current();
    ErpCellAction edit{QStringLiteral("edit"), QStringLiteral("编辑"), {}, th.primary};
    edit.label = edit.toolTip;
    ErpCellAction remove{QStringLiteral("delete"), QStringLiteral("删除"), {}, th.semantic.dangerColor, {}, !busy};
    remove.label = remove.toolTip;
    return {edit, remove};
}

// The content broken into lines at width, at most three, the third cut with an ellipsis when more follows.
QStringList contentLines(const QString &text, int width)
{
    // An empty result makes layoutOf() leave out the content block and its gap altogether. That
    // covers both missing text and a card too narrow to hold any.
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    const QFont font = contentFont();
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before textLength() is read, because it decides how many
        // characters the line takes.
        line.setLineWidth(width);
        // With two lines stored, the third starts at its own offset and takes everything after it,
        // not just what fits. simplified() folds line breaks and runs of spaces so the rest reads
        // as one line, and elidedText() returns it unchanged when it fits the width.
        if (lines.size() == kMaxContentLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Rectangles are in the same coordinates as the card passed to layoutOf(). A block that is not
// shown keeps its default QRect, which is invalid, and paintCard() tests for that.
struct CardLayout {
    QRect badge;
    QRect title;
    QRect inactive; // empty when in force
    QRect edit;
    QRect remove;
    QRect content;
    QStringList lines;
    QRect foot;
    int height = 0;
};

// Uses only the card's left, right and top, never its height, so a rectangle of height 0 is enough
// to measure a card. Since QRect::right() is the last pixel inside, a card of width 400 at x 0
// gives left 16, right 383 and an inner width of 383 - 16 + 1 = 368.
CardLayout layoutOf(const Announcement &a, const QRect &card)
{
    CardLayout l;
    const int left = card.left() + kInset;
    const int right = card.right() - kInset;
    const int top = card.top() + kInset;
    // The actions are placed first, against the right edge, because the title may only use what
    // they leave. The order of rowActions() matters: index 0 is edit and index 1 is delete.
    const QList<QRect> actions =
        ErpDataTableView::actionRects(QRect(left, top + (kFirstLine - ErpDataTableView::kActionSize) / 2,
                                            right - left + 1, ErpDataTableView::kActionSize),
                                      rowActions(false), Qt::AlignRight);
    l.edit = actions.at(0);
    l.remove = actions.at(1);
    const int x = l.edit.left() - 8;
    const QSize b = ErpStatusBadge::badgeSize(Announcement::typeLabel(a.type), true);
    l.badge = QRect(left, top + (kFirstLine - b.height()) / 2, b.width(), b.height());
    // Adding 9 to the last pixel of the badge leaves a gap of 8; the inactive badge is placed
    // after the title in the same way.
    const int titleLeft = l.badge.right() + 9;
    const QSize off = ErpStatusBadge::badgeSize(QStringLiteral("已停用"), true);
    // An inactive announcement gives up the width of its badge plus a gap of 8 before the title is
    // measured. With x 300, titleLeft 80 and a badge 50 wide, room is 300 - 80 - 58 = 162; a title
    // filling it ends at pixel 241, and the badge covers 250 to 299, just short of x. On a very
    // narrow card the result is held at 0 instead of going negative.
    const int room = std::max(0, x - titleLeft - (a.isActive() ? 0 : off.width() + 8));
    // The title as wide as it reads, so that "已停用" follows it.
    const int titleWidth = std::min(room, QFontMetrics(titleFont()).horizontalAdvance(a.title) + 1);
    l.title = QRect(titleLeft, top, titleWidth, kFirstLine);
    if (!a.isActive())
        l.inactive = QRect(l.title.right() + 9, top + (kFirstLine - off.height()) / 2, off.width(), off.height());
    // From here y is the first free pixel below the blocks placed so far, so a card without
    // content moves its footer up.
    int y = top + kFirstLine;
    l.lines = contentLines(a.content, right - left + 1);
    if (!l.lines.isEmpty()) {
        const int h = QFontMetrics(contentFont()).lineSpacing() * int(l.lines.size());
        l.content = QRect(left, y + 6, right - left + 1, h);
        y += 6 + h;
    }
    l.foot = QRect(left, y + 8, right - left + 1, QFontMetrics(footFont()).height() + 2);
    y = l.foot.bottom() + 1;
    // Converts the running position back to a height relative to the card. If the footer font is
    // 14 high, a card without content needs 16 + 28 + 8 + 16 + 16 = 84; two content lines of 18
    // add 6 + 36, giving 126.
    l.height = y + kInset - card.top();
    return l;
}

// hovered is a button index, compared with kEditButton and kRemoveButton, so those constants must
// match the order in which the source returns its buttons. busy is true while this announcement's
// deletion runs.
void paintCard(QPainter &p, const QRect &card, const Announcement &a, int hovered, bool busy)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &c = th.semantic;
    p.setPen(QPen(c.borderColor, 1));
    p.setBrush(th.surfaceContainerLowest);
    // Moving the edges in by half a pixel centres the one-pixel border on whole pixels and keeps
    // it inside the card.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::cardRadius, ErpMetrics::cardRadius);
    const CardLayout l = layoutOf(a, card);
    ErpStatusBadge::paintBadge(&p, l.badge, Announcement::typeLabel(a.type), AnnouncementPage::typeColor(a.type), true);
    p.setFont(titleFont());
    p.setPen(th.text);
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont()).elidedText(a.title, Qt::ElideRight, l.title.width()));
    if (l.inactive.isValid())
        ErpStatusBadge::paintBadge(&p, l.inactive, QStringLiteral("已停用"), c.textFaint, true);
    const QList<ErpCellAction> actions = rowActions(busy);
    ErpDataTableView::paintAction(p, l.edit, actions.at(0), hovered == AnnouncementPage::kEditButton);
    ErpDataTableView::paintAction(p, l.remove, actions.at(1), hovered == AnnouncementPage::kRemoveButton);
    if (l.content.isValid()) {
        p.setFont(contentFont());
        p.setPen(c.textMuted);
        // The same font's line spacing gave the content rectangle its height in layoutOf(), so the
        // lines fill it exactly. Changing the step in one place only would make the text overlap
        // the footer or leave a hole.
        const int step = QFontMetrics(contentFont()).lineSpacing();
        for (int i = 0; i < l.lines.size(); ++i)
            p.drawText(QRect(l.content.left(), l.content.top() + i * step, l.content.width(), step),
                       Qt::AlignLeft | Qt::AlignVCenter, l.lines[i]);
    }
    p.setFont(footFont());
    p.setPen(c.textFaint);
    p.drawText(l.foot, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(footFont()).elidedText(AnnouncementPage::footerOf(a), Qt::ElideRight, l.foot.width()));
}
} // namespace

// The session argument is left unnamed because nothing here uses it. The callback that runs
// rebuild() is bound at the very end, as rebuild() touches nearly every widget created before it.
AnnouncementPage::AnnouncementPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("公告"), list_parts::figure(false, QString()), parent)
    , m_controller(new AnnouncementController(api, this))
{
    setObjectName(QStringLiteral("announcementPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("系统管理"), QStringLiteral("公告")});
    const ErpSemanticColors &c = ErpTheme::semantic();
    // A search or type that leaves no announcement says so; the filters stay in the toolbar.
    m_parts = new ListPageScaffold(this, m_controller,
                                   {.area = QStringLiteral("announcement"),
                                    .searchHint = QStringLiteral("搜标题 / 内容"),
                                    .searchWidth = 220,
                                    .searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()},
                                    .hasFilter = [this] { return m_controller->heldCount() > 0; },
                                    .empty = {QStringLiteral("campaign"), QStringLiteral("还没有公告"),
                                              QStringLiteral("放假安排、盘点提醒、临时停电都可以发一条"),
                                              QStringLiteral("发布公告"), [this] { edit(std::nullopt); }},
                                    .emptyFiltered = {QStringLiteral("campaign"), QStringLiteral("没有符合条件的公告"),
                                                      QStringLiteral("换个类型或关键词试试")},
                                    .noClearFilters = true,
                                    .ownLayout = true});
    m_refresh = m_parts->refreshButton();
    m_publish = erpButton(QStringLiteral("发布公告"), QStringLiteral("campaign"), ErpButtonKind::filled, this);
    m_publish->setObjectName(QStringLiteral("announcementPublish"));
    connect(m_publish, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    setActions({m_refresh, m_publish});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    // Both banners sit in one container with a bottom margin of 12, so hiding the container also
    // removes the gap above the toolbar.
    m_notes = new QWidget(body);
    auto *notes = new QVBoxLayout(m_notes);
    notes->setContentsMargins(0, 0, 0, 12);
    notes->setSpacing(8);
    m_urgent = new ErpBanner(m_notes);
    m_urgent->setObjectName(QStringLiteral("announcementUrgent"));
    notes->addWidget(m_urgent);
    m_cap = new ErpBanner(m_notes);
    m_cap->setObjectName(QStringLiteral("announcementCap"));
    notes->addWidget(m_cap);
    col->addWidget(m_notes);

    m_search = m_parts->searchEdit();
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller->search(text); });
    // Each entry's data is the type value given to the controller, with an empty string for all
    // types. rebuild() looks the entry up by that data, so the labels can change freely but the
    // values cannot.
    m_typeBox = list_parts::filterBox(QStringLiteral("announcementType"), 130,
                                      {{QStringLiteral("全部类型"), QString()},
                                       {QStringLiteral("通知"), QStringLiteral("info")},
                                       {QStringLiteral("警告"), QStringLiteral("warning")},
                                       {QStringLiteral("紧急"), QStringLiteral("danger")}},
                                      body);
    // activated is emitted for a choice made by the user, not when rebuild() sets the index in
    // code.
    connect(m_typeBox, &QComboBox::activated, this,
            [this](int i) { m_controller->setTypeFilter(m_typeBox->itemData(i).toString()); });
    m_count = erpLabel(QString(), ErpText::micro().withWeight(500), c.textFaint, body);
    m_count->setObjectName(QStringLiteral("announcementCount"));
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->addWidget(m_search);
    bar->addWidget(m_typeBox);
    bar->addStretch(1);
    bar->addWidget(m_count);
    col->addLayout(bar);
    col->addSpacing(12);

    m_list = new CardListView;
    m_list->setObjectName(QStringLiteral("announcementList"));
    // The callbacks capture the page and look into m_rows at the time of the call, so replacing
    // the rows needs no new source. at() requires a row below the count reported here.
    CardListView::Source source;
    source.count = [this] { return int(m_rows.size()); };
    source.height = [this](int row, int width) { return layoutOf(m_rows.at(row), QRect(0, 0, width, 0)).height; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        const Announcement &a = m_rows.at(row);
        paintCard(p, rect, a, hovered, m_removing.contains(a.id));
    };
    // The click handlers hold a copy of the announcement instead of its row number, since a
    // rebuild can put another record at that row before the click is handled.
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        const Announcement a = m_rows.at(row);
        const CardLayout l = layoutOf(a, rect);
        return {CardButton{l.edit, [this, a] { edit(a); }},
                CardButton{l.remove, [this, a] { remove(a); }, !m_removing.contains(a.id)}};
    };
    m_list->setSource(source);
    ErpPagedListOptions options = list_parts::wholeListOptions(QStringLiteral("announcement"), 4, 80);
    options.rowsCarded = false;
    m_body = new ErpPagedListBody(m_list, m_list->verticalScrollBar(), options, body);
    m_parts->setBody(m_body);
    col->addWidget(m_body, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    bindWholeList(
        this, m_body, m_controller, [this] { return int(m_rows.size()); }, [this] { rebuild(); });
}

// Runs while m_rows, m_removing and the other members still exist; they are destroyed only after
// this body ends.
AnnouncementPage::~AnnouncementPage()
{
    m_controller->dispose();
}

// Any value other than the two tested, an empty one included, gets the info colour.
QColor AnnouncementPage::typeColor(const QString &type)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (type == QLatin1String("warning"))
        return c.warningColor;
    if (type == QLatin1String("danger"))
        return c.dangerColor;
    return c.infoColor;
}

// The parts are joined by a middle dot, and an empty day is skipped. The period appears as soon as
// one end is set: a start S alone reads "生效 S ~ 长期", an end E alone "生效 — ~ E".
QString AnnouncementPage::footerOf(const Announcement &a)
{
    QStringList parts{a.author.isEmpty() ? QStringLiteral("系统") : a.author};
    if (!a.dateOnly().isEmpty())
        parts << a.dateOnly();
    if (a.startAt || a.endAt)
        parts << QStringLiteral("生效 ") + a.startAt.value_or(QStringLiteral("—")) + QStringLiteral(" ~ ") +
                     a.endAt.value_or(QStringLiteral("长期"));
    return parts.join(QStringLiteral(" · "));
}

// Brings the page in line with the controller's state. The subtitle and the urgent banner use the
// controller's own counts, while the label in the toolbar counts the rows left after filtering, so
// the figures can differ.
void AnnouncementPage::rebuild()
{
    const AnnouncementController &c = *m_controller;
    setSubtitle(list_parts::figure(c.loaded(), QString::number(c.activeCount()) + QStringLiteral(" 条生效中")));
    m_parts->rebuild();
    const int urgent = c.urgentCount();
    m_urgent->showMessage(urgent > 0
                              ? QStringLiteral("有 ") + QString::number(urgent) + QStringLiteral(" 条紧急公告正在生效")
                              : QString(),
                          ErpBannerTone::danger, QStringLiteral("priority_high"));
    m_cap->showMessage(c.capped()
                           ? QStringLiteral("只显示前 ") + QString::number(c.heldCount()) + QStringLiteral(" 条，共 ") +
                                 QString::number(c.serverTotal()) + QStringLiteral(" 条；数字和搜索只算已显示的公告")
                           : QString(),
                       ErpBannerTone::info);
    m_notes->setVisible(urgent > 0 || c.capped());
    {
        // Restores the controller's filter in the box with signals held back for this block.
        // findData() gives -1 for a value that is not listed, and the maximum with 0 turns that
        // into the first entry, all types.
        const QSignalBlocker block(m_typeBox);
        m_typeBox->setCurrentIndex(std::max(0, m_typeBox->findData(c.typeFilter())));
    }
    // The rows must be replaced before resetCards(), because the list's source reads count,
    // heights and contents from m_rows.
    m_rows = c.filtered();
    m_count->setText(QStringLiteral("共 ") + QString::number(m_rows.size()) + QStringLiteral(" 条"));
    m_list->resetCards();
}

// Without an existing record the dialog publishes a new one. The page is the context of the
// connection, so the toast is not attempted once the page is gone.
void AnnouncementPage::edit(std::optional<Announcement> existing)
{
    auto *dialog = new AnnouncementDialog(*m_controller, std::move(existing), this);
    QCoro::connect(erpAskAccepted(dialog), this, [this](bool saved) {
        if (saved)
            ErpToast::snack(this, QStringLiteral("公告已保存"));
    });
}

// Takes the announcement by value because the coroutine goes on after the caller has returned,
// when a reference into m_rows could be stale.
QCoro::Task<void> AnnouncementPage::remove(Announcement announcement)
{
    // The page can be destroyed during either wait, so self is tested after each one before any
    // member is used.
    QPointer<AnnouncementPage> self(this);
    if (m_removing.contains(announcement.id))
        co_return;
    auto *dialog = new ErpConfirmDialog(QStringLiteral("删除公告"),
                                        QStringLiteral("确定删除「") + announcement.title +
                                            QStringLiteral("」？删除后员工端不再显示。"),
                                        QStringLiteral("删除"), this);
    dialog->setObjectName(QStringLiteral("announcementRemoveDialog"));
    erpSetButtonFill(dialog->confirmButton(), ErpTheme::current().error);
    const bool yes = co_await erpAskAccepted(dialog);
    // The id is tested again because another confirmation for the same announcement may have been
    // accepted while this dialog was open.
    if (!self || !yes || m_removing.contains(announcement.id))
        co_return;
    // Marking the id turns off the delete button in both the painting and the button list; the
    // repaint makes that visible before the request is awaited.
    m_removing.insert(announcement.id);
    m_list->viewport()->update();
    const WriteAnswer answer = co_await m_controller->remove(announcement.id);
    if (!self)
        co_return;
    // The mark is lifted whatever the answer was, so a deletion that failed can be tried again.
    m_removing.remove(announcement.id);
    m_list->viewport()->update();
    ErpToast::snack(this, answer.message.value_or(QStringLiteral("公告已删除")));
}
