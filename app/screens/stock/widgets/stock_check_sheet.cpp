/*
 * Holds the lines of a stock count, filters them by a search text and lets two columns be typed in
 * place. The model keeps the full sheet in m_lines and, in m_shown, the positions of the lines
 * that pass the search; a view row is an index into m_shown. Each change in an open editor is
 * committed by the delegate to setData, which stores the text in the sheet line and announces the
 * whole row as changed. The view supplies the delegate for the typed columns and decides how
 * clicks and Tab reach them. Whatever changes m_lines or the search must rebuild m_shown inside a
 * model reset.
 */
#include "stock_check_sheet.h"

#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// A role of this sheet's own: the model answers it, and both the painted cell and the open editor
// read it, so the hint is the same in either state.
constexpr int kPlaceholderRole = Qt::UserRole + 1;
constexpr int kFieldInset = 4;

bool typed(int column)
{
    return column == StockCheckSheetModel::counted || column == StockCheckSheetModel::remark;
}

// The two typed cells: drawn as an input box, edited in a line edit of the same size.
class SheetFieldDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the entire cell without calling the base class, so the usual selection and focus marks
    // do not appear in these columns.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ErpThemeData &theme = ErpTheme::current();
        const QRectF box = QRectF(option.rect).adjusted(kFieldInset, kFieldInset, -kFieldInset, -kFieldInset);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half pixel puts the 1 px border on pixel centres; on whole coordinates antialiasing
        // would smear it over two pixels.
        path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::smallRadius, ErpMetrics::smallRadius);
        p->fillPath(path, theme.inputFill.isValid() ? theme.inputFill : theme.surface);
        p->setPen(QPen(theme.semantic.borderColor, 1));
        p->drawPath(path);
        const QString text = index.data(Qt::DisplayRole).toString();
        // An empty counted cell shows the book quantity in the hint colour. That is display only:
        // the line's counted text stays empty.
        const bool hint = text.isEmpty();
        const QFont font =
            index.column() == StockCheckSheetModel::counted ? ErpText::mono(13).font() : ErpText::bodySmall().font();
        p->setFont(font);
        p->setPen(hint ? theme.inputHint : theme.text);
        const Qt::Alignment align = index.column() == StockCheckSheetModel::counted ? Qt::AlignRight : Qt::AlignLeft;
        const QRect inner = box.toRect().adjusted(8, 0, -8, 0);
        const QString shown = hint ? index.data(kPlaceholderRole).toString() : text;
        p->drawText(inner, align | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(font).elidedText(shown, Qt::ElideRight, inner.width()));
        p->restore();
    }

    // Font and alignment repeat those of paint(), so the text keeps its look when the cell opens.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *edit = new QLineEdit(parent);
        const bool counted = index.column() == StockCheckSheetModel::counted;
        edit->setObjectName(counted ? QStringLiteral("stockCheckCountedEdit") : QStringLiteral("stockCheckRemarkEdit"));
        edit->setPlaceholderText(index.data(kPlaceholderRole).toString());
        if (counted) {
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            edit->setFont(ErpText::mono(13).font());
            erpDecimalInput(edit);
        } else {
            edit->setFont(ErpText::bodySmall().font());
        }
        // Every change reaches the sheet at once: the difference and the counter follow the typing.
        connect(edit, &QLineEdit::textChanged, this,
                [this, edit] { Q_EMIT const_cast<SheetFieldDelegate *>(this)->commitData(edit); });
        return edit;
    }

    // A commit makes the model emit dataChanged, and the view then calls this for the editor still
    // open. Setting the same text again would throw the cursor to the end, so typing in the middle
    // of a number would break without the comparison.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *edit = static_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (edit->text() != text)
            edit->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The same inset as in paint(), so the editor covers the drawn box exactly.
        editor->setGeometry(option.rect.adjusted(kFieldInset, kFieldInset, -kFieldInset, -kFieldInset));
    }
};
} // namespace

