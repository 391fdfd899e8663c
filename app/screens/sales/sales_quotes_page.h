#pragma once

#include "app/models/sales_quote.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

#include <optional>

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class QComboBox;
class QPushButton;
class QuoteTable;
class SalesQuoteListController;
class ListFigureRow;
class ListPageScaffold;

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
    ListFigureRow *summary() const;

    // "确定作废 <number>（<customer>）吗？" and the note on what stays.
    static QString cancelQuestion(const SalesQuote &quote);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeHeight(int available);
    QCoro::Task<void> confirmCancel(SalesQuote quote);
    QCoro::Task<void> openCreate(std::optional<SalesQuote> quote);

    ErpApiClient &m_api;
    SalesQuoteListController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_create = nullptr;
    QComboBox *m_status = nullptr;

    QuoteTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
