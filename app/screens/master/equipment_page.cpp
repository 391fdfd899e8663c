/*
 * Shows the registered devices as painted cards, with a search row, a title that counts them, and
 * steps to add, edit and delete. The controller holds the rows, and the card view draws on it
 * through closures that share layoutOf(), so what is painted and what is clicked agree. Search
 * text reaches the controller through reload(), which the search row, the refresh button and a
 * successful save or delete all run. The controller's changed signal leads to rebuild(), which
 * brings title, clear button and list tail up to date.
 */
#include "equipment_page.h"

#include "app/models/barcode_combo.h"
#include "app/models/equipment.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/master/equipment_form_dialog.h"
#include "app/state/master/equipment_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Space between a card's edge and its contents, on all four sides.
const int kInset = 14;

// The rounded field of the search row: its own frame (radius 22) around a frameless line edit.
class RoundField : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ErpThemeData &t = ErpTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hasFocusInside() ? t.inputFocus : t.outlineVariant, hasFocusInside() ? 1.5 : 1));
        p.setBrush(t.surfaceContainerLowest);
        // The inset of 1 leaves room for the thicker focus pen, half of which lies outside the
        // rectangle. At the height of 44 set in buildSearch() the radius makes the ends half
        // circles.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 22, 22);
    }

private:
    bool hasFocusInside() const
    {
        // The focus is on the line edit inside, not on this widget, so a focus change does not
        // repaint the frame by itself; buildSearch() connects focusChanged for that.
        const QWidget *f = QApplication::focusWidget();
        return f && isAncestorOf(f);
    }
};

// Both layoutOf() and paintCard() call this and match the results by index, so it must give the
// same facts in the same order for the same record. Blank texts and a price of zero or less give
// no fact, and so take no room.
QList<QString> factsOf(const QJsonObject &r)
{
    QList<QString> facts;
    const QString serial = equipment::text(r, "serial_no");
    const QString location = equipment::text(r, "location");
    const double price = jsonDouble(r.value(QStringLiteral("purchase_price")));
    if (!serial.isEmpty())
        facts << QStringLiteral("序列号 ") + serial;
    if (!location.isEmpty())
        facts << QStringLiteral("位置 ") + location;
    if (price > 0)
        facts << QStringLiteral("原值 ¥") + fixedText(price, 2);
    return facts;
}

// Missing parts are skipped along with their separator: a category and a model without a brand are
// joined by a single dot.
QString secondLineOf(const QJsonObject &r)
{
    QStringList parts;
    for (const char *key : {"category", "brand", "model"}) {
        const QString v = equipment::text(r, key);
        if (!v.isEmpty())
            parts << v;
    }
    return parts.join(QStringLiteral(" · "));
}

// Where the parts of a device card stand.
struct CardLayout {
    QRect title;
    // One rectangle for each entry of factsOf(), in its order.
    QList<QRect> facts;
    QRect second;
    QRect edit;
    QRect remove;
    // The whole card from top to bottom edge, both insets included.
    int height = 0;
};

QFont titleFont()
{
    return ErpText::titleSmall().font();
}
QFont tagFont()
{
    return ErpText::caption().withWeight(600).font();
}
QFont factFont()
{
    return ErpText::micro().font();
}

int tagWidth(const QString &label)
{
    // The 16 is 8 on either side of the centred label. paintCard() reserves room with this same
    // width, so the tags fit what was kept for them.
    return QFontMetrics(tagFont()).horizontalAdvance(label) + 16;
}

// "编辑" and "删除", each with its icon; the clicks are the card's buttons.
QList<ErpCellAction> rowActions()
{
    // The order is relied on elsewhere: edit is index 0 and delete index 1 in the rectangles of
    // layoutOf() and in the hovered index of paintCard().
    ErpCellAction edit{QStringLiteral("edit"), QStringLiteral("编辑"), QStringLiteral("edit"),
                       ErpTheme::current().primary};
    edit.label = edit.toolTip;
    ErpCellAction remove{QStringLiteral("delete"), QStringLiteral("删除"), QStringLiteral("delete"), ErpTheme::bad()};
    remove.label = remove.toolTip;
    return {edit, remove};
}

