#pragma once

#include "app/models/partner_statement.h"
#include "erp_ui/layout/erp_page.h"

#include <QList>

class CardListView;
class ErpApiClient;
class ErpChipGroup;
class ErpPagedListBody;
class ErpSession;
class ErpStatCard;
class ListPageScaffold;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class StatementController;
template <typename T> class ErpDataTable;

// "finance.statements": the customers' or the suppliers' statements. On the left the partners the server lists
// with what each still owes or is owed, narrowed by name or phone; on the right the statement of the partner
// opened: its opening and closing balance, what arose and what was settled, and its movements line by line.
class StatementPage : public ErpPage
{
    Q_OBJECT
public:
    static constexpr int kPartnerListWidth = 300;

    // partnerKind: the kind shown first ("customer" or "supplier").
    StatementPage(ErpApiClient &api, ErpSession &session, const QString &partnerKind, QWidget *parent = nullptr);
    StatementPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~StatementPage() override;

    StatementController *controller() const { return m_controller; }
    CardListView *partnerList() const { return m_list; }
    ErpPagedListBody *partnerBody() const { return m_partnerBody; }
    ErpPagedListBody *detailBody() const { return m_detailBody; }
    ErpDataTable<StatementLine> *linesTable() const { return m_lines; }
    // The partners the list shows now, in order.
    const QList<StatementPartnerRow> &shownPartners() const { return m_shown; }
    // Whether the list's entry of row is drawn as the partner opened.
    bool highlighted(int row) const;

    // An entry's height and the texts it shows.
    static int entryHeight(const StatementPartnerRow &partner);
    static QString entryName(const StatementPartnerRow &partner);

private:
    QWidget *buildKindRow();
    QWidget *buildPartnerCard();
    QWidget *buildDetailPane();
    void rebuild();
    void rebuildPartners();
    void rebuildDetail();

    StatementController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    ErpChipGroup *m_kinds = nullptr;
    QLabel *m_count = nullptr;
    QLineEdit *m_search = nullptr;
    CardListView *m_list = nullptr;
    ErpPagedListBody *m_partnerBody = nullptr;
    ErpPagedListBody *m_detailBody = nullptr;
    ErpStatCard *m_opening = nullptr;
    ErpStatCard *m_debit = nullptr;
    ErpStatCard *m_closing = nullptr;
    QStackedWidget *m_linesStack = nullptr;
    ErpDataTable<StatementLine> *m_lines = nullptr;
    QList<StatementPartnerRow> m_shown;
    bool m_linesTaken = false;
};
