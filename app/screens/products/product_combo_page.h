#pragma once

#include "erp_ui/layout/erp_page.h"

#include <QSet>

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class ProductComboListController;
class QComboBox;
class QLineEdit;
class QScrollArea;
template <typename T> class ErpDataTable;
struct ProductCombo;

// "basic.combos": the product combinations, 50 a page, filtered by sale state and name; a combination's lines
// in a dialog; switching one on or off sale (its row's buttons wait until the list shows the outcome).
// Composition and prices are edited in the web console.
//
// Names: "comboRefresh", "comboSearch", "comboState", "comboClearFilters", "comboStats", "comboTotalCard",
// "comboActiveCard", "comboTable", "comboScroll" and the list body's "combo…" parts.
class ProductComboPage : public ErpPage
{
    Q_OBJECT
public:
    // Below this body height the statistics, table and footer scroll as a whole, the table kShortTableHeight high.
    static constexpr int kFillFrom = 520;
    static constexpr int kShortTableHeight = 380;

    ProductComboPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~ProductComboPage() override;

    ProductComboListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    ErpDataTable<ProductCombo> *table() const { return m_table; }
    bool isSwitching(qint64 id) const { return m_switching.contains(id); }
    // The body is too short: its parts scroll together and the table keeps kShortTableHeight.
    bool scrollsAsWhole() const { return m_short; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void clearFilters();
    void showDetail(const ProductCombo &combo);
    void toggle(const ProductCombo &combo);
    void fitHeight();

    ProductComboListController *m_controller;
    QSet<qint64> m_switching;
    bool m_short = false;
    ListPageScaffold *m_parts = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_state = nullptr;
    ErpDataTable<ProductCombo> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
};