// Places the parts from top to bottom, for measuring, painting and clicking alike. Only the left,
// right and top of the card are read, so a rectangle of no height will do to find the height. A
// card 300 wide at x = 0 has its contents from 14 to 285, which is 272 wide. Without facts the
// height is 80 plus the action size.
CardLayout layoutOf(const QJsonObject &r, const QRect &card)
{
    CardLayout l;
    const int left = card.left() + kInset;
    const int right = card.right() - kInset;
    int y = card.top() + kInset;
    // QRect::right() is the last pixel inside, hence the + 1 to get a width from two edges.
    l.title = QRect(left, y, right - left + 1, 24);
    y += 24 + 4;
    l.second = QRect(left, y, right - left + 1, 18);
    y += 18;
    const QList<QString> facts = factsOf(r);
    if (!facts.isEmpty()) {
        y += 6;
        const QFontMetrics fm(factFont());
        int x = left;
        const int lineH = fm.height();
        for (const QString &f : facts) {
            const int w = fm.horizontalAdvance(f) + 2; // a little slack: the painter must not elide a fact that fits
            // A fact moves to a new line when it would pass the right edge, unless it is the first
            // on its line: that one would not fit better below, and is cut to the full width
            // instead. With contents from 14 to 285, a fact of 150 is followed at 176; one of 130
            // would end at 306 and wraps.
            if (x > left && x + w > right) {
                x = left;
                y += lineH + 2;
            }
            l.facts.append(QRect(x, y, qMin(w, right - left + 1), lineH));
            x += w + 12;
        }
        y += lineH;
    }
    y += 6;
    // The row's two steps are the list's labelled row actions, their labels aligned with the text above.
    const QList<QRect> rects = ErpDataTableView::actionRects(
        QRect(left - 8, y, right - left + 9, ErpDataTableView::kActionSize), rowActions(), Qt::AlignLeft);
    l.edit = rects.at(0);
    l.remove = rects.at(1);
    y += ErpDataTableView::kActionSize;
    // Subtracting the top makes the height the same wherever the card stands in the list.
    l.height = y + kInset - card.top();
    return l;
}

// Draws one tag at the left of the given rectangle and moves that left edge past it, so the next
// call continues where this one ended.
void paintTag(QPainter &p, QRect &at, const equipment::Tag &tag)
{
    const int w = tagWidth(tag.label);
    const QRect r(at.left(), at.center().y() - 10, w, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(tag.color, 0.12));
    p.drawRoundedRect(QRectF(r), 4, 4);
    p.setFont(tagFont());
    p.setPen(tag.color);
    p.drawText(r, Qt::AlignCenter, tag.label);
    // As right() is the last pixel of the tag, 7 leaves a gap of 6, the gap counted before the
    // warranty tag in paintCard().
    at.setLeft(r.right() + 7);
}

// Paints from the same layoutOf() that gives the height and the buttons. A hovered value of 0 or 1
// highlights edit or delete; another value highlights neither.
void paintCard(QPainter &p, const QRect &card, const QJsonObject &r, int hovered)
{
    const ErpThemeData &t = ErpTheme::current();
    p.setPen(QPen(t.outlineVariant, 1));
    p.setBrush(t.surface);
    // Half a pixel inwards keeps the outline, 1 wide, wholly inside the card.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const CardLayout l = layoutOf(r, card);

    // The tags keep their room; the name is cut before them.
    const auto status = equipment::statusTag(equipment::text(r, "status"));
    const QString warrantyText = equipment::text(r, "warranty_end");
    // Judged against the time of painting, so the tag can change from one repaint to the next
    // without new data. A record with no warranty date has no tag.
    const auto warranty =
        warrantyText.isEmpty() ? std::nullopt : equipment::warrantyTag(warrantyText, QDateTime::currentDateTime());
    // Room for the tags with the gap before each. With tags of 50 and 70 that is 58 + 76 = 134, so
    // a title line of 272 leaves at most 138 for the name.
    int tagsW = 0;
    if (status)
        tagsW += 8 + tagWidth(status->label);
    if (warranty)
        tagsW += 6 + tagWidth(warranty->label);
    const QFontMetrics tm(titleFont());
    const QString name = equipment::text(r, "name");
    // A short name takes only its own width and the tags follow it directly; qMax keeps the width
    // from going negative when the tags alone fill the line.
    const int nameW = qMin(tm.horizontalAdvance(name), qMax(0, l.title.width() - tagsW));
    p.setFont(titleFont());
    p.setPen(t.text);
    p.drawText(QRect(l.title.left(), l.title.top(), nameW + 1, l.title.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(name, Qt::ElideRight, nameW));
    QRect at = l.title;
    at.setLeft(l.title.left() + nameW + 8);
    if (status)
        paintTag(p, at, *status);
    if (warranty)
        paintTag(p, at, *warranty);

    p.setFont(ErpText::caption().font());
    p.setPen(t.onSurfaceVariant);
    p.drawText(l.second, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(ErpText::caption().font()).elidedText(secondLineOf(r), Qt::ElideRight, l.second.width()));

    // The same list that layoutOf() measured, so index i finds its rectangle.
    const QList<QString> facts = factsOf(r);
    p.setFont(factFont());
    p.setPen(t.semantic.textFaint);
    for (qsizetype i = 0; i < facts.size(); ++i)
        p.drawText(l.facts.at(i), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(factFont()).elidedText(facts.at(i), Qt::ElideRight, l.facts.at(i).width()));

    const QList<ErpCellAction> actions = rowActions();
    ErpDataTableView::paintAction(p, l.edit, actions.at(0), hovered == 0);
    ErpDataTableView::paintAction(p, l.remove, actions.at(1), hovered == 1);
}

} // namespace

