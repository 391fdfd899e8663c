#pragma once

#include "app/models/sales_quote.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

#include <optional>

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ErpStatCard;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QuoteTable;
class SalesQuoteListController;
class ListFigureRow;

// "sales.quotes": the store's quotations, 20 a page, narrowed by a keyword and a status; three figures over the
// loaded rows; cancelling a quotation the server still lets cancel (after a question); and the entry page of a
// new quotation, empty or prefilled from a listed one. The list is read again whenever the entry page closes.
// Created once by the shell.
class SalesQuotesPage : public ErpPage
{
    Q_OBJECT
public:
    // The body needs this much height to give the list what is left; below it the page scrolls as a whole and
    // the list keeps kShortListHeight.
    static constexpr int kTallFrom = 520;
    static constexpr int kShortListHeight = 380;

    SalesQuotesPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~SalesQuotesPage() override;

    SalesQuoteListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    QuoteTable *table() const { return m_table; }
    ListFigureRow *summary() const { return m_summary; }

    // "确定作废 <number>（<customer>）吗？" and the note on what stays.
    static QString cancelQuestion(const SalesQuote &quote);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *buildBody();
    void rebuild();
    void clearFiltersAndField();
    void placeHeight(int available);
    QCoro::Task<void> confirmCancel(SalesQuote quote);
    QCoro::Task<void> openCreate(std::optional<SalesQuote> quote);

    ErpApiClient &m_api;
    SalesQuoteListController *m_controller;

    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchClear = nullptr;
    QComboBox *m_status = nullptr;
    QPushButton *m_clearFilters = nullptr;

    ListFigureRow *m_summary = nullptr;
    ErpStatCard *m_statTotal = nullptr;
    ErpStatCard *m_statOpen = nullptr;
    ErpStatCard *m_statAmount = nullptr;

    QuoteTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
