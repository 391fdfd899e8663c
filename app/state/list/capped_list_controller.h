#pragma once

#include "app/state/list/whole_list_controller.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// A whole list read as one GET of a path capped at kPerPage rows ("per_page" 200), not paged; capped() says when
// the server holds more.
class CappedListController : public WholeListController
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 200;

protected:
    CappedListController(ErpApiClient &api, QString path, QObject *parent);
    // The object elements of the answer's list, at most kPerPage of them.
    virtual void take(const QList<QJsonObject> &rows) = 0;

private:
    QCoro::Task<ApiResult> fetch() final;
    void take(const QJsonObject &body) final;

    QString m_path;
};
