#include "erp_data_table.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

// ---- cells ------------------------------------------------------------------------------------------

ErpCell ErpCell::plain(QString text, QColor color, qreal size, int weight)
{
    ErpCell c;
    c.kind = Kind::Text;
    c.text = std::move(text);
    c.color = color;
    c.size = size;
    c.weight = weight;
    return c;
}

ErpCell ErpCell::mono(QString text, QColor color, qreal size)
{
    ErpCell c = ErpCell::plain(std::move(text), color, size);
    c.monospace = true;
    return c;
}

ErpCell ErpCell::twoLine(QString first, QString second, QColor firstColor, QColor secondColor)
{
    ErpCell c;
    c.kind = Kind::TwoLine;
    c.text = std::move(first);
    c.second = std::move(second);
    c.color = firstColor;
    c.secondColor = secondColor;
    c.weight = 500;
    return c;
}

ErpCell ErpCell::money(double amount, qreal size, int weight, bool colorize, QColor color)
{
    ErpCell c;
    c.kind = Kind::Money;
    c.amount = amount;
    c.text = QStringLiteral("¥") + ErpMoney::formatNumber(amount);
    c.size = size;
    c.weight = weight;
    c.colorize = colorize;
    c.color = color;
    return c;
}

ErpCell ErpCell::badge(QString label, QColor color, bool dense)
{
    ErpCell c;
    c.kind = Kind::Badge;
    c.text = std::move(label);
    c.color = color;
    c.dense = dense;
    return c;
}

namespace {
void paintTwoLines(QPainter &p, const QRect &box, const QString &text, const QFont &font, const QColor &color)
{
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        start = line.textStart();
        if (lines.size() == 1) {
            lines << fm.elidedText(text.mid(start).simplified(), Qt::ElideRight, box.width());
            break;
        }
        lines << text.mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
    const int height = fm.height() * int(lines.size());
    int y = box.center().y() + 1 - height / 2;
    p.setFont(font);
    p.setPen(color);
    for (const QString &l : lines) {
        p.drawText(QRect(box.left(), y, box.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += fm.height();
    }
}
} // namespace

ErpCell ErpCell::wrapped(QString text, QFont font, QColor color)
{
    ErpCell c = ErpCell::custom(
        [text, font, color](QPainter &p, const QRect &box) {
            paintTwoLines(p, box, text, font, color.isValid() ? color : ErpTheme::current().text);
        },
        text);
    c.toolTip = text;
    c.wraps = true;
    return c;
}

ErpCell ErpCell::buttons(QList<ErpCellAction> actions)
{
    ErpCell c;
    c.kind = Kind::Actions;
    c.actions = std::move(actions);
    return c;
}

ErpCell ErpCell::custom(std::function<void(QPainter &, const QRect &)> paint, QString text)
{
    ErpCell c;
    c.kind = Kind::Custom;
    c.paint = std::move(paint);
    c.text = std::move(text);
    return c;
}

ErpCell &ErpCell::withIcon(QString name, QColor color, int size)
{
    icon = std::move(name);
    iconColor = color;
    iconSize = size;
    return *this;
}

ErpCell &ErpCell::withIndent(int px)
{
    indent = px;
    return *this;
}

ErpCell &ErpCell::withMark(QString m, QColor color)
{
    mark = std::move(m);
    markColor = color;
    return *this;
}

ErpCell &ErpCell::withTrailingIcon(QString name, QColor color, int size)
{
    trailingIcon = std::move(name);
    trailingIconColor = color;
    trailingIconSize = size;
    return *this;
}

ErpCell &ErpCell::withToolTip(QString tip)
{
    toolTip = std::move(tip);
    return *this;
}

// ---- layout -----------------------------------------------------------------------------------------

ErpColumnLayout erpColumnLayout(const QList<double> &baseWidths, const QList<bool> &flex, double available,
                                const QList<double> &weights)
{
    auto weightOf = [&weights](qsizetype i) { return i < weights.size() && weights[i] > 0 ? weights[i] : 1.0; };
    double sum = 0;
    double flexWeights = 0;
    for (qsizetype i = 0; i < baseWidths.size(); ++i) {
        sum += baseWidths[i];
        if (flex.value(i))
            flexWeights += weightOf(i);
    }
    const double spare = available > sum ? available - sum : 0;
    ErpColumnLayout out;
    for (qsizetype i = 0; i < baseWidths.size(); ++i) {
        const bool takes = flex.value(i) && flexWeights > 0;
        out.widths.append(takes ? baseWidths[i] + spare * weightOf(i) / flexWeights : baseWidths[i]);
    }
    out.tableWidth = sum + spare;
    return out;
}

ErpColumnLayout erpColumnLayout(const QList<ErpColumnRoom> &columns, double available)
{
    QList<double> base;
    QList<bool> flex;
    QList<double> weights;
    double sum = 0;
    for (const ErpColumnRoom &c : columns) {
        base << c.width;
        flex << c.flex;
        weights << c.weight;
        sum += c.width;
    }
    if (sum <= available)
        return erpColumnLayout(base, flex, available, weights);
    ErpColumnLayout out;
    out.widths = base;
    double excess = sum - available;
    using Yield = ErpColumnRoom::Yield;
    for (const Yield round : {Yield::first, Yield::second, Yield::last}) {
        if (excess <= 0)
            break;
        // The level L the round's columns are cut down to: each gives min(width, max(minimum, L)). What the round
        // can give at most is what brings each to its minimum; below that the level search is not needed.
        QList<qsizetype> members;
        double most = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].yield != round)
                continue;
            const double floor = qMin(columns[i].minimum, out.widths[i]);
            if (out.widths[i] > floor) {
                members << i;
                most += out.widths[i] - floor;
            }
        }
        if (members.isEmpty())
            continue;
        const auto floorOf = [&](qsizetype i) { return qMin(columns[i].minimum, out.widths[i]); };
        if (most <= excess) {
            for (qsizetype i : members)
                out.widths[i] = floorOf(i);
            excess -= most;
            continue;
        }
        // Given at level L: the sum of max(0, width - max(floor, L)); it falls as L rises. Bisection to a tenth of
        // a pixel, then the level taken so that exactly the excess is given.
        const auto givenAt = [&](double level) {
            double given = 0;
            for (qsizetype i : members)
                given += qMax(0.0, out.widths[i] - qMax(floorOf(i), level));
            return given;
        };
        double low = 0;
        double high = 0;
        for (qsizetype i : members)
            high = qMax(high, out.widths[i]);
        for (int step = 0; step < 60 && high - low > 1e-6; ++step) {
            const double mid = (low + high) / 2;
            if (givenAt(mid) >= excess)
                low = mid;
            else
                high = mid;
        }
        for (qsizetype i : members)
            out.widths[i] = qMin(out.widths[i], qMax(floorOf(i), low));
        excess = 0;
    }
    out.tableWidth = 0;
    for (double w : out.widths)
        out.tableWidth += w;
    return out;
}