// Builds the page from top to bottom, connects the controller and then starts loading. The signals
// are connected before load() so that the first answer finds the list and the title listening.
EquipmentPage::EquipmentPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : QWidget(parent)
    , m_controller(new EquipmentListController(api, this))
{
    setObjectName(QStringLiteral("equipmentPage"));
    const ErpThemeData &t = ErpTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(ErpMetrics::appBarHeight + 4);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 8, 16, 0);
    m_title = erpLabel(QStringLiteral("设备管理"), ErpText::titleLarge(), t.text, bar);
    m_title->setObjectName(QStringLiteral("equipmentTitle"));
    barRow->addWidget(m_title, 1);
    // The title bar's two icon actions, as the salaries' are.
    QPushButton *refresh = erpIconOnlyButton(QStringLiteral("refresh"), QStringLiteral("刷新"), ErpButtonKind::outlined,
                                             QStringLiteral("equipmentRefresh"), bar, ErpTheme::current().text);
    connect(refresh, &QPushButton::clicked, this, &EquipmentPage::reload);
    barRow->addWidget(refresh);
    QPushButton *add = erpIconOnlyButton(QStringLiteral("add"), QStringLiteral("添加设备"), ErpButtonKind::outlined,
                                         QStringLiteral("equipmentAdd"), bar);
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    barRow->addWidget(add);
    col->addWidget(bar);
    col->addWidget(buildSearch());

    m_list = new CardListView;
    m_list->setObjectName(QStringLiteral("equipmentList"));
    CardListView::Source source;
    source.count = [this] { return m_controller->count(); };
    // The width comes from the view and the height of 0 is never read, see layoutOf().
    source.height = [this](int row, int width) {
        return layoutOf(m_controller->at(row), QRect(0, 0, width, 0)).height;
    };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        paintCard(p, rect, m_controller->at(row), hovered);
    };
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        // The record is copied into both click handlers, so they act on the device that was shown
        // even if the rows change before the click is handled.
        const QJsonObject r = m_controller->at(row);
        const CardLayout l = layoutOf(r, rect);
        return {CardButton{l.edit, [this, r] { edit(r); }}, CardButton{l.remove, [this, r] { remove(r); }}};
    };
    m_list->setSource(source);
    connect(m_controller, &PaginatedListBase::rowsReset, m_list, &CardListView::resetCards);
    connect(m_controller, &PaginatedListBase::rowsAppended, m_list, &CardListView::cardsAppended);
    // The end at the distance itself counts as near.
    loadMoreWhenShort(this, m_list->verticalScrollBar(), m_controller, ErpMetrics::loadMoreDistance + 1);

    ErpPagedListOptions options = list_parts::cardListOptions(QStringLiteral("equipment"), 6, 96);
    options.carded = false;
    m_body = new ErpPagedListBody(m_list, m_list->verticalScrollBar(), options);
    ErpEmptyState *empty = m_body->emptyState();
    empty->setIcon(ErpIcons::icon(QStringLiteral("devices"), t.outline, 48));
    empty->setTitle(QStringLiteral("还没有登记设备"));
    empty->setMessage(QStringLiteral("点击右上角 + 登记收银机、打印机、扫码枪等"));
    auto *listHost = new QWidget(this);
    auto *lh = new QVBoxLayout(listHost);
    lh->setContentsMargins(24, 8, 24, 12);
    lh->addWidget(m_body);
    col->addWidget(listHost, 1);

    connect(m_controller, &PaginatedListBase::changed, this, &EquipmentPage::rebuild);
    bindPagedList(m_body, m_controller);
    // Sets the title and hides the clear button once by hand, as no signal has come yet.
    rebuild();
    // This page asks for its first page as soon as it exists.
    m_controller->load();
}

EquipmentPage::~EquipmentPage()
{
    // Done in the destructor's body, while the page's members are intact; the controller itself, a
    // child of the page, is deleted later by QObject.
    m_controller->dispose();
}

