/*
 * Shows the customer segments as a painted grid of cards under two figures and hands creation to a
 * dialog. The segment controller holds the data; the tab keeps only a column count, from which the
 * row count, the card widths and each segment's index are worked out. Whenever that count or the
 * controller's list changes, the card list is reset so that its rows are counted afresh. The
 * scaffold supplies the figures and the whole-page faces, the paged body switches between rows and
 * the empty state, and the constructor must build the grid before the body that wraps it.
 */
#include "crm_segment_tab.h"

#include "app/screens/crm/segment_create_dialog.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace crm_center;

namespace {
// Draws one card from both ends: the dot and name hang from the top of the padded area, the count
// and its unit stand on the bottom. A card 120 high leaves 88 inside the padding of 16, and the
// space between the two groups takes up whatever the fonts do not use.
void paintSegment(QPainter &p, const QRectF &card, const CrmSegment &s)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.borderColor, 1));
    p.setBrush(ErpTheme::current().surface);
    // The one-pixel pen is centred on its path, so the half-pixel inset keeps the whole border
    // inside the card and on whole pixels.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::cardRadius, ErpMetrics::cardRadius);
    const QRectF in = card.adjusted(16, 16, -16, -16);
    const QFont nameFont = ErpText::bodySmall().withWeight(600).font();
    const QFontMetrics nameFm(nameFont);
    p.setPen(Qt::NoPen);
    p.setBrush(s.dotColor());
    p.drawEllipse(QRectF(in.left(), in.top() + (nameFm.height() - 10) / 2.0, 10, 10));
    p.setFont(nameFont);
    p.setPen(ErpTheme::current().text);
    // The name starts after the dot's 10 pixels and a gap of 6, and a name too long for the
    // remaining width is cut with an ellipsis.
    const QRectF nameRect(in.left() + 16, in.top(), in.width() - 16, nameFm.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
               nameFm.elidedText(s.name, Qt::ElideRight, int(nameRect.width())));
    const QFont unitFont = ErpText::micro().font();
    const QFontMetrics unitFm(unitFont);
    QFont countFont = ErpText::headline().withWeight(600).font();
    countFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    const QFontMetrics countFm(countFont);
    // Laid out from the bottom up: the unit line sits on the lower padding and the count's
    // rectangle ends where the unit's begins.
    const QRectF unitRect(in.left(), in.bottom() - unitFm.height(), in.width(), unitFm.height());
    const QRectF countRect(in.left(), unitRect.top() - countFm.height(), in.width(), countFm.height());
    p.setFont(countFont);
    p.drawText(countRect, Qt::AlignLeft | Qt::AlignVCenter, QString::number(s.customersCount));
    p.setFont(unitFont);
    p.setPen(c.textFaint);
    p.drawText(unitRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("位客户"));
}
} // namespace

CrmSegmentTab::CrmSegmentTab(SegmentController &segments, QWidget *parent)
    : QWidget(parent)
    , m_segments(segments)
{
    setObjectName(QStringLiteral("crmSegmentTab"));
    // "刷新" is the page's, over its three lists.
    m_parts =
        new ListPageScaffold(this, &m_segments,
                             {.area = QStringLiteral("crmSegment"),
                              .figures = {{.label = QStringLiteral("分群数量"),
                                           .icon = QStringLiteral("label_outline"),
                                           .name = QStringLiteral("crmSegmentCount"),
                                           .value = [this] { return QString::number(m_segments.segments().size()); }},
                                          {.label = QStringLiteral("被分群客户"),
                                           .icon = QStringLiteral("groups"),
                                           .name = QStringLiteral("crmSegmentCustomers"),
                                           .value = [this] { return QString::number(m_segments.totalCustomers()); },
                                           .suffix = QStringLiteral("客户可能属于多个分群")}},
                              .figurePlaceholders = ListFigurePlaceholders::everyRead,
                              .figuresLoaded = [this] { return m_segments.loaded(); },
                              .empty = {.icon = QStringLiteral("label_outline"),
                                        .title = QStringLiteral("还没有客户分群"),
                                        .message = QStringLiteral("把客户按价值、活跃度分组，才能有针对性地维护"),
                                        .action = QStringLiteral("新建分群"),
                                        .onAction = [this] { create(); }},
                              .refreshByPage = true,
                              .firstReadFaces = std::pair{6, 46},
                              .addText = QStringLiteral("新建分群"),
                              .addIcon = QStringLiteral("add"),
                              .add = [this] { create(); },
                              .addSpacing = 20,
                              .figuresOverRowsOnly = true});

    // Must come before the paged body is made, which takes both the grid and its scroll bar.
    buildGrid();
    ErpPagedListOptions options;
    options.area = QStringLiteral("crmSegment");
    options.rowsCarded = false;
    options.hasFooter = false;
    options.skeletonRows = 6;
    options.skeletonRowHeight = 46;
    m_body = new ErpPagedListBody(m_grid, m_grid->verticalScrollBar(), options, this);
    // The first read's skeleton and failure, and the empty state, stand in the figures' place.
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_parts->faces(m_parts->column(m_body)), 1);

    // The first load is the page's; a failed reload keeps the segments held and is said.
    bindWholeBody(this, m_body, &m_segments, {}, [this] { rebuild(); });
}

