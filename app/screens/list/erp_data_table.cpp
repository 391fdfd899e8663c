/*
 * Shows an ErpTableModelBase as a table that sizes its own columns, paints row surfaces, and
 * handles hover, button clicks and row taps itself. Model changes and resizes lead to
 * relayoutColumns(), which measures a limited number of rows, turns the result into a width, a
 * minimum and a yield for each column, and lets erpColumnLayout() share out the viewport. Painting
 * runs in layers: row grounds first, then the cells through the delegate, then the last action
 * column again at the right edge when the table is wider than the viewport. Hit testing, tooltips
 * and painting share shownCellRect() and actionRects(), so they agree on where things are, also
 * for that pinned column.
 */
#include "erp_data_table.h"

#include "app/screens/list/erp_table_parts.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <cmath>

using namespace erp_table_detail;

// Gives a plain QTableView the same header as ErpDataTableView, without its cell painting or
// column layout.
void erpUseTableHeader(QTableView *view)
{
    view->setHorizontalHeader(erp_table_detail::newTableHeader(view));
}

ErpDataTableView::ErpDataTableView(QWidget *parent)
    : QTableView(parent)
{
    setHorizontalHeader(erp_table_detail::newTableHeader(this));
    verticalHeader()->hide();
    // A sideways scroll moves the pixels, the pinned column included: it is drawn anew in its place.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (pinnedColumn() >= 0) {
            viewport()->update();
            horizontalHeader()->viewport()->update();
        }
    });
    // Fixed mode with minimum and default both at kRowHeight keeps the rows at one height;
    // paintEvent relies on this when it draws each row's ground kRowHeight high.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setItemDelegate(erp_table_detail::newCellDelegate(this));
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(kRowHeight);
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

ErpDataTableView::~ErpDataTableView() = default;

// Does not take ownership of the model. setModel comes before the connections, so on a reset or
// insert the base view and its header have already adapted when the lambdas here lay out the
// columns.
void ErpDataTableView::setTableModel(ErpTableModelBase *model)
{
    m_model = model;
    setModel(model);
    connect(model, &ErpTableModelBase::columnsChanged, this, [this] {
        // Clearing m_measured is what lets relayoutColumns() pass its early return, since the
        // viewport width has usually not changed.
        m_measured = false;
        relayoutColumns();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_measured = false;
        relayoutColumns();
        // The hovered row number may stand for another record after a reset, so the hover is
        // dropped until the mouse moves again.
        setHover({});
    });
    // Rows added among the measured ones may need more width; rows beyond them are not read.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int) {
        if (first < kMeasuredRows) {
            m_measured = false;
            relayoutColumns();
        }
    });
    relayoutColumns();
}

ErpTableColors ErpDataTableView::colors() const
{
    // Without custom colours the theme is asked anew at each call, so a theme change shows at the
    // next paint.
    return m_customColors ? m_colors : ErpTableColors::fromTheme();
}

