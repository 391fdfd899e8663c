#pragma once

#include "app/models/purchase.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <optional>

class ErpEmptyState;
class ErpErrorCard;
class PurchaseListController;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The choice of the completed purchase a return is made against, over the create page's own purchase list
// (its first page only). Typing searches as the list does; the field opens with the keyword still in force.
// A list that failed to load says so with "重试", never as "nothing to choose". Accepted with the tapped
// purchase; any other way out answers nothing.
class PurchasePickerDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    PurchasePickerDialog(PurchaseListController &purchases, QWidget *parent = nullptr);

    std::optional<Purchase> chosen() const { return m_chosen; }
    QLineEdit *searchField() const { return m_search; }
    ErpDataTable<Purchase> *table() const { return m_table; }
    // Which face shows: "loading", "rows", "error", "empty".
    QString face() const;

    // Takes the row as a tap on it does.
    void choose(const Purchase &purchase);

private:
    void follow();

    PurchaseListController &m_purchases;
    std::optional<Purchase> m_chosen;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_faces = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_rows = nullptr;
    QLabel *m_rowsError = nullptr;
    ErpDataTable<Purchase> *m_table = nullptr;
    ErpErrorCard *m_error = nullptr;
    ErpEmptyState *m_empty = nullptr;
};
