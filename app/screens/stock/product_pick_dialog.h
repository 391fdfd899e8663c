#pragma once

#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <optional>

template <typename T> class ErpDataTable;
class ErpApiClient;
class ErpBusyRing;
class ErpErrorCard;
class ProductPickSearch;
class QLineEdit;
class QStackedWidget;

// "添加商品": a product search over the catalogue (the first 50 matches of the name or barcode typed, searched on
// Enter or the search button, and once when the dialog opens). A click on a result closes the dialog with it;
// "取消" or any other way out closes it with nothing. A failed search is said with "重试" in the list's place.
class ProductPickDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    static constexpr int kResultLimit = 50;

    explicit ProductPickDialog(ErpApiClient &api, QWidget *parent = nullptr);
    ~ProductPickDialog() override;

    // Opens the dialog over parent and answers the picked product as {"product": …}, or none.
    static QCoro::Task<std::optional<QJsonObject>> ask(QWidget *parent, ErpApiClient &api);

    bool isLoading() const;
    QList<QJsonObject> results() const { return m_results; }
    std::optional<QJsonObject> picked() const { return m_picked; }
    // The failure of the last search, shown over the list.
    std::optional<QString> error() const { return m_error; }

private:
    void search();
    void redraw();

    ProductPickSearch *m_searches;
    QList<QJsonObject> m_results;
    std::optional<QJsonObject> m_picked;
    std::optional<QString> m_error;

    QLineEdit *m_search = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    ErpDataTable<QJsonObject> *m_list = nullptr;
    ErpErrorCard *m_failed = nullptr;
};