// ---- model ------------------------------------------------------------------------------------------

int ErpTableModelBase::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_specs.size());
}

QVariant ErpTableModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_specs.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_specs[section].actions ? QStringLiteral("操作") : m_specs[section].label;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_specs[section].alignment);
    return {};
}

QVariant ErpTableModelBase::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const ErpCell cell = cellAt(index.row(), index.column());
    if (role == Qt::ToolTipRole)
        return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
    switch (cell.kind) {
    case ErpCell::Kind::TwoLine: return cell.second.isEmpty() ? cell.text : cell.text + QLatin1Char('\n') + cell.second;
    case ErpCell::Kind::Actions: {
        QStringList tips;
        for (const ErpCellAction &a : cell.actions)
            tips << a.toolTip;
        return tips.join(QLatin1Char(' '));
    }
    default: return cell.text;
    }
}

Qt::ItemFlags ErpTableModelBase::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ErpTableModelBase::setColumnSpecs(QList<ColumnSpec> specs)
{
    m_specs = std::move(specs);
    Q_EMIT columnsChanged();
}

// ---- colours and fonts ------------------------------------------------------------------------------

ErpTableColors ErpTableColors::fromTheme()
{
    const ErpThemeData &t = ErpTheme::current();
    ErpTableColors c;
    c.headerBackground = t.surfaceContainerLow.isValid() ? t.surfaceContainerLow : t.surface;
    c.text = t.text;
    c.muted = t.semantic.textMuted;
    c.faint = t.semantic.textFaint;
    c.headerText = c.faint;
    c.border = t.semantic.borderColor;
    c.hover = t.semantic.panelColor;
    return c;
}