void CrmSegmentTab::buildGrid()
{
    // One painted row of the list per row of the grid.
    m_grid = new CardListView(this);
    m_grid->setObjectName(QStringLiteral("crmSegmentGrid"));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setMinimumHeight(kCardHeight + kGap);
    CardListView::Source source;
    source.count = [this] {
        const int n = int(m_segments.segments().size());
        // Rounds up so that a part-filled last row counts: 7 segments in 3 columns give (7 + 2) /
        // 3 = 3 rows, and no segments give 0. The division relies on m_columns being at least 1.
        return (n + m_columns - 1) / m_columns;
    };
    source.height = [](int, int) { return kCardHeight; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int) {
        const QList<CrmSegment> all = m_segments.segments();
        // The gaps come off first and the rest is shared equally: 800 wide in 3 columns gives (800
        // - 24) / 3, about 258.7 a card.
        const double width = (rect.width() - kGap * (m_columns - 1)) / double(m_columns);
        for (int i = 0; i < m_columns; ++i) {
            const int index = row * m_columns + i;
            // The last row may hold fewer segments than columns; its remaining places stay blank.
            if (index >= all.size())
                break;
            const QRectF card(rect.left() + i * (width + kGap), rect.top(), width, rect.height());
            paintSegment(p, card, all[index]);
        }
    };
    source.buttons = [](int, const QRect &) { return QList<CardButton>{}; };
    source.gap = kGap;
    m_grid->setSource(source);
    // The column count follows the viewport's width, so resizes are watched there and not on the
    // tab. Until the first one arrives the grid has a single column.
    m_grid->viewport()->installEventFilter(this);
}

int CrmSegmentTab::columnsFor(int width)
{
    // Each column is reckoned as a card plus one gap, 272: a width of 800 gives 2.94, so 3
    // columns, and 817 gives 4. The lower bound of 1 keeps the row count's division valid at width
    // 0.
    return std::max(1, int(std::ceil(double(width) / (kCardMaxWidth + kGap))));
}

bool CrmSegmentTab::eventFilter(QObject *o, QEvent *e)
{
    if (m_grid && o == m_grid->viewport() && e->type() == QEvent::Resize) {
        const int columns = columnsFor(m_grid->viewport()->width());
        // Only a new column count changes the number of rows. Within the same count the card
        // widths are worked out again at each paint, so no reset is needed.
        if (columns != m_columns) {
            m_columns = columns;
            m_grid->resetCards();
        }
    }
    return QWidget::eventFilter(o, e);
}

// The scaffold's skeleton and error take precedence, since they cover the body. Otherwise the body
// decides, and any view of it other than rows is reported as empty.
CrmSegmentTab::Face CrmSegmentTab::face() const
{
    switch (m_parts->faceShown()) {
    case ErpPagedView::skeleton: return Face::skeleton;
    case ErpPagedView::error: return Face::error;
    default: break;
    }
    return m_body->view() == ErpPagedView::rows ? Face::grid : Face::empty;
}

// Called through the body's binding. The figures and the grid both read the controller's list, so
// they are renewed together and cannot disagree.
void CrmSegmentTab::rebuild()
{
    m_parts->rebuild();
    m_grid->resetCards();
}

// Reached from the add button and from the empty state's action alike. The dialog runs
// asynchronously, and the rest happens in the continuation once it has finished.
void CrmSegmentTab::create()
{
    auto *dialog = new SegmentCreateDialog(m_segments, this);
    // The dialog may be destroyed before the continuation runs; the guard then turns null and
    // nothing is read from it.
    QPointer<SegmentCreateDialog> guard(dialog);
    QCoro::connect(erpAwaitDialog(dialog), this, [this, guard](int result) {
        if (!guard)
            return;
        // The name is taken out before the dialog is given up for deletion, because the toast
        // still needs it.
        const QString name = guard->createdName();
        guard->deleteLater();
        if (result == QDialog::Accepted && !name.isEmpty())
            ErpToast::snack(this, QStringLiteral("分群「") + name + QStringLiteral("」已创建"));
    });
}
