#pragma once

#include "erp_core/api/erp_api_client.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

// Whose points a number names, before the points adjustment sends it: the member is named by the number (编号) of
// its customer record, which the customers page shows. Reads "/master/customers" page by page until the record
// turns up or the pages end; a newer look-up supersedes a running one, whose late answers are dropped.
class MemberLookup : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 100;
    // The pages read at most: beyond them the number is said to be unchecked, not missing.
    static constexpr int kMostPages = 50;

    enum class Status { none, looking, found, missing, failed };
    struct Answer {
        qint64 id = 0;
        Status status = Status::none;
        QString name;
        QString memberNo;
        QString error; // of a failed read
    };

    explicit MemberLookup(ErpApiClient &api, QObject *parent = nullptr);

    // The answer for the number asked last (none after clear()).
    Answer answer() const { return m_answer; }
    // Whether the member of this number is known and named: found, not merely looked for.
    bool names(qint64 id) const { return m_answer.id == id && m_answer.status == Status::found; }
    // Forgets the answer (the number was changed) and drops a running read.
    void clear();

    // The answer for the number: the one held when it was found or known missing, else a read. A superseded read
    // answers Status::none.
    QCoro::Task<Answer> lookUp(qint64 id);

Q_SIGNALS:
    void changed();

private:
    ErpApiClient &m_api;
    Answer m_answer;
    quint64 m_seq = 0;
};
