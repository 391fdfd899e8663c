#pragma once

#include "app/state/master/equipment_list_controller.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class CardListView;
class ErpPagedListBody;
class ErpApiClient;
class ErpSession;
class QLabel;
class QLineEdit;
class QToolButton;

// "basic.equipment": the shop's own devices (tills, printers, scanners…) as cards with their status and
// warranty, searched on demand and loaded page by page (an EquipmentListController in an ErpPagedListBody);
// devices are added, edited and deleted (after a question). The page has its own bar and search row and reports
// in snack bars.
//
// Names: "equipmentTitle", "equipmentRefresh", "equipmentAdd", "equipmentSearch", "equipmentSearchClear",
// "equipmentSearchGo", the list body's "equipmentBody", "equipmentError", "equipmentErrorText", "equipmentRetry",
// "equipmentEmpty", and "equipmentList".
class EquipmentPage : public QWidget
{
    Q_OBJECT
public:
    EquipmentPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~EquipmentPage() override;

    QList<QJsonObject> records() const { return m_controller->items(); }
    bool isLoading() const { return m_controller->loading() || m_controller->loadingMore(); }
    bool hasMorePages() const { return m_controller->hasMore(); }
    int total() const { return m_controller->total(); }
    CardListView *list() const { return m_list; }
    EquipmentListController *controller() const { return m_controller; }
    // The face the body shows: "error", "empty" or "list".
    QString bodyState() const;

    // Page 1 anew with the search text; a load still running is superseded.
    QCoro::Task<void> reload();

private:
    QCoro::Task<void> edit(std::optional<QJsonObject> record);
    QCoro::Task<void> remove(QJsonObject record);
    void rebuild();
    QWidget *buildSearch();

    EquipmentListController *m_controller;

    QLabel *m_title = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchClear = nullptr;
    ErpPagedListBody *m_body = nullptr;
    CardListView *m_list = nullptr;
};