StockCheckSheetModel::StockCheckSheetModel(QObject *parent)
    : ErpTableModelBase(parent)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The entries must stand in the order of the Column enum, since the column number picks both
    // the header here and the cell in cellAt().
    setColumnSpecs({{QStringLiteral("商品"), 120, left, true, 4},
                    {QStringLiteral("条码"), 90, left, true, 2},
                    {QStringLiteral("账面"), 80, right, false, 1},
                    {QStringLiteral("实盘"), 100, right, false, 1},
                    {QStringLiteral("差异"), 80, right, false, 1},
                    {QStringLiteral("备注"), 140, left, false, 1}});
}

int StockCheckSheetModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must report 0.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant StockCheckSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const StockCheckLine &line = shownLine(index.row());
    // Typed cells hand out their raw text and the hint; looks are left to the delegate, so other
    // roles get nothing. The remaining columns are answered by the base model.
    if (typed(index.column())) {
        const QString &text = index.column() == counted ? line.counted : line.remark;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return text;
        if (role == kPlaceholderRole)
            return index.column() == counted ? quantityText(line.bookQuantity) : QStringLiteral("原因");
        return {};
    }
    return ErpTableModelBase::data(index, role);
}

bool StockCheckSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_shown.size() || !typed(index.column()))
        return false;
    StockCheckLine &line = m_lines[m_shown.at(index.row())];
    QString &target = index.column() == counted ? line.counted : line.remark;
    const QString text = value.toString();
    // Unchanged text counts as success but sends no signal. This also covers the commit caused by
    // the editor being filled when it opens.
    if (target == text)
        return true;
    target = text;
    // The full row is announced because the difference depends on the counted text. No new
    // filtering is needed, as the search looks at name and barcode, which are not typed here.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    Q_EMIT edited();
    return true;
}