void ErpDataTableView::setColors(const ErpTableColors &colors)
{
    m_colors = colors;
    m_customColors = true;
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

ErpCell ErpDataTableView::cellAt(int row, int column) const
{
    return m_model ? m_model->cellAt(row, column) : ErpCell{};
}

int ErpDataTableView::tableWidth() const
{
    return horizontalHeader()->length();
}

// Measures in two stages to keep the first layout quick: kMeasuredFirst rows at once, then up to
// kMeasuredRows from a timer. Each column starts from its header's width, so a column without rows
// still fits its label.
void ErpDataTableView::measureColumns()
{
    m_measured = true;
    m_raw.clear();
    m_allText.clear();
    m_allKnown.clear();
    m_measuredRows = 0;
    if (!m_model) {
        m_needs.clear();
        m_yields.clear();
        return;
    }
    const QFontMetrics headerMetrics(cellFont(11, 600, false));
    const int columns = int(m_model->columnSpecs().size());
    for (int column = 0; column < columns; ++column) {
        m_raw << headerMetrics.horizontalAdvance(
            m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        m_allText << true;
        m_allKnown << true;
    }
    measureRows(qMin(m_model->rowCount(), kMeasuredFirst));
    // m_restQueued keeps repeated measuring from stacking up timers. The one already waiting works
    // on whatever model state it finds when it fires.
    if (m_measuredRows < qMin(m_model->rowCount(), kMeasuredRows) && !m_restQueued) {
        m_restQueued = true;
        // A timer of its own (a zero delay would be a posted call, run in the same pass as the layout and the paint
        // the new rows posted), so that input and timers due are served between the two measures.
        QTimer::singleShot(1, this, [this] {
            m_restQueued = false;
            if (completeMeasure())
                relayoutAfterMeasure();
        });
    }
}

// Continues from m_measuredRows, so a later call reads only the rows not yet seen and widens the
// earlier result. Needs a model. m_needs and m_yields are rebuilt in full from the accumulated
// values on each call.
void ErpDataTableView::measureRows(int to)
{
    const auto &specs = m_model->columnSpecs();
    const int columns = int(qMin(specs.size(), m_raw.size()));
    for (int column = 0; column < columns; ++column) {
        for (int row = m_measuredRows; row < to; ++row) {
            const ErpCell cell = m_model->cellAt(row, column);
            // A negative width means the cell cannot be measured. One such cell makes the need of
            // the whole column unknown, stored as -1 below.
            const int w = naturalWidth(cell);
            if (w < 0)
                m_allKnown[column] = false;
            m_raw[column] = qMax(m_raw[column], w);
            m_allText[column] = m_allText[column] && elidable(cell);
        }
    }
    m_measuredRows = qMax(m_measuredRows, to);
    m_needs.clear();
    m_yields.clear();
    for (int column = 0; column < columns; ++column) {
        const auto &spec = specs[column];
        m_needs << (m_allKnown[column] ? m_raw[column] + 2 * kCellInset : -1);
        // Plain texts set to the left give up width; figures, codes, dates and badges keep what they need. A column
        // whose cells are painted by the page keeps its width, as does an action column.
        using Yield = ErpColumnRoom::Yield;
        const bool left = !(spec.alignment & (Qt::AlignRight | Qt::AlignHCenter));
        // The order of the tests matters: an action column or one of unknown need stays at never
        // even when it is flex, and a flex column yields first whatever it contains.
        if (spec.actions || !m_allKnown[column])
            m_yields << Yield::never;
        else if (spec.flex)
            m_yields << Yield::first;
        else if (m_allText[column] && left)
            m_yields << Yield::second;
        else
            m_yields << Yield::last;
    }
}

// Brings the measure up to kMeasuredRows or the last row, and answers whether the added rows
// changed a need or a yield. Callers lay out again only then, which avoids a needless pass when
// the later rows are no wider.
bool ErpDataTableView::completeMeasure()
{
    if (!m_measured)
        measureColumns();
    if (!m_model)
        return false;
    const int to = qMin(m_model->rowCount(), kMeasuredRows);
    if (m_measuredRows >= to)
        return false;
    const QList<int> needs = m_needs;
    const QList<ErpColumnRoom::Yield> yields = m_yields;
    measureRows(to);
    return needs != m_needs || yields != m_yields;
}

void ErpDataTableView::relayoutAfterMeasure()
{
    // No viewport has the width -1, so relayoutColumns() runs in full although the width is
    // unchanged and the measure is still valid.
    m_lastLayoutWidth = -1;
    relayoutColumns();
    viewport()->update();
}

// Sets the section widths from the column specs and the measured needs. The sum may still exceed
// the viewport when the columns have given all they can; the table then scrolls sideways and the
// action column may be pinned.
void ErpDataTableView::relayoutColumns()
{
    if (!m_model)
        return;
    const int available = viewport()->width();
    // Resizes that change only the height end here.
    if (available == m_lastLayoutWidth && m_measured)
        return;
    m_lastLayoutWidth = available;
    if (!m_measured)
        measureColumns();
    const QFontMetrics headerMetrics(cellFont(11, 600, false));
    QList<ErpColumnRoom> rooms;
    const auto &specs = m_model->columnSpecs();
    for (int column = 0; column < specs.size(); ++column) {
        const auto &spec = specs[column];
        ErpColumnRoom room;
        room.width = spec.width;
        room.flex = spec.flex;
        room.weight = spec.flexWeight;
        room.yield = m_yields.value(column, ErpColumnRoom::Yield::never);
        const int need = m_needs.value(column, -1);
        if (need < 0) {
            room.minimum = room.width; // painted by the page: as declared
        } else if (room.yield == ErpColumnRoom::Yield::last || room.yield == ErpColumnRoom::Yield::never) {
            // A figure, date, badge or action is never cut: a declared width too small for it is widened.
            room.width = qMax(room.width, double(need));
            // With minimum equal to the need, such a column can only give up declared width beyond
            // its content: declared 120 with a need of 90, it may shrink to 90; declared 70, it is
            // widened to 90 and gives nothing.
            room.minimum = need;
        } else {
            // A text column keeps its header whole and at least a few characters, or the least its page declares.
            const QString label = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            const int header = headerMetrics.horizontalAdvance(label) + 2 * kCellInset;
            // The need is the upper limit, so a column of short texts is not held wider than its
            // content. With a need of 300, a header of 90 and a declared minimum of 120, the
            // result is 120, provided kElideMinimum is not larger.
            room.minimum = qMin(double(need), qMax(double(qMax(header, int(kElideMinimum))), spec.minimum));
        }
        rooms << room;
    }
    const ErpColumnLayout layout = erpColumnLayout(rooms, available);
    // Whole pixels: each edge rounded from the running sum, so the columns fill the width exactly.
    double edge = 0;
    // Rounding each width by itself could leave the total a pixel off. Widths of 33.4, 33.4 and
    // 33.2 have their edges at 33, 67 and 100, which gives sections of 33, 34 and 33.
    int left = 0;
    for (qsizetype i = 0; i < layout.widths.size(); ++i) {
        edge += layout.widths[i];
        const int right = int(std::lround(edge));
        horizontalHeader()->resizeSection(int(i), right - left);
        left = right;
    }
}

bool ErpDataTableView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    // The viewport already has its new width when the event arrives, so the columns are set before
    // the base class handles the resize.
    case QEvent::Resize: relayoutColumns(); break;
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        QString tip;
        if (hit.row >= 0) {
            const ErpCell cell = cellAt(hit.row, hit.column);
            // Over a button only that button's tip counts; an empty one hides the tooltip instead
            // of falling back to the cell's text.
            tip = hit.action >= 0 ? cell.actions.value(hit.action).toolTip : toolTipAt(hit.row, hit.column);
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Ends the event here, so the base view does not ask the delegate for a tooltip of its
        // own.
        return true;
    }
    default: break;
    }
    return QTableView::viewportEvent(event);
}

