#pragma once

#include "app/models/crm_extra.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;

// The data of the CRM dashboards: follow-ups, opportunities, promotions, performance targets and the sales
// ranking, fetched as one batch of five requests in flight together and applied in one step when the last has
// answered. Each list keeps its own failure: a failed request leaves its list as it was (empty before its first
// success) and says why, while the others are replaced. changed() is emitted once as a batch starts and once as
// it ends. Each dashboard page owns one.
class CrmExtraController : public QObject
{
    Q_OBJECT
public:
    // One list of the batch: its records, its failure in the last batch, and the server's count when it said
    // one (the batch asks for no page, so a list holds what the server answers by default).
    template <typename T> struct List {
        QList<T> rows;
        std::optional<QString> error;
        int total = 0;
        bool loaded = false;
        // The server has more than the list holds.
        bool capped() const { return total > rows.size(); }
    };

    explicit CrmExtraController(ErpApiClient &api, QObject *parent = nullptr);

    const List<crm_extra::CrmFollowUp> &followUps() const { return m_followUps; }
    const List<crm_extra::CrmPromotion> &promotions() const { return m_promotions; }
    const List<crm_extra::PerformanceTarget> &targets() const { return m_targets; }
    const List<crm_extra::SalesRankingRow> &ranking() const { return m_ranking; }
    bool loading() const { return m_loading; }
    // The follow-ups request's message when every request of the last batch failed.
    std::optional<QString> error() const { return m_error; }

    // The batch; a call while one runs sends nothing.
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    ErpApiClient &m_api;
    List<crm_extra::CrmFollowUp> m_followUps;
    List<crm_extra::CrmPromotion> m_promotions;
    List<crm_extra::PerformanceTarget> m_targets;
    List<crm_extra::SalesRankingRow> m_ranking;
    bool m_loading = false;
    std::optional<QString> m_error;
};