Qt::ItemFlags StockCheckSheetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = ErpTableModelBase::flags(index);
    if (index.isValid() && typed(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

ErpCell StockCheckSheetModel::cellAt(int row, int column) const
{
    if (row < 0 || row >= m_shown.size())
        return {};
    const StockCheckLine &line = shownLine(row);
    const ErpThemeData &theme = ErpTheme::current();
    const QColor muted = theme.semantic.textMuted;
    switch (Column(column)) {
    case product: {
        // Without a spec the second line stays empty, even if the line has a unit. Otherwise a
        // full-width space separates the two.
        const QString second = line.spec.isEmpty() ? QString() : line.spec + QChar(0x3000) + line.unit;
        ErpCell cell = ErpCell::twoLine(line.name, second, {}, muted);
        cell.weight = 400;
        return cell;
    }
    case barcode: return ErpCell::plain(line.barcode, muted);
    case book: return ErpCell::mono(quantityText(line.bookQuantity), {}, 13);
    case counted: return ErpCell::plain(line.counted);
    case difference: {
        const std::optional<double> actual = line.actualValue();
        // A quantity that is missing or does not read gives a dash; treating it as 0 would show
        // the entire book quantity as lost.
        if (!actual)
            return ErpCell::mono(QStringLiteral("-"), muted, 13);
        // Exact: a difference of 0.001 is one, and shows as +0.00.
        const double d = *actual - line.bookQuantity;
        // Used for an exact match: book 10 and counted 10. Counted 12 gives 2 in the good colour,
        // counted 9 gives -1 in the bad one.
        const QColor secondary = theme.onSurfaceVariant.isValid() ? theme.onSurfaceVariant : theme.text;
        ErpCell cell = ErpCell::mono(stockCheckSignedText(d),
                                     d > 0   ? ErpTheme::good()
                                     : d < 0 ? ErpTheme::bad()
                                             : secondary,
                                     13);
        // The weight goes by line.diff(), whereas the colour goes by the exact difference computed
        // above.
        cell.weight = line.diff() != 0 ? 700 : 400;
        return cell;
    }
    case remark: return ErpCell::plain(line.remark);
    }
    return {};
}

// Lines and m_shown have to change together between begin and end of the reset, since the old
// positions may not exist in the new list. The current search stays in force. edited() is sent
// although nothing was typed, so that listeners count again.
void StockCheckSheetModel::setLines(QList<StockCheckLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    refilter();
    endResetModel();
    Q_EMIT edited();
}

// Putting a line in front moves all stored positions by one, hence the rebuild. A line the search
// does not match joins the sheet without being shown. Duplicates are not checked here; contains()
// answers that question.
void StockCheckSheetModel::prependLine(const StockCheckLine &line)
{
    beginResetModel();
    m_lines.prepend(line);
    refilter();
    endResetModel();
    Q_EMIT edited();
}

// Looks through the full sheet, so a product hidden by the search is found too.
bool StockCheckSheetModel::contains(qint64 productId) const
{
    return std::any_of(m_lines.cbegin(), m_lines.cend(),
                       [productId](const StockCheckLine &l) { return l.productId == productId; });
}

// Sends no edited(), because the lines themselves stay as they are.
void StockCheckSheetModel::setSearch(const QString &text)
{
    if (text == m_search)
        return;
    beginResetModel();
    m_search = text;
    refilter();
    endResetModel();
}

// Call it only between beginResetModel and endResetModel, as it changes the row count without
// telling the view. A search of blanks alone is trimmed to nothing and shows all lines.
void StockCheckSheetModel::refilter()
{
    m_shown.clear();
    const QString needle = m_search.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        const StockCheckLine &l = m_lines.at(i);
        if (needle.isEmpty() || l.name.contains(needle) || l.barcode.contains(needle))
            m_shown.append(i);
    }
}

int StockCheckSheetModel::filledCount() const
{
    return int(std::count_if(m_lines.cbegin(), m_lines.cend(),
                             [](const StockCheckLine &l) { return l.actualValue().has_value(); }));
}

StockCheckSheetView::StockCheckSheetView(QWidget *parent)
    : ErpDataTableView(parent)
    , m_sheet(new StockCheckSheetModel(this))
{
    setTableModel(m_sheet);
    // One delegate serves both columns and tells them apart by the index it is given.
    auto *fields = new SheetFieldDelegate(this);
    setItemDelegateForColumn(StockCheckSheetModel::counted, fields);
    setItemDelegateForColumn(StockCheckSheetModel::remark, fields);
    // Opened by a click (below), a key on the current cell, or Tab from the cell before.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    // Focus comes by click, so Tab from a neighbouring widget does not land in the sheet.
    setFocusPolicy(Qt::ClickFocus);
}

QModelIndex StockCheckSheetView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action != MoveNext && action != MovePrevious)
        return ErpDataTableView::moveCursor(action, modifiers);
    // Tab walks the typed cells only: counted, reason, the next line's counted …
    const QModelIndex at = currentIndex();
    const int rows = m_sheet->rowCount();
    if (rows == 0)
        return {};
    // Numbers the typed cells in sequence, two per row: row 1 has slots 2 for counted and 3 for
    // remark. Next from row 0's remark goes from 1 to 2, which is row 1's counted. With no current
    // cell the start is -1, so Next opens slot 0.
    int slot = at.isValid() ? at.row() * 2 + (at.column() == StockCheckSheetModel::remark ? 1 : 0) : -1;
    slot += action == MoveNext ? 1 : -1;
    // Past either end there is no target and no wrapping round to the other end.
    if (slot < 0 || slot >= rows * 2)
        return {};
    return m_sheet->index(slot / 2, slot % 2 == 0 ? StockCheckSheetModel::counted : StockCheckSheetModel::remark);
}

// Opens a typed cell on release of the left button and stops there, so the base class does not see
// that release. Clicks on other cells and other buttons take the normal way.
void StockCheckSheetView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && (index.flags() & Qt::ItemIsEditable)) {
        setCurrentIndex(index);
        edit(index);
        return;
    }
    ErpDataTableView::mouseReleaseEvent(event);
}