namespace {

// Fonts of the type scale, made once per size, weight and face.
QFont cellFont(qreal size, int weight, bool mono)
{
    static QHash<quint64, QFont> cache;
    const quint64 key = (quint64(qRound(size * 10)) << 32) | (quint64(weight) << 1) | (mono ? 1 : 0);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QFont f = mono ? ErpText::mono(size).withWeight(weight).font()
                         : ErpText::bodySmall().withSize(size).withWeight(weight).font();
    cache.insert(key, f);
    return f;
}

} // namespace

double erpTimeColumnWidth(qreal size)
{
    const QFontMetrics fm(cellFont(size, 400, true));
    return fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 2 * ErpDataTableView::kCellInset + 4;
}

namespace {
// A right-to-left second line stays one run inside the left-to-right row.
QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

int alignedX(const QRect &box, int width, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return box.right() + 1 - width;
    if (alignment & Qt::AlignHCenter)
        return box.left() + (box.width() - width) / 2;
    return box.left();
}

// Draws text (elided to at most maxWidth) with its left edge at x, centred on the line at y.
void drawLine(QPainter &p, int x, int centreY, int maxWidth, const QString &text, const QFont &font,
              const QColor &color)
{
    const QFontMetrics fm(font);
    const QString shown = fm.horizontalAdvance(text) > maxWidth ? fm.elidedText(text, Qt::ElideRight, maxWidth) : text;
    p.setFont(font);
    p.setPen(color);
    const int h = fm.height();
    p.drawText(QRect(x, centreY - h / 2, qMax(0, maxWidth), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown);
}

// The width a cell's content takes when drawn whole (without the cell's insets), as the delegate draws it.
int naturalWidth(const ErpCell &cell)
{
    switch (cell.kind) {
    case ErpCell::Kind::Empty: return 0;
    case ErpCell::Kind::Text:
    case ErpCell::Kind::TwoLine: {
        QFont font = cellFont(cell.size, cell.weight, cell.monospace);
        int w = QFontMetrics(font).horizontalAdvance(cell.text);
        if (cell.kind == ErpCell::Kind::TwoLine && !cell.second.isEmpty())
            w = qMax(w, QFontMetrics(cellFont(cell.secondSize, 400, false)).horizontalAdvance(isolated(cell.second)));
        w += cell.indent + (cell.icon.isEmpty() ? 0 : cell.iconSize + 6);
        if (!cell.mark.isEmpty())
            w += 6 + QFontMetrics(cellFont(11, 500, false)).horizontalAdvance(cell.mark);
        if (!cell.trailingIcon.isEmpty())
            w += 4 + cell.trailingIconSize;
        return w;
    }
    case ErpCell::Kind::Money:
        return QFontMetrics(cellFont(cell.size * 0.78, 500, false)).horizontalAdvance(QStringLiteral("¥")) +
               QFontMetrics(cellFont(cell.size, cell.weight, false)).horizontalAdvance(cell.text.mid(1));
    case ErpCell::Kind::Badge: return ErpStatusBadge::badgeSize(cell.text, cell.dense).width();
    case ErpCell::Kind::Actions: {
        int w = 0;
        for (const ErpCellAction &a : cell.actions)
            w += ErpDataTableView::actionWidth(a);
        return w;
    }
    case ErpCell::Kind::Custom:
        // Wrapped text (two lines at most, elided, whole in its tool tip) as one line; else painted by the page:
        // unknown, never narrowed.
        return cell.wraps ? QFontMetrics(cellFont(cell.size, cell.weight, false)).horizontalAdvance(cell.text) : -1;
    }
    return -1;
}

// Whether a cell is plain text that may be shown elided (the whole text then in its tool tip).
bool elidable(const ErpCell &cell)
{
    switch (cell.kind) {
    case ErpCell::Kind::Empty: return true;
    case ErpCell::Kind::Text:
    case ErpCell::Kind::TwoLine: return !cell.monospace;
    case ErpCell::Kind::Custom: return cell.wraps;
    default: return false;
    }
}

} // namespace

// ---- delegate ---------------------------------------------------------------------------------------

class ErpCellDelegate : public QStyledItemDelegate
{
public:
    explicit ErpCellDelegate(ErpDataTableView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {100, ErpDataTableView::kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ErpTableModelBase *model = m_view->tableModel();
        if (!model)
            return;
        const Qt::Alignment alignment = model->columnSpecs().value(index.column()).alignment;
        const ErpCell cell = model->cellAt(index.row(), index.column());
        const QRect content = option.rect.adjusted(ErpDataTableView::kCellInset, 0, -ErpDataTableView::kCellInset, 0);
        if (content.width() <= 0)
            return;
        const ErpTableColors &colors = m_view->m_paintColors;
        painter->save();
        painter->setClipRect(option.rect);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setOpacity(model->rowOpacityAt(index.row()));
        switch (cell.kind) {
        case ErpCell::Kind::Empty: break;
        case ErpCell::Kind::Text:
        case ErpCell::Kind::TwoLine: paintText(*painter, content, alignment, cell, colors); break;
        case ErpCell::Kind::Money: paintMoney(*painter, content, alignment, cell, colors); break;
        case ErpCell::Kind::Badge: paintBadge(*painter, content, alignment, cell); break;
        case ErpCell::Kind::Actions: paintActions(*painter, content, alignment, cell, index); break;
        case ErpCell::Kind::Custom:
            if (cell.paint)
                cell.paint(*painter, content);
            break;
        }
        painter->restore();
    }

private:
    void paintText(QPainter &p, const QRect &box, Qt::Alignment alignment, const ErpCell &cell,
                   const ErpTableColors &colors) const
    {
        QFont font = cellFont(cell.size, cell.weight, cell.monospace);
        font.setStrikeOut(cell.strikeOut);
        const QFontMetrics fm(font);
        const int iconW = cell.icon.isEmpty() ? 0 : cell.iconSize + 6;
        QFont markFont;
        int markW = 0;
        if (!cell.mark.isEmpty()) {
            markFont = cellFont(11, 500, false);
            markW = 6 + QFontMetrics(markFont).horizontalAdvance(cell.mark);
        }
        if (!cell.trailingIcon.isEmpty())
            markW += 4 + cell.trailingIconSize;
        const bool two = cell.kind == ErpCell::Kind::TwoLine && !cell.second.isEmpty();
        QFont secondFont;
        const int firstW = fm.horizontalAdvance(cell.text);
        int textW = firstW;
        if (two) {
            secondFont = cellFont(cell.secondSize, 400, false);
            textW = qMax(textW, QFontMetrics(secondFont).horizontalAdvance(isolated(cell.second)));
        }
        const int room = box.width() - cell.indent - iconW - markW;
        const int shownW = qMin(textW, qMax(0, room));
        const int total = cell.indent + iconW + shownW + markW;
        int x = alignedX(box, total, alignment) + cell.indent;
        const int cy = box.center().y() + 1;
        if (iconW) {
            const QRectF iconRect(x, cy - cell.iconSize / 2.0, cell.iconSize, cell.iconSize);
            ErpIcons::paint(p, iconRect, cell.icon, cell.iconColor.isValid() ? cell.iconColor : colors.faint);
            x += iconW;
        }
        const QColor color = cell.color.isValid() ? cell.color : colors.text;
        int firstCentre = cy;
        if (two) {
            const int h1 = fm.height();
            const int h2 = QFontMetrics(secondFont).height();
            const int top = cy - (h1 + h2) / 2;
            firstCentre = top + h1 / 2;
            drawLine(p, x, top + h1 / 2, shownW, cell.text, font, color);
            drawLine(p, x, top + h1 + h2 / 2, shownW, isolated(cell.second), secondFont,
                     cell.secondColor.isValid() ? cell.secondColor : colors.faint);
        } else {
            // Right-aligned figures end at the right edge even when elided.
            drawLine(p, x, cy, shownW, cell.text, font, color);
        }
        if (!cell.trailingIcon.isEmpty()) {
            // Right after the first line, not after the wider second one.
            const int at = x + qMin(firstW, shownW) + 4;
            const QRectF iconRect(at, firstCentre - cell.trailingIconSize / 2.0, cell.trailingIconSize,
                                  cell.trailingIconSize);
            ErpIcons::paint(p, iconRect, cell.trailingIcon,
                            cell.trailingIconColor.isValid() ? cell.trailingIconColor : colors.faint);
        }
        if (!cell.mark.isEmpty())
            drawLine(p, x + shownW + 6, cy, QFontMetrics(markFont).horizontalAdvance(cell.mark), cell.mark, markFont,
                     cell.markColor.isValid() ? cell.markColor : colors.faint);
    }

    void paintMoney(QPainter &p, const QRect &box, Qt::Alignment alignment, const ErpCell &cell,
                    const ErpTableColors &colors) const
    {
        QColor color = cell.color;
        if (!color.isValid()) {
            if (cell.colorize)
                color = cell.amount > 0 ? ErpTheme::good() : cell.amount < 0 ? ErpTheme::bad() : colors.muted;
            else
                color = colors.text;
        }
        const QString symbol = QStringLiteral("¥");
        const QString digits = cell.text.mid(1);
        const QFont symbolFont = cellFont(cell.size * 0.78, 500, false);
        const QFont digitFont = cellFont(cell.size, cell.weight, false);
        const int sw = QFontMetrics(symbolFont).horizontalAdvance(symbol);
        const int dw = QFontMetrics(digitFont).horizontalAdvance(digits);
        const int x = qMax(box.left(), alignedX(box, sw + dw, alignment));
        const int cy = box.center().y() + 1;
        // One baseline for both parts.
        const QFontMetrics dm(digitFont);
        const int baseline = cy + (dm.ascent() - dm.descent()) / 2;
        p.setFont(symbolFont);
        p.setPen(erpWithOpacity(color, 0.72));
        p.drawText(QPoint(x, baseline), symbol);
        p.setFont(digitFont);
        p.setPen(color);
        const int room = box.right() + 1 - (x + sw);
        p.drawText(QPoint(x + sw, baseline), dw > room ? dm.elidedText(digits, Qt::ElideRight, room) : digits);
    }

    void paintBadge(QPainter &p, const QRect &box, Qt::Alignment alignment, const ErpCell &cell) const
    {
        const QSize size = ErpStatusBadge::badgeSize(cell.text, cell.dense);
        const int w = qMin(box.width(), size.width());
        const QRect rect(alignedX(box, w, alignment), box.center().y() + 1 - size.height() / 2, w, size.height());
        ErpStatusBadge::paintBadge(&p, rect, cell.text, cell.color, cell.dense);
    }

    void paintActions(QPainter &p, const QRect &box, Qt::Alignment alignment, const ErpCell &cell,
                      const QModelIndex &index) const
    {
        const QList<QRect> rects = ErpDataTableView::actionRects(box, cell.actions, alignment);
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const ErpCellAction &a = cell.actions[i];
            QColor color = a.color.isValid() ? a.color : m_view->m_paintColors.muted;
            if (!a.enabled)
                color.setAlphaF(0.38);
            if (i == cell.filledAction && !a.label.isEmpty()) {
                const QRectF pill = QRectF(rects[i]).adjusted(1, 0, -1, 0);
                const bool over = a.enabled && m_view->m_hover.row == index.row() &&
                                  m_view->m_hover.column == index.column() && m_view->m_hover.action == i;
                p.setPen(Qt::NoPen);
                p.setBrush(over ? color.darker(110) : color);
                p.drawRoundedRect(pill, 6, 6);
                p.setFont(cellFont(12, 500, false));
                p.setPen(a.enabled ? QColor(Qt::white) : erpWithOpacity(Qt::white, 0.8));
                p.drawText(pill, Qt::AlignCenter, a.label);
                continue;
            }
            const bool hovered = a.enabled && m_view->m_hover.row == index.row() &&
                                 m_view->m_hover.column == index.column() && m_view->m_hover.action == i;
            if (hovered) {
                QColor halo = color;
                halo.setAlphaF(0.10);
                p.setPen(Qt::NoPen);
                p.setBrush(halo);
                if (a.label.isEmpty())
                    p.drawEllipse(QRectF(rects[i]).adjusted(2, 2, -2, -2));
                else
                    p.drawRoundedRect(QRectF(rects[i]).adjusted(0, 3, 0, -3), 6, 6);
            }
            if (!a.label.isEmpty()) {
                p.setFont(cellFont(12, 500, false));
                p.setPen(color);
                p.drawText(rects[i], Qt::AlignCenter, a.label);
                continue;
            }
            const QRectF icon(rects[i].center().x() - 7.5, rects[i].center().y() - 7.5, 16, 16);
            ErpIcons::paint(p, icon, a.icon, color);
        }
    }

