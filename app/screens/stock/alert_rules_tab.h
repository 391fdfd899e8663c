#pragma once

#include "app/models/stock_alert.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class AlertRuleListController;
class ErpApiClient;
class ErpPagedListBody;
class ListPageScaffold;
class QPushButton;

// The alert rules as the rules tab lists them, with their edit and delete buttons (both off while the rule's
// removal runs).
class AlertRuleTable : public ErpDataTable<StockAlertRule>
{
public:
    enum Column { Product, Min, Max, Reorder, Status, Steps };

    using Step = std::function<void(const StockAlertRule &)>;
    using BusyTest = std::function<bool(qint64 id)>;

    AlertRuleTable(Step onEdit, Step onRemove, BusyTest isBusy, QWidget *parent = nullptr);
    static QList<ErpColumn<StockAlertRule>> columns(Step onEdit, Step onRemove, BusyTest isBusy);
};

// The tab "预警规则": three figures and "新建规则", the note that a rule holds for a product in every warehouse,
// and the table of the rules. Removing asks first; editing and creating open AlertRuleDialog, whose save has
// already read the list again when it closes.
class AlertRulesTab : public QWidget
{
    Q_OBJECT
public:
    AlertRulesTab(ErpApiClient &api, AlertRuleListController &list, QWidget *parent = nullptr);

    ErpPagedListBody *listBody() const { return m_body; }
    AlertRuleTable *table() const { return m_table; }

    // The removal question: "删除后「" + the rule's scope + "」不再触发库存预警。"
    static QString removeQuestion(const StockAlertRule &rule);

private:
    void rebuild();
    void openEditor(std::optional<StockAlertRule> existing);
    QCoro::Task<void> remove(StockAlertRule rule);

    ErpApiClient &m_api;
    AlertRuleListController &m_list;
    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_create = nullptr;
    AlertRuleTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
