/*
 * Shows the rows of a purchase list controller that the dialog does not own, so that one purchase
 * can be picked. Typing sends the keyword to the controller, whose changed signal leads back to
 * follow(), which refills the table and picks one of four stacked faces. A tapped row goes through
 * choose(), which stores the purchase and accepts the dialog; the caller reads chosen()
 * afterwards. The controller is held by reference and has to outlive the dialog, and its keyword
 * stays in force after closing.
 */
#include "purchase_picker_dialog.h"

#include "app/state/purchases/purchase_list_controller.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Used for the frame and again for the spare height at the end of the constructor; the two have to
// agree.
constexpr int kPickerHeight = 560;
// A purchase without an order number is named by its id: id 57 gives "#57".
QString orNumber(const Purchase &p)
{
    return p.orderNo.isEmpty() ? QStringLiteral("#") + QString::number(p.id) : p.orderNo;
}

// Two columns: the purchase on two lines (number and supplier above; warehouse, item count and
// date below) and its amount. An empty supplier name becomes a dash, an empty warehouse name
// leaves the second line starting at the dot.
QList<ErpColumn<Purchase>> pickerColumns()
{
    QList<ErpColumn<Purchase>> cols;
    cols.append({QStringLiteral("采购单"), 420,
                 [](const Purchase &p) {
                     const QString supplier = p.supplierName.isEmpty() ? QStringLiteral("—") : p.supplierName;
                     const QString second = p.warehouseName + QStringLiteral(" · ") + QString::number(p.itemCount) +
                                            QStringLiteral(" 项 · ") + p.dateOnly();
                     return ErpCell::twoLine(orNumber(p) + QStringLiteral("  ") + supplier, second, QColor(),
                                             ErpTheme::semantic().textFaint);
                 },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("金额"), 140,
                 [](const Purchase &p) {
                     return ErpCell::mono(QStringLiteral("¥") + ErpMoney::formatNumber(p.totalAmount), QColor(), 12);
                 },
                 Qt::AlignRight | Qt::AlignVCenter});
    return cols;
}
} // namespace