QList<QRect> ErpDataTableView::actionRects(const QRect &content, int count, Qt::Alignment alignment)
{
    return actionRects(content, QList<ErpCellAction>(qMax(0, count)), alignment);
}

// The 16 added to a label are the 8 on each side that paintAction() takes off again, and the font
// is the one it draws with. Change them together, or labels no longer fit their buttons.
int ErpDataTableView::actionWidth(const ErpCellAction &action)
{
    if (action.label.isEmpty())
        return kActionSize;
    const int icon = action.icon.isEmpty() ? 0 : kActionIconSize + kActionIconGap;
    return QFontMetrics(cellFont(12, 500, false)).horizontalAdvance(action.label) + icon + 16;
}

void ErpDataTableView::paintAction(QPainter &p, const QRect &rect, const ErpCellAction &a, bool hovered, bool filled,
                                   const QColor &muted)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = a.color.isValid() ? a.color : muted.isValid() ? muted : ErpTheme::semantic().textMuted;
    if (!a.enabled)
        color.setAlphaF(0.38);
    // A disabled button takes no hover look, neither the darker fill nor the halo.
    const bool over = hovered && a.enabled;
    const bool labelled = !a.label.isEmpty();
    QColor ink = color;
    // Filling applies only to a button with a label; an icon alone is painted in the plain style
    // even when it is the filled action.
    if (filled && labelled) {
        p.setPen(Qt::NoPen);
        p.setBrush(over ? color.darker(110) : color);
        p.drawRoundedRect(QRectF(rect).adjusted(1, 0, -1, 0), 6, 6);
        ink = a.enabled ? QColor(Qt::white) : erpWithOpacity(Qt::white, 0.8);
    } else if (over) {
        QColor halo = color;
        halo.setAlphaF(0.10);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        if (labelled)
            p.drawRoundedRect(QRectF(rect).adjusted(0, 3, 0, -3), 6, 6);
        else
            p.drawEllipse(QRectF(rect).adjusted(2, 2, -2, -2));
    }
    const qreal iconTop = rect.center().y() - 7.5;
    if (!labelled) {
        ErpIcons::paint(p, QRectF(rect.center().x() - 7.5, iconTop, kActionIconSize, kActionIconSize), a.icon, ink);
        p.restore();
        return;
    }
    QRect text = rect.adjusted(8, 0, -8, 0);
    if (!a.icon.isEmpty()) {
        ErpIcons::paint(p, QRectF(text.left(), iconTop, kActionIconSize, kActionIconSize), a.icon, ink);
        // The label is centred in what remains to the right of the icon, not in the whole button.
        text.setLeft(text.left() + kActionIconSize + kActionIconGap);
    }
    p.setFont(cellFont(12, 500, false));
    p.setPen(ink);
    p.drawText(text, Qt::AlignCenter, a.label);
    p.restore();
}