    ErpDataTableView *m_view;
};

// ---- header -----------------------------------------------------------------------------------------

namespace {
class ErpTableHeader : public QHeaderView
{
public:
    ErpTableHeader(QTableView *table)
        : QHeaderView(Qt::Horizontal, table)
        , m_table(qobject_cast<ErpDataTableView *>(table))
    {
        setSectionsClickable(false);
        setSectionsMovable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(0);
        setFixedHeight(ErpDataTableView::kHeaderHeight + 1); // the divider below
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ErpTableColors colors = m_table ? m_table->colors() : ErpTableColors::fromTheme();
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), colors.headerBackground);
        const QFont font = cellFont(11, 600, false);
        p.setFont(font);
        p.setPen(colors.headerText);
        const int pinned = m_table ? m_table->pinnedColumn() : -1;
        const int pinnedX = pinned >= 0 ? viewport()->width() - sectionSize(pinned) : viewport()->width();
        const auto label = [&](int i, int x, int w) {
            const QRect box(x + ErpDataTableView::kCellInset, 0, w - 2 * ErpDataTableView::kCellInset,
                            ErpDataTableView::kHeaderHeight);
            const Qt::Alignment a =
                model() ? model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
                        : Qt::Alignment(Qt::AlignLeft);
            const QString text =
                model() ? model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
            p.drawText(box, (a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(0, box.width())));
        };
        p.save();
        // The scrolling labels end where the pinned column begins.
        p.setClipRect(QRect(0, 0, pinnedX, height()));
        for (int i = 0; i < count(); ++i) {
            const int x = sectionViewportPosition(i);
            const int w = sectionSize(i);
            if (i == pinned || x + w < 0 || x > viewport()->width())
                continue;
            label(i, x, w);
        }
        p.restore();
        if (pinned >= 0) {
            p.fillRect(QRectF(pinnedX, 0, 0.6, ErpDataTableView::kHeaderHeight), colors.border);
            label(pinned, pinnedX, sectionSize(pinned));
        }
        p.fillRect(QRect(0, ErpDataTableView::kHeaderHeight, viewport()->width(), 1), colors.border);
    }

private:
    ErpDataTableView *m_table;
};
} // namespace

