#pragma once

#include "app/models/erp_option.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;

// The departments and positions a staff account may be given: GET "/system/user-options", read by the user editor
// once per opening. Loading until the first answer; a newer read supersedes an older one, whose answer is dropped.
// A failure keeps what an earlier answer brought.
class UserOptionsController : public QObject
{
    Q_OBJECT
public:
    UserOptionsController(ErpApiClient &api, QObject *parent);

    bool loading() const { return m_loading; }
    // The failure of the last read as the user reads it.
    std::optional<QString> error() const { return m_error; }
    QList<ErpOption> departments() const { return m_departments; }
    QList<ErpOption> positions() const { return m_positions; }

    // Answers when this read's answer is in (or was superseded); changed() follows an answer that counts.
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    ErpApiClient &m_api;
    QList<ErpOption> m_departments;
    QList<ErpOption> m_positions;
    bool m_loading = true;
    std::optional<QString> m_error;
    quint64 m_seq = 0;
};
