/*
 * Shows products as a table: the model turns a list of Product into texts and extra roles, the
 * delegate paints cells from those, and the widget joins both in a QTableView. Lists enter through
 * setItems or appendItems, and a click on a row leaves as the opened signal. The hovered row
 * number is shared state: the viewport's event filter sets it and the delegate reads it back for
 * each cell it paints. Spare width goes to the name column, which is fitted again whenever the
 * widget or its viewport changes size.
 */
#include "product_table.h"

#include "app/screens/list/erp_data_table.h"

#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_name_cell.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Indexed by ProductTableModel::Column, as is kWidths, so a new or moved column needs the enum and
// both arrays changed together.
const char *const kHeaders[] = {"#", "商品名称", "条码 / 编码", "分类", "规格", "库存", "成本价", "零售价", "状态", ""};
// The widths add up to 1122, which is ProductTable::kMinWidth, and the 260 of the name column is
// kNameMinWidth. Changing a width here means changing those constants too, or nameWidthFor leaves
// a gap or forces scrolling.
const int kWidths[] = {44, 260, 130, 110, 100, 92, 108, 118, 84, 76};
constexpr int kPad = 8;

QFont fontOf(qreal size, int weight, bool money = false)
{
    return (money ? ErpText::money(std::nullopt, size, weight) : ErpText::body().withSize(size).withWeight(weight))
        .font();
}

// Paints the cells of one row; the row's hover fill and its bottom line come from the table.
class ProductCellDelegate : public QStyledItemDelegate
{
public:
    // The table is both the delegate's parent and its source for the hovered row, so m_table stays
    // valid as long as the delegate is in use.
    ProductCellDelegate(ProductTable *table)
        : QStyledItemDelegate(table)
        , m_table(table)
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ErpThemeData &theme = ErpTheme::current();
        const ErpSemanticColors &c = theme.semantic;
        p->save();
        // Each cell fills its own rectangle, and because the test is on the row alone, the cells
        // together make one unbroken band.
        if (index.row() == m_table->hoveredRow())
            p->fillRect(option.rect, c.panelColor);
        p->setPen(QPen(c.borderColor, 0.6));
        // QRect::right() and bottom() lie one pixel inside the real edge. Going to right() + 1
        // lets the lines of neighbouring cells meet, and bottom() + 0.7 keeps the line within the
        // cell: in a 36-pixel row starting at 0 it is at 35.7.
        p->drawLine(QPointF(option.rect.left(), option.rect.bottom() + 0.7),
                    QPointF(option.rect.right() + 1, option.rect.bottom() + 0.7));
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::TextAntialiasing);

        const QRect r = option.rect.adjusted(kPad, 0, -kPad, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        // The header takes its alignment from the same function, so titles and values line up.
        const Qt::Alignment align = ProductTableModel::alignment(index.column()) | Qt::AlignVCenter;
        switch (index.column()) {
        case ProductTableModel::Index:
            ErpElidedLabel::paintLine(p, r, text, fontOf(11, 500), c.textFaint, align);
            break;
        case ProductTableModel::Name:
            ErpNameCell::paintCell(p, r, text, index.data(ProductTableModel::SecondLineRole).toString(), theme.text,
                                   c.textFaint);
            break;
        case ProductTableModel::Barcode:
            ErpElidedLabel::paintLine(p, r, text, ErpText::mono(11.5).font(), c.textMuted, align);
            break;
        case ProductTableModel::Category:
        case ProductTableModel::Spec: ErpElidedLabel::paintLine(p, r, text, fontOf(13, 400), c.textMuted, align); break;
        case ProductTableModel::Stock:
            ErpElidedLabel::paintLine(p, r, text, fontOf(12.5, 600, true),
                                      index.data(ProductTableModel::StockColorRole).value<QColor>(), align);
            break;
        case ProductTableModel::Cost:
        case ProductTableModel::Retail: {
            const bool cost = index.column() == ProductTableModel::Cost;
            const qreal size = cost ? 12.5 : 13;
            const QColor color = cost ? c.textMuted : theme.text;
            const QFont digits = fontOf(size, cost ? 500 : 600, true);
            const QFont symbol = fontOf(size * 0.78, 500, true);
            // Read from AmountRole because the display text already begins with the currency sign,
            // which is drawn here separately in a smaller font.
            const QString amount = ErpMoney::formatNumber(index.data(ProductTableModel::AmountRole).toDouble(), 2);
            const QFontMetricsF dm(digits), sm(symbol);
            // Centres the line box of the digits and gives symbol and digits one baseline, so the
            // smaller sign stands on the same line. With a font height of 16 and an ascent of 12
            // in a 36-pixel cell, it is (36 - 16) / 2 + 12 = 22 below the top.
            const qreal baseline = r.top() + (r.height() - dm.height()) / 2 + dm.ascent();
            const qreal amountX = r.right() + 1 - dm.horizontalAdvance(amount);
            const qreal symbolX = amountX - sm.horizontalAdvance(QStringLiteral("¥"));
            p->setFont(symbol);
            p->setPen(erpWithOpacity(color, 0.72));
            // A long amount would push the sign out to the left, so it stops at the cell's
            // padding.
            p->drawText(QPointF(std::max<qreal>(r.left(), symbolX), baseline), QStringLiteral("¥"));
            p->setFont(digits);
            p->setPen(color);
            p->drawText(QPointF(amountX, baseline), amount);
            break;
        }
        case ProductTableModel::Status: {
            // The size is measured with the same text and the same last argument that paintBadge
            // gets below; if they differed, the badge would not fit its rectangle.
            const QSize s = ErpStatusBadge::badgeSize(text, true);
            const QRect badge(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2,
                              s.width(), s.height());
            // This role number has no name in the Role enum; data() answers the same Qt::UserRole
            // + 10 for the status column, so the two must change together. A status other than
            // active is painted in the voided colour.
            const bool active = index.data(Qt::UserRole + 10).toBool();
            ErpStatusBadge::paintBadge(p, badge, text,
                                       erpStatusColor(active ? ErpStatusKind::active : ErpStatusKind::voided), true);
            break;
        }
        case ProductTableModel::Chevron:
            // QRect::center() is worked out from right() and bottom(), which are one short of the
            // real edges, so half of the 18-pixel icon is taken as 8.5 rather than 9.
            ErpIcons::paint(*p, QRectF(r.center().x() - 8.5, r.center().y() - 8.5, 18, 18),
                            QStringLiteral("chevron_right"), c.textFaint);
            break;
        default: break;
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(ProductTableModel::fixedWidth(index.column()), ProductTable::kRowHeight);
    }

private:
    ProductTable *m_table;
};
} // namespace