// ---- view -------------------------------------------------------------------------------------------

void erpUseTableHeader(QTableView *view)
{
    view->setHorizontalHeader(new ErpTableHeader(view));
}

ErpDataTableView::ErpDataTableView(QWidget *parent)
    : QTableView(parent)
{
    setHorizontalHeader(new ErpTableHeader(this));
    verticalHeader()->hide();
    // A sideways scroll moves the pixels, the pinned column included: it is drawn anew in its place.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (pinnedColumn() >= 0) {
            viewport()->update();
            horizontalHeader()->viewport()->update();
        }
    });
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setItemDelegate(new ErpCellDelegate(this));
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
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

ErpDataTableView::~ErpDataTableView() = default;

void ErpDataTableView::setTableModel(ErpTableModelBase *model)
{
    m_model = model;
    setModel(model);
    connect(model, &ErpTableModelBase::columnsChanged, this, [this] {
        m_measured = false;
        relayoutColumns();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_measured = false;
        relayoutColumns();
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

void ErpDataTableView::measureColumns()
{
    m_measured = true;
    m_needs.clear();
    m_yields.clear();
    if (!m_model)
        return;
    const QFontMetrics headerMetrics(cellFont(11, 600, false));
    const int rows = qMin(m_model->rowCount(), kMeasuredRows);
    const auto &specs = m_model->columnSpecs();
    for (int column = 0; column < specs.size(); ++column) {
        const auto &spec = specs[column];
        const QString label = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        int need = headerMetrics.horizontalAdvance(label);
        bool text = true;
        bool known = true;
        for (int row = 0; row < rows; ++row) {
            const ErpCell cell = m_model->cellAt(row, column);
            const int w = naturalWidth(cell);
            if (w < 0)
                known = false;
            need = qMax(need, w);
            text = text && elidable(cell);
        }
        need += 2 * kCellInset;
        m_needs << (known ? need : -1);
        // Plain texts set to the left give up width; figures, codes, dates and badges keep what they need. A column
        // whose cells are painted by the page keeps its width, as does an action column.
        using Yield = ErpColumnRoom::Yield;
        const bool left = !(spec.alignment & (Qt::AlignRight | Qt::AlignHCenter));
        if (spec.actions || !known)
            m_yields << Yield::never;
        else if (spec.flex)
            m_yields << Yield::first;
        else if (text && left)
            m_yields << Yield::second;
        else
            m_yields << Yield::last;
    }
}

void ErpDataTableView::relayoutColumns()
{
    if (!m_model)
        return;
    const int available = viewport()->width();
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
            room.minimum = need;
        } else {
            // A text column keeps its header whole and at least a few characters.
            const QString label = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            const int header = headerMetrics.horizontalAdvance(label) + 2 * kCellInset;
            room.minimum = qMin(double(need), double(qMax(header, int(kElideMinimum))));
        }
        rooms << room;
    }
    const ErpColumnLayout layout = erpColumnLayout(rooms, available);
    // Whole pixels: each edge rounded from the running sum, so the columns fill the width exactly.
    double edge = 0;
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
    case QEvent::Resize: relayoutColumns(); break;
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        QString tip;
        if (hit.row >= 0) {
            const ErpCell cell = cellAt(hit.row, hit.column);
            tip = hit.action >= 0 ? cell.actions.value(hit.action).toolTip : toolTipAt(hit.row, hit.column);
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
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

int ErpDataTableView::actionWidth(const ErpCellAction &action)
{
    if (action.label.isEmpty())
        return kActionSize;
    return QFontMetrics(cellFont(12, 500, false)).horizontalAdvance(action.label) + 16;
}

QList<QRect> ErpDataTableView::actionRects(const QRect &content, const QList<ErpCellAction> &actions,
                                           Qt::Alignment alignment)
{
    int total = 0;
    for (const ErpCellAction &a : actions)
        total += actionWidth(a);
    int x = alignedX(content, total, alignment);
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
    if (!m_measured)
        const_cast<ErpDataTableView *>(this)->measureColumns();
    return m_needs.value(column);
}

QList<int> ErpDataTableView::cutColumns() const
{
    QList<int> out;
    if (!m_model)
        return out;
    if (!m_measured)
        const_cast<ErpDataTableView *>(this)->measureColumns();
    const int pinned = pinnedColumn();
    const int visibleRight = viewport()->width() - (pinned >= 0 ? columnWidth(pinned) : 0);
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const int width = columnWidth(column);
        const bool elides = m_yields.value(column) == ErpColumnRoom::Yield::first ||
                            m_yields.value(column) == ErpColumnRoom::Yield::second;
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
    if (naturalWidth(cell) <= columnWidth(column) - 2 * kCellInset)
        return {};
    if (cell.kind == ErpCell::Kind::TwoLine && !cell.second.isEmpty())
        return cell.text + QLatin1Char('\n') + cell.second;
    return cell.text;
}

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

void ErpDataTableView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
}

void ErpDataTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void ErpDataTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_model)
        return;
    const Hit hit = hitAt(event->position().toPoint());
    const Hit pressed = m_pressed;
    m_pressed = {};
    if (hit.row < 0 || hit.row != pressed.row || hit.column != pressed.column || hit.action != pressed.action)
        return;
    if (hit.action >= 0) {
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
    m_paintColors = colors();
    if (m_model && m_model->rowCount() > 0) {
        // Row surfaces and borders span the whole width, beyond the last column too.
        QPainter p(viewport());
        const int width = qMax(viewport()->width(), tableWidth() - horizontalOffset());
        const int first = qMax(0, rowAt(event->rect().top()));
        int last = rowAt(event->rect().bottom());
        if (last < 0)
            last = m_model->rowCount() - 1;
        const bool tappable = m_model->rowsTappable();
        for (int r = first; r <= last; ++r) {
            const QRect row(0, rowViewportPosition(r), width, kRowHeight);
            if (tappable && r == m_hover.row)
                p.fillRect(row, m_paintColors.hover);
            else if (const auto c = m_model->rowColorAt(r))
                p.fillRect(row, *c);
            p.fillRect(QRectF(0, row.bottom() + 1 - 0.6, width, 0.6), m_paintColors.border);
        }
    }
    QTableView::paintEvent(event);
    paintPinned(event->rect());
}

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
        option.rect = cell;
        itemDelegate()->paint(&p, option, m_model->index(r, pinned));
    }
    p.fillRect(QRectF(x, dirty.top(), 0.6, dirty.height()), m_paintColors.border);
}
