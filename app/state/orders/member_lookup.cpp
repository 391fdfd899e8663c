#include "member_lookup.h"

#include "app/models/customer.h"

#include <QPointer>

MemberLookup::MemberLookup(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

void MemberLookup::clear()
{
    ++m_seq;
    if (m_answer.status == Status::none && m_answer.id == 0)
        return;
    m_answer = Answer{};
    Q_EMIT changed();
}

QCoro::Task<MemberLookup::Answer> MemberLookup::lookUp(qint64 id)
{
    if (m_answer.id == id && (m_answer.status == Status::found || m_answer.status == Status::missing)) {
        const Answer held = m_answer;
        co_return held;
    }
    QPointer<MemberLookup> self(this);
    const quint64 seq = ++m_seq;
    m_answer = Answer{id, Status::looking, {}, {}, {}};
    Q_EMIT changed();
    Answer answer{id, Status::missing, {}, {}, {}};
    // The list has no search by number: its pages are read in turn, and the read stops at the record.
    for (int page = 1;; ++page) {
        const ApiQuery query{{QStringLiteral("page"), QString::number(page)},
                             {QStringLiteral("per_page"), QString::number(kPerPage)}};
        const ApiResult result = co_await m_api.get(QStringLiteral("/master/customers"), query);
        if (!self || seq != m_seq)
            co_return Answer{id, Status::none, {}, {}, {}};
        if (!result.ok()) {
            answer = Answer{id, Status::failed, {}, {}, result.userMessage()};
            break;
        }
        const QList<QJsonObject> rows = ErpApiClient::extractList(result.value());
        bool found = false;
        for (const QJsonObject &row : rows) {
            // An id that is not a number names nobody.
            if (!row.value(QStringLiteral("id")).isDouble())
                continue;
            const Customer c = Customer::fromJson(row);
            if (c.id == id) {
                answer = Answer{id, Status::found, c.name, c.memberNo, {}};
                found = true;
                break;
            }
        }
        // The pages end with the last one the server names, or with an empty one (a server that names none).
        if (found || rows.isEmpty() || page >= ErpApiClient::extractPagination(result.value()).lastPage)
            break;
        if (page >= kMostPages) {
            answer = Answer{id,
                            Status::failed,
                            {},
                            {},
                            QStringLiteral("客户档案超过 %1 条，未能核对这个编号").arg(kPerPage * kMostPages)};
            break;
        }
    }
    m_answer = answer;
    Q_EMIT changed();
    co_return answer;
}