// The one source of button geometry for the delegate's painting, hitAt() and actionRect(). Buttons
// follow each other without a gap, each as wide as actionWidth() says; the rects match the order
// of the actions, so an index serves both lists.
QList<QRect> ErpDataTableView::actionRects(const QRect &content, const QList<ErpCellAction> &actions,
                                           Qt::Alignment alignment)
{
    int total = 0;
    for (const ErpCellAction &a : actions)
        total += actionWidth(a);
    int x = alignedX(content, total, alignment);
    // Right-aligned buttons that need more than the content width start at its left edge and run
    // over on the right, so the first one stays reachable.
    if (alignment & Qt::AlignRight)
        x = qMax(content.left(), x);
    const int y = content.center().y() + 1 - kActionSize / 2;
    QList<QRect> out;
    for (const ErpCellAction &a : actions) {
        const int w = actionWidth(a);
        out.append(QRect(x, y, w, kActionSize));
        x += w;
    }
    return out;
}

// The column kept at the right edge, or -1. It has to be the last one, be declared as an action
// column, have another column beside it, and belong to a table wider than the viewport. As the
// answer depends on the current widths, it is asked for anew each time rather than stored.
int ErpDataTableView::pinnedColumn() const
{
    if (!m_model)
        return -1;
    const int last = m_model->columnCount() - 1;
    if (last < 1 || tableWidth() <= viewport()->width())
        return -1;
    return m_model->columnSpecs().value(last).actions ? last : -1;
}

int ErpDataTableView::contentWidth(int column) const
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return 0;
    // The answer has to cover all rows that count, not just the first stage, so a pending measure
    // is finished here. Despite the const, this can resize columns and trigger a repaint.
    if (const_cast<ErpDataTableView *>(this)->completeMeasure())
        const_cast<ErpDataTableView *>(this)->relayoutAfterMeasure();
    return m_needs.value(column);
}

QList<int> ErpDataTableView::cutColumns() const
{
    QList<int> out;
    if (!m_model)
        return out;
    if (const_cast<ErpDataTableView *>(this)->completeMeasure())
        const_cast<ErpDataTableView *>(this)->relayoutAfterMeasure();
    const int pinned = pinnedColumn();
    // With a viewport of 800 and a pinned column of 120, only 680 are left for the others: a
    // column from 600 to 700 counts as cut because its end lies under the pinned one.
    const int visibleRight = viewport()->width() - (pinned >= 0 ? columnWidth(pinned) : 0);
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const int width = columnWidth(column);
        const bool elides = m_yields.value(column) == ErpColumnRoom::Yield::first ||
                            m_yields.value(column) == ErpColumnRoom::Yield::second;
        // Columns that yield first or second shorten their text by design, so being narrower than
        // their need is no cut for them. An unknown need of -1 is below any width and does not
        // count either.
        bool cut = !elides && width < m_needs.value(column);
        if (column != pinned) {
            const int left = columnViewportPosition(column);
            cut = cut || left < 0 || left + width > visibleRight;
        }
        if (cut)
            out << column;
    }
    return out;
}