// A full reset makes the view drop its indexes and start over, which suits a new search or filter;
// an empty list simply clears the table.
void ProductTableModel::setItems(const QList<Product> &items)
{
    beginResetModel();
    m_items = items;
    endResetModel();
}

void ProductTableModel::appendItems(const QList<Product> &items)
{
    // beginInsertRows needs a last row that is not before the first, which an empty list could not
    // give.
    if (items.isEmpty())
        return;
    // Announces the new rows by their final positions: 20 products added to 50 become rows 50 to
    // 69. Unlike a reset, this leaves the existing rows and their indexes valid.
    beginInsertRows({}, int(m_items.size()), int(m_items.size() + items.size() - 1));
    m_items.append(items);
    endInsertRows();
}

Qt::Alignment ProductTableModel::alignment(int column)
{
    switch (column) {
    case Index:
    case Status:
    case Chevron: return Qt::AlignHCenter;
    case Stock:
    case Cost:
    case Retail: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

int ProductTableModel::fixedWidth(int column)
{
    // The range check guards the array access; a column outside the enum has no width.
    return column >= 0 && column < ColumnCount ? kWidths[column] : 0;
}

// Answers a role just for the columns it belongs to; every other pairing ends in an empty
// QVariant, which Qt treats as no value.
QVariant ProductTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Product &p = m_items.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // The position in the loaded list, counted from 1, so numbering runs on across appended
        // pages: row 50 shows 51.
        case Index: return QString::number(index.row() + 1);
        case Name: return p.name;
        case Barcode: return p.displayBarcode();
        case Category: return erpOrDash(p.categoryName);
        case Spec: return erpOrDash(p.spec);
        case Stock: return ErpMoney::formatNumber(p.totalStock(), 0);
        // The delegate paints prices from AmountRole, so this text and the retail one serve other
        // readers of the display role.
        case Cost: return QStringLiteral("¥") + ErpMoney::formatNumber(p.costPrice, 2);
        case Retail: return QStringLiteral("¥") + ErpMoney::formatNumber(p.retailPrice, 2);
        case Status: return productStatusLabel(p.status);
        default: return {};
        }
    }
    if (role == SecondLineRole && index.column() == Name)
        return p.nameUg.value_or(QString());
    if (role == AmountRole && (index.column() == Cost || index.column() == Retail))
        return index.column() == Cost ? p.costPrice : p.retailPrice;
    // The level compares the total stock with the product's own alert quantity, so the same stock
    // may be coloured differently for two products.
    if (role == StockColorRole && index.column() == Stock) {
        switch (productStockLevel(p.totalStock(), p.alertQuantity)) {
        case ProductStockLevel::out: return ErpTheme::bad();
        case ProductStockLevel::low: return ErpTheme::pending();
        case ProductStockLevel::normal: return ErpTheme::current().text;
        }
    }
    if (role == Qt::UserRole + 10 && index.column() == Status)
        return p.status == ProductStatus::active;
    if (role == Qt::TextAlignmentRole)
        return int(alignment(index.column()) | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && (index.column() == Name || index.column() == Barcode)) {
        // The barcode column has a tip just when there is a product code to add; otherwise the
        // empty QVariant below means no tip appears.
        if (index.column() == Barcode && p.productCode && !p.productCode->isEmpty())
            return p.displayBarcode() + QStringLiteral(" / ") + *p.productCode;
        return index.column() == Name ? p.name : QVariant();
    }
    return {};
}

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get nothing, and the range check protects the kHeaders access.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return int(alignment(section) | Qt::AlignVCenter);
    if (role == Qt::FontRole)
        return fontOf(11, 600);
    if (role == Qt::ForegroundRole)
        return ErpTheme::semantic().textFaint;
    return {};
}