PurchasePickerDialog::PurchasePickerDialog(PurchaseListController &purchases, QWidget *parent)
    : ErpDialogFrame(760, kPickerHeight, 24, parent)
    , m_purchases(purchases)
{
    setObjectName(QStringLiteral("purchaseReturnPicker"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *icon = new QLabel;
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("receipt_long"), ErpTheme::brand(), 20, devicePixelRatioF()));
    addHeader(icon, QStringLiteral("选择原采购单"));
    setHeaderSubtitle(QStringLiteral("仅显示已完成入库的单"));

    ErpSearchField search = erpSearchField(QStringLiteral("搜单号 / 供应商"), QStringLiteral("purchaseReturnPicker"));
    m_search = search.edit;
    m_search->setFixedWidth(220);
    // The rows stand filtered by the keyword of an earlier opening: the field says which.
    m_search->setText(m_purchases.keyword());
    search.clear->setVisible(!m_search->text().isEmpty());
    // textEdited fires for the user's typing, not for setText() or clear(), so filling in the old
    // keyword above starts no search.
    connect(m_search, &QLineEdit::textEdited, this, [this, clear = search.clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        m_purchases.search(text);
    });
    // clear() emits no textEdited, so the button's visibility and the search for an empty keyword
    // have to be done by hand here.
    connect(search.clear, &QAction::triggered, this, [this, clear = search.clear] {
        m_search->clear();
        clear->setVisible(false);
        m_purchases.search(QString());
    });
    setHeaderTrailing(m_search);

    QVBoxLayout *body = addBody({0, 0, 0, 0}, false);
    m_faces = new QStackedWidget;
    m_faces->setMinimumHeight(360);

    m_loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new ErpBusyRing(28, 3, ErpTheme::brand()), 0, Qt::AlignCenter);
    loadingColumn->addStretch();
    m_faces->addWidget(m_loading);

    m_rows = new QWidget;
    auto *rowsColumn = new QVBoxLayout(m_rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    // This label sits above the table on the rows face, so a failed reload can be reported without
    // taking the rows away.
    m_rowsError = erpLabel(QString(), ErpText::bodySmall(), c.dangerColor);
    m_rowsError->setObjectName(QStringLiteral("purchaseReturnPickerRowsError"));
    m_rowsError->setContentsMargins(16, 6, 16, 6);
    m_rowsError->setWordWrap(true);
    rowsColumn->addWidget(m_rowsError);
    m_table = new ErpDataTable<Purchase>(pickerColumns());
    m_table->setObjectName(QStringLiteral("purchaseReturnPickerTable"));
    m_table->setOnRowTap([this](const Purchase &p) { choose(p); });
    rowsColumn->addWidget(m_table, 1);
    m_faces->addWidget(m_rows);

    m_error = new ErpErrorCard;
    m_error->setObjectName(QStringLiteral("purchaseReturnPickerError"));
    connect(m_error, &ErpErrorCard::retry, this, [this] { m_purchases.refresh(); });
    // The stacked page is this host, not the card centred in it. follow() therefore reaches the
    // page through the card's parentWidget(); putting another widget between the two would break
    // that.
    auto *errorHost = new QWidget;
    auto *errorColumn = new QVBoxLayout(errorHost);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->addWidget(m_error, 0, Qt::AlignCenter);
    m_faces->addWidget(errorHost);

    m_empty = new ErpEmptyState(QStringLiteral("没有可选的采购单"),
                                QStringLiteral("只有状态为「已完成入库」的采购单才能发起退货"),
                                ErpIcons::icon(QStringLiteral("receipt_long"), c.textFaint, 40));
    m_empty->setObjectName(QStringLiteral("purchaseReturnPickerEmpty"));
    m_empty->setCompact(true);
    m_faces->addWidget(m_empty);
    body->addWidget(m_faces, 1);
    // As tall as the frame allows (760 × 560), so that a page of rows shows without its last one cut.
    if (const int spare = kPickerHeight - sizeHint().height(); spare > 0)
        m_faces->setMinimumHeight(m_faces->minimumHeight() + spare);

    // The controller may already hold rows or an error from before the dialog opened, and no
    // signal would come for those, so follow() also runs once directly.
    connect(&m_purchases, &PaginatedListBase::changed, this, &PurchasePickerDialog::follow);
    follow();
    // Focus is set once the event loop runs again. The field is the timer's context, so nothing
    // happens if it is gone by then.
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(); });
}

// The error page has no member of its own, so it is what remains when the other three do not
// match.
QString PurchasePickerDialog::face() const
{
    QWidget *shown = m_faces->currentWidget();
    if (shown == m_loading)
        return QStringLiteral("loading");
    if (shown == m_rows)
        return QStringLiteral("rows");
    if (shown == m_empty)
        return QStringLiteral("empty");
    return QStringLiteral("error");
}

// The purchase is stored before accept(), because whoever waits for the dialog may read chosen()
// as soon as it finishes.
void PurchasePickerDialog::choose(const Purchase &purchase)
{
    m_chosen = purchase;
    accept();
}

// The order of the tests decides the face. Rows come first, so 20 rows with a failed reload stay
// visible under the error text. With no rows, a running load, or a list neither loaded nor failed
// yet, shows the ring; then an error shows its card; a loaded list with 0 rows and no error is the
// empty face.
void PurchasePickerDialog::follow()
{
    const PurchaseListController &c = m_purchases;
    m_table->setRows(c.items());
    const std::optional<QString> error = c.error();
    if (c.count() > 0) {
        // Rows already shown stay; a failed reload is said over them.
        m_rowsError->setText(error.value_or(QString()));
        m_rowsError->setVisible(error.has_value());
        m_faces->setCurrentWidget(m_rows);
    } else if (c.loading() || (!c.loaded() && !error)) {
        m_faces->setCurrentWidget(m_loading);
    } else if (error) {
        m_error->setMessage(*error);
        m_faces->setCurrentWidget(m_error->parentWidget());
    } else {
        m_faces->setCurrentWidget(m_empty);
    }
}