QString ErpDataTableView::toolTipAt(int row, int column) const
{
    const ErpCell cell = cellAt(row, column);
    if (!cell.toolTip.isEmpty())
        return cell.toolTip;
    if (cell.kind != ErpCell::Kind::Text && cell.kind != ErpCell::Kind::TwoLine)
        return {};
    // Compares this very cell with its column, so a long text beyond the measured rows gets its
    // tooltip too. A text that fits gets none.
    if (naturalWidth(cell) <= columnWidth(column) - 2 * kCellInset)
        return {};
    if (cell.kind == ErpCell::Kind::TwoLine && !cell.second.isEmpty())
        return cell.text + QLatin1Char('\n') + cell.second;
    return cell.text;
}

// Where a cell is really seen: for the pinned column that is the right edge of the viewport,
// whereas visualRect() would give its scrolled place underneath.
QRect ErpDataTableView::shownCellRect(int row, int column) const
{
    if (!m_model)
        return {};
    if (column >= 0 && column == pinnedColumn()) {
        const int w = columnWidth(column);
        return QRect(viewport()->width() - w, rowViewportPosition(row), w, rowHeight(row));
    }
    return visualRect(m_model->index(row, column));
}

QRect ErpDataTableView::actionRect(int row, int column, int action) const
{
    if (!m_model)
        return {};
    const QRect cellRect = shownCellRect(row, column);
    const QRect content = cellRect.adjusted(kCellInset, 0, -kCellInset, 0);
    const ErpCell cell = cellAt(row, column);
    return actionRects(content, cell.actions, m_model->columnSpecs().value(column).alignment).value(action);
}

ErpDataTableView::Hit ErpDataTableView::hitAt(const QPoint &pos) const
{
    Hit hit;
    QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return hit;
    // The pinned column lies over whatever scrolled under it.
    const int pinned = pinnedColumn();
    // indexAt() knows only the scrolled layout and reports the column lying underneath, so the
    // column is replaced while the row stays.
    if (pinned >= 0 && pos.x() >= viewport()->width() - columnWidth(pinned))
        index = m_model->index(index.row(), pinned);
    hit.row = index.row();
    hit.column = index.column();
    const ErpCell cell = cellAt(hit.row, hit.column);
    if (cell.kind == ErpCell::Kind::Actions) {
        const QRect content = shownCellRect(hit.row, hit.column).adjusted(kCellInset, 0, -kCellInset, 0);
        const QList<QRect> rects =
            actionRects(content, cell.actions, m_model->columnSpecs().value(hit.column).alignment);
        for (qsizetype i = 0; i < rects.size(); ++i)
            if (rects[i].contains(pos))
                hit.action = int(i);
    }
    return hit;
}

void ErpDataTableView::setHover(const Hit &hit)
{
    // Mouse moves within the same cell and button end here and cause no repaint.
    if (hit.row == m_hover.row && hit.column == m_hover.column && hit.action == m_hover.action)
        return;
    m_hover = hit;
    const bool pointer = (m_model && m_model->rowsTappable() && hit.row >= 0) || hit.action >= 0;
    viewport()->setCursor(pointer ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void ErpDataTableView::mouseMoveEvent(QMouseEvent *event)
{
    setHover(hitAt(event->position().toPoint()));
}

void ErpDataTableView::leaveEvent(QEvent *event)
{
    setHover({});
    QTableView::leaveEvent(event);
}

// Only records where the left button went down; the action follows on release if it happens at the
// same row, column and button. Another button resets the record.
void ErpDataTableView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
}

void ErpDataTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a quick pair as a double click. Without this its release would
    // find no matching press, and the second of two fast clicks on a button would be lost.
    mousePressEvent(event);
}

void ErpDataTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_model)
        return;
    const Hit hit = hitAt(event->position().toPoint());
    const Hit pressed = m_pressed;
    // Cleared before any callback runs, since the callback may delete this table and members must
    // not be touched afterwards.
    m_pressed = {};
    if (hit.row < 0 || hit.row != pressed.row || hit.column != pressed.column || hit.action != pressed.action)
        return;
    if (hit.action >= 0) {
        // The action is held in a local copy, so its onClick stays alive while it runs even when
        // it replaces the rows it came from.
        const ErpCellAction action = cellAt(hit.row, hit.column).actions.value(hit.action);
        if (action.enabled && action.onClick)
            action.onClick(); // may replace the rows or delete this table: nothing follows
        return;
    }
    // A click on a cell with actions, beside its buttons, is not a row tap.
    if (cellAt(hit.row, hit.column).kind == ErpCell::Kind::Actions)
        return;
    if (m_model->rowsTappable())
        m_model->tapRow(hit.row);
}

