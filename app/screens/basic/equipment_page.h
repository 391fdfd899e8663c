#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class CardListView;
class ErpApiClient;
class ErpSession;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

// "basic.equipment": the shop's own devices (tills, printers, scanners…) as cards with their status and
// warranty, searched on demand and loaded page by page; devices are added, edited and deleted (after a
// question). The page has its own bar and list, keeps the records as the server sent them, asks the server
// directly and reports in snack bars.
//
// Names: "equipmentTitle", "equipmentRefresh", "equipmentAdd", "equipmentSearch", "equipmentSearchClear",
// "equipmentSearchGo", "equipmentBody" (the stack), "equipmentError", "equipmentRetry", "equipmentEmpty",
// "equipmentList".
class EquipmentPage : public QWidget
{
    Q_OBJECT
public:
    // The next page is asked for this close to the end of the list.
    static constexpr int kLoadMoreDistance = 300;
    static constexpr int kPerPage = 20;

    EquipmentPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    const QList<QJsonObject> &records() const { return m_records; }
    bool isLoading() const { return m_loading; }
    bool hasMorePages() const { return m_morePages; }
    int total() const { return m_total; }
    CardListView *list() const { return m_list; }
    // The face the body shows: "error", "empty" or "list".
    QString bodyState() const;

    // Page 1 anew with the search text; a load still running is superseded.
    QCoro::Task<void> reload() { return load(true); }

private:
    QCoro::Task<void> load(bool reset);
    QCoro::Task<void> edit(std::optional<QJsonObject> record);
    QCoro::Task<void> remove(QJsonObject record);
    void onScroll();
    void rebuild();
    QWidget *buildSearch();

    ErpApiClient &m_api;
    QList<QJsonObject> m_records;
    int m_nextPage = 1;
    bool m_loading = false;
    bool m_morePages = true;
    std::optional<QString> m_error;
    int m_total = 0;
    quint64 m_seq = 0;

    QLabel *m_title = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchClear = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_empty = nullptr;
    CardListView *m_list = nullptr;
};