ProductTable::ProductTable(QWidget *parent)
    : QWidget(parent)
    , m_model(new ProductTableModel(this))
    , m_view(new QTableView(this))
{
    m_view->setObjectName(QStringLiteral("productTable"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new ProductCellDelegate(this));
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, mouse moves arrive only while a button is held and the hover could not
    // follow the pointer. The filter sits on the viewport because that is the widget that receives
    // the mouse events of an item view.
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);
    m_view->setCursor(Qt::PointingHandCursor);

    QHeaderView *rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);

    // The header every list table has.
    erpUseTableHeader(m_view);
    // Fetched after erpUseTableHeader, so the settings below apply to the header which that call
    // leaves in place.
    QHeaderView *head = m_view->horizontalHeader();
    head->setFixedHeight(kHeaderHeight);
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setStretchLastSection(false);
    head->setHighlightSections(false);
    head->setSectionsClickable(false);
    // The style's own minimum section size could otherwise override the exact widths set below.
    head->setMinimumSectionSize(1);
    QPalette hp = head->palette();
    hp.setColor(QPalette::Button, ErpTheme::current().surfaceContainerLow);
    hp.setColor(QPalette::Window, ErpTheme::current().surfaceContainerLow);
    head->setPalette(hp);
    for (int col = 0; col < ProductTableModel::ColumnCount; ++col)
        head->resizeSection(col, ProductTableModel::fixedWidth(col));

    // The signal carries a reference into the model's list. A receiver that refills the table or
    // keeps the product for later needs its own copy.
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->rowCount())
            Q_EMIT opened(m_model->at(index.row()));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    fitColumns();
}

void ProductTable::setItems(const QList<Product> &items)
{
    // The old row number would otherwise highlight an unrelated product in the new list until the
    // mouse moves. Appending leaves existing row numbers alone, so appendItems keeps the hover.
    m_hoverRow = -1;
    m_model->setItems(items);
}

void ProductTable::appendItems(const QList<Product> &items)
{
    m_model->appendItems(items);
}

QScrollBar *ProductTable::verticalScrollBar() const
{
    return m_view->verticalScrollBar();
}

int ProductTable::nameWidthFor(int offered)
{
    // An offered 1300 gives 260 + 178 = 438. At 1000 the column stays at 260 and the table scrolls
    // sideways instead.
    return kNameMinWidth + std::max(0, offered - kMinWidth);
}

int ProductTable::nameColumnWidth() const
{
    return m_view->horizontalHeader()->sectionSize(ProductTableModel::Name);
}

void ProductTable::fitColumns()
{
    // The width offered is what the rows can use: the vertical scroll bar's share is not offered.
    m_view->horizontalHeader()->resizeSection(ProductTableModel::Name, nameWidthFor(m_view->viewport()->width()));
}

void ProductTable::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fitColumns();
}

void ProductTable::setHover(int row)
{
    // Moves within one row end here and cost no repaint. A real change repaints the whole
    // viewport, as the old row must lose its fill and the new one gain it.
    if (row == m_hoverRow)
        return;
    m_hoverRow = row;
    m_view->viewport()->update();
}

bool ProductTable::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_view->viewport()) {
        switch (e->type()) {
        case QEvent::MouseMove:
            // Below the last row indexAt returns an invalid index, whose row is -1, so the
            // highlight goes away there as well.
            setHover(m_view->indexAt(static_cast<QMouseEvent *>(e)->position().toPoint()).row());
            break;
        case QEvent::Leave: setHover(-1); break;
        // Queued so that the column is resized after the view has finished handling its own
        // resize. This also catches changes where the table itself keeps its size, such as a
        // scroll bar appearing.
        case QEvent::Resize: QMetaObject::invokeMethod(this, &ProductTable::fitColumns, Qt::QueuedConnection); break;
        default: break;
        }
    }
    return QWidget::eventFilter(o, e);
}
