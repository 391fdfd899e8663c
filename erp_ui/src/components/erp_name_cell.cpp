/*
 * Measures and paints a name with an optional second line, both as a widget and inside item views.
 * cellSize and paintCell are static and take their text as arguments, so the widget passes its own
 * members while the delegate passes model data. Both use the same fonts, gap and test for a second
 * line, and must stay in step or the text no longer fits the size reported for it. The setters ask
 * for new geometry as well as a repaint, because new text can change the size.
 */
#include "erp_name_cell.h"

#include "erp_elided_label.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int lineGap = 1;
}

ErpNameCell::ErpNameCell(const QString &name, const QString &secondLine, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_second(secondLine)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ErpNameCell::setName(const QString &name)
{
    m_name = name;
    updateGeometry();
    update();
}

void ErpNameCell::setSecondLine(const QString &text)
{
    m_second = text;
    updateGeometry();
    update();
}

QFont ErpNameCell::nameFont()
{
    return ErpText::bodySmall().withWeight(500).font();
}

QFont ErpNameCell::secondFont()
{
    return ErpText::micro().withSize(11).withWeight(500).font();
}

QSize ErpNameCell::cellSize(const QString &name, const QString &second)
{
    const QFontMetrics nm(nameFont()), sm(secondFont());
    const bool two = !second.trimmed().isEmpty();
    const int w = qMax(nm.horizontalAdvance(name), two ? sm.horizontalAdvance(second) : 0);
    const int h = nm.height() + (two ? lineGap + sm.height() : 0);
    return QSize(w + 1, h);
}

QSize ErpNameCell::sizeHint() const
{
    return cellSize(m_name, m_second);
}

QSize ErpNameCell::minimumSizeHint() const
{
    // A layout may squeeze the width down to two ellipses, as the lines are cut to fit, but the
    // height is kept whole.
    return QSize(QFontMetrics(nameFont()).horizontalAdvance(QStringLiteral("…")) * 2, sizeHint().height());
}

void ErpNameCell::paintCell(QPainter *p, const QRect &rect, const QString &name, const QString &second,
                            const QColor &nameColor, const QColor &secondColor)
{
    const QFontMetrics nm(nameFont()), sm(secondFont());
    const bool two = !second.trimmed().isEmpty();
    const int h = nm.height() + (two ? lineGap + sm.height() : 0);
    // Centres the block: text 30 high in a rect 40 high starts 5 below its top.
    int y = rect.top() + (rect.height() - h) / 2;
    ErpElidedLabel::paintLine(p, QRect(rect.left(), y, rect.width(), nm.height()), name, nameFont(), nameColor);
    if (two) {
        y += nm.height() + lineGap;
        // paintLine lays a right-to-left text out right to left, aligned to the absolute left.
        ErpElidedLabel::paintLine(p, QRect(rect.left(), y, rect.width(), sm.height()), second.trimmed(), secondFont(),
                                  secondColor);
    }
}

void ErpNameCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCell(&p, rect(), m_name, m_second, ErpTheme::current().text, ErpTheme::semantic().textFaint);
}

ErpNameCellDelegate::ErpNameCellDelegate(QObject *parent, int secondLineRole)
    : QStyledItemDelegate(parent)
    , m_role(secondLineRole)
{
}

void ErpNameCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString name = opt.text;
    // The name is saved first and then cleared here, so that the style draws the item without it
    // and paintCell does not draw over a second copy.
    opt.text.clear();
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w); // background, selection, focus
    const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor nameColor = selected ? opt.palette.color(QPalette::HighlightedText) : ErpTheme::current().text;
    const QColor secondColor = selected ? nameColor : ErpTheme::semantic().textFaint;
    ErpNameCell::paintCell(painter, r, name, index.data(m_role).toString(), nameColor, secondColor);
}

QSize ErpNameCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize s = ErpNameCell::cellSize(index.data(Qt::DisplayRole).toString(), index.data(m_role).toString());
    // The larger value wins in each dimension, so the base hint acts as a lower bound.
    return s.expandedTo(QStyledItemDelegate::sizeHint(option, index));
}