void ErpDataTableView::paintEvent(QPaintEvent *event)
{
    // The delegate and paintPinned() read this member, so it has to be set before either paints.
    // One snapshot for each pass also saves building the theme colours for every cell.
    m_paintColors = colors();
    // The painter lives in this block so that it is closed before QTableView::paintEvent opens its
    // own on the same viewport; Qt allows one active painter on a widget at a time.
    if (m_model && m_model->rowCount() > 0) {
        // Row surfaces and borders span the whole width, beyond the last column too.
        QPainter p(viewport());
        const int width = qMax(viewport()->width(), tableWidth() - horizontalOffset());
        const int first = qMax(0, rowAt(event->rect().top()));
        int last = rowAt(event->rect().bottom());
        // rowAt() gives -1 below the last row. With three short rows and a dirty rect reaching
        // under them, last becomes 2.
        if (last < 0)
            last = m_model->rowCount() - 1;
        const bool tappable = m_model->rowsTappable();
        for (int r = first; r <= last; ++r) {
            const QRect row(0, rowViewportPosition(r), width, kRowHeight);
            if (tappable && r == m_hover.row)
                p.fillRect(row, m_paintColors.hover);
            else if (const auto c = m_model->rowColorAt(r))
                p.fillRect(row, *c);
            // The line lies inside the row at its lower edge: for a row from 0 with height 40,
            // bottom() is 39 and the line runs from 39.4 to 40.
            p.fillRect(QRectF(0, row.bottom() + 1 - 0.6, width, 0.6), m_paintColors.border);
        }
    }
    QTableView::paintEvent(event);
    paintPinned(event->rect());
}

// Has to run after the base class has painted, because it covers the cells that scrolled into the
// pinned column's place and draws the column again on top.
void ErpDataTableView::paintPinned(const QRect &dirty)
{
    const int pinned = pinnedColumn();
    if (pinned < 0)
        return;
    const int w = columnWidth(pinned);
    const int x = viewport()->width() - w;
    QPainter p(viewport());
    const QColor base = palette().color(QPalette::Base);
    // A soft edge says that columns lie under it.
    QLinearGradient edge(x - 6, 0, x, 0);
    edge.setColorAt(0, Qt::transparent);
    edge.setColorAt(1, QColor(0, 0, 0, 28));
    p.fillRect(QRect(x - 6, dirty.top(), 6, dirty.height()), edge);
    if (!m_model || m_model->rowCount() == 0) {
        p.fillRect(QRect(x, dirty.top(), w, dirty.height()), base);
        return;
    }
    // The ground comes first, because a hover or row colour may be translucent and the scrolled
    // cells would show through.
    p.fillRect(QRect(x, dirty.top(), w, dirty.height()), base);
    const int first = qMax(0, rowAt(dirty.top()));
    int last = rowAt(dirty.bottom());
    if (last < 0)
        last = m_model->rowCount() - 1;
    const bool tappable = m_model->rowsTappable();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int r = first; r <= last; ++r) {
        const QRect cell = shownCellRect(r, pinned);
        if (tappable && r == m_hover.row)
            p.fillRect(cell, m_paintColors.hover);
        else if (const auto c = m_model->rowColorAt(r))
            p.fillRect(cell, *c);
        p.fillRect(QRectF(x, cell.bottom() + 1 - 0.6, w, 0.6), m_paintColors.border);
        // The delegate takes its place from option.rect alone, so moving the rect is enough to
        // draw the same cell at the right edge, where hitAt() expects its buttons.
        option.rect = cell;
        itemDelegate()->paint(&p, option, m_model->index(r, pinned));
    }
    // Drawn last, so the row fills above do not cover the dividing line.
    p.fillRect(QRectF(x, dirty.top(), 0.6, dirty.height()), m_paintColors.border);
}