// Runs in the constructor before m_list exists. The handlers connected here use it through
// rebuild(), so the search text must not be set before the list has been made.
QWidget *EquipmentPage::buildSearch()
{
    const ErpThemeData &t = ErpTheme::current();
    auto *host = new QWidget(this);
    auto *hl = new QHBoxLayout(host);
    hl->setContentsMargins(24, 4, 24, 8);
    auto *field = new RoundField(host);
    field->setFixedHeight(44);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(14, 0, 6, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(field);
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("search"), t.semantic.textFaint, 20, devicePixelRatioF()));
    row->addWidget(icon);
    m_search = new QLineEdit(field);
    m_search->setObjectName(QStringLiteral("equipmentSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("搜索名称 / 品牌 / 型号 / 序列号"));
    m_search->setFont(ErpText::bodySmall().font());
    row->addWidget(m_search, 1);
    m_searchClear = new QToolButton(field);
    m_searchClear->setObjectName(QStringLiteral("equipmentSearchClear"));
    m_searchClear->setIcon(ErpIcons::icon(ErpIconName::close, t.semantic.textMuted));
    m_searchClear->setAutoRaise(true);
    m_searchClear->setToolTip(QStringLiteral("清除"));
    row->addWidget(m_searchClear);
    auto *go = new QToolButton(field);
    go->setObjectName(QStringLiteral("equipmentSearchGo"));
    go->setIcon(ErpIcons::icon(QStringLiteral("arrow_forward"), t.primary, 20));
    go->setAutoRaise(true);
    go->setToolTip(QStringLiteral("搜索"));
    row->addWidget(go);
    hl->addWidget(field);

    // No search while typing: Enter, the arrow or the clear button ask.
    connect(m_search, &QLineEdit::returnPressed, this, &EquipmentPage::reload);
    connect(go, &QToolButton::clicked, this, &EquipmentPage::reload);
    connect(m_searchClear, &QToolButton::clicked, this, [this] {
        // Clearing fires textChanged, which hides the button through rebuild(), but asks for
        // nothing; the reload is needed to bring back the full list.
        m_search->clear();
        reload();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // The field is the context object, so the connection ends with it and the handler cannot run
    // on a deleted widget.
    connect(qApp, &QApplication::focusChanged, field, [field] { field->update(); });
    return host;
}

// Names the state of the body in one word. The skeleton shown while loading counts as the list,
// the same as rows.
QString EquipmentPage::bodyState() const
{
    switch (m_body->view()) {
    case ErpPagedView::error: return QStringLiteral("error");
    case ErpPagedView::empty: return QStringLiteral("empty");
    case ErpPagedView::skeleton:
    case ErpPagedView::rows: break;
    }
    return QStringLiteral("list");
}

// Hands the box's current text to the controller before refreshing, so text typed but not yet
// searched for also takes effect on a refresh or after a save. It returns the task of refresh(),
// which edit() and remove() await and the buttons ignore.
QCoro::Task<void> EquipmentPage::reload()
{
    m_controller->setSearch(m_search->text());
    return m_controller->refresh();
}

void EquipmentPage::rebuild()
{
    const int total = m_controller->total();
    // The count appears from 1 upwards; at zero the title stands alone.
    m_title->setText(total >= 1 ? QStringLiteral("设备管理（") + QString::number(total) + QStringLiteral("）")
                                : QStringLiteral("设备管理"));
    m_searchClear->setVisible(!m_search->text().isEmpty());
    m_list->setTail(m_controller->hasMore(), 48);
}

QCoro::Task<void> EquipmentPage::edit(std::optional<QJsonObject> record)
{
    QPointer<EquipmentPage> self(this);
    // Noted before the record is moved into the dialog, as the choice of message below still needs
    // it.
    const bool adding = !record.has_value();
    const bool saved = co_await erpAskAccepted(new EquipmentFormDialog(*m_controller, std::move(record), this));
    // The page may be gone once the dialog has closed, so self is tested before anything of the
    // page is used; a cancelled form changes nothing.
    if (!self || !saved)
        co_return;
    ErpToast::snack(this, adding ? QStringLiteral("设备已添加") : QStringLiteral("设备已更新"));
    co_await reload();
}

// The record is taken by value because it is read again after the question has been answered, when
// the row it came from may have been replaced.
QCoro::Task<void> EquipmentPage::remove(QJsonObject record)
{
    QPointer<EquipmentPage> self(this);
    auto *question = new ErpConfirmDialog(QStringLiteral("删除设备"),
                                          QStringLiteral("确定删除「") + equipment::text(record, "name") +
                                              QStringLiteral("」吗？删除后设备台账里不再显示该记录。"),
                                          QStringLiteral("删除"), this);
    question->setObjectName(QStringLiteral("equipmentDeleteQuestion"));
    erpSetButtonFill(question->confirmButton(), ErpTheme::bad());
    const bool yes = co_await erpAskAccepted(question);
    if (!self || !yes)
        co_return;
    const ApiResult result = co_await m_controller->remove(equipment::text(record, "id"));
    // Tested a second time: the page can also be closed while the request is under way.
    if (!self)
        co_return;
    // After a failure the server's answer is shown and the list is left as it is, without a
    // reload.
    if (!result.ok()) {
        ErpToast::snack(this, result.userMessage());
        co_return;
    }
    ErpToast::snack(this, QStringLiteral("已删除"));
    // The rows and the count in the title are asked for again, with the current search text.
    co_await reload();
}
