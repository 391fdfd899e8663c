/*
 * Keeps one conversation current by polling it and sends messages into it. start() runs the timer
 * and a shown read, tick() adds quiet reads, and send() reads again after an accepted message or
 * one whose outcome is unknown. The reads all go through load(), where m_seq decides whose answer
 * counts and m_reading tells tick() to hold back. After dispose() the object stays inert, and each
 * resumed coroutine checks for that and for its own deletion before touching a member.
 */
#include "cloud_chat_controller.h"

#include "app/models/cloud_readers.h"
#include "app/state/list/action_outcome.h"
#include "erp_core/api/erp_api_client.h"

#include <QPointer>
#include <QTimer>

CloudChatController::CloudChatController(ErpApiClient &api, qint64 chatId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_chatId(chatId)
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("cloudChatTimer"));
    m_timer->setInterval(kReloadInterval);
    connect(m_timer, &QTimer::timeout, this, &CloudChatController::tick);
}

CloudChatController::~CloudChatController()
{
    dispose();
}

QString CloudChatController::path() const
{
    return QStringLiteral("/cloud-market/chats/") + QString::number(m_chatId);
}

void CloudChatController::start()
{
    if (m_disposed)
        return;
    m_timer->start();
    load(false);
}

void CloudChatController::dispose()
{
    m_disposed = true;
    m_timer->stop();
}

void CloudChatController::tick()
{
    // A quiet read started here would supersede the one running. With answers taking 25 seconds
    // and a tick every 20, no read would ever land.
    if (m_disposed || m_reading)
        return;
    load(true);
}

QCoro::Task<void> CloudChatController::load(bool silent)
{
    QPointer<CloudChatController> self(this);
    if (m_disposed)
        co_return;
    const quint64 seq = ++m_seq;
    m_reading = true;
    // A quiet read leaves both flags as they are. If it supersedes a shown read, the progress
    // stays visible and its answer still moves to the newest message.
    if (!silent) {
        m_shownAsked = true;
        m_loading = true;
        Q_EMIT changed();
    }
    ErpApiClient &api = m_api;
    const ApiResult result = co_await api.get(path());
    // A superseded read must not clear m_reading or m_loading, since they now belong to the newer
    // read.
    if (!self || m_disposed || seq != m_seq)
        co_return; // the page went, or a newer read answers instead
    m_reading = false;
    m_loading = false;
    const bool shown = m_shownAsked;
    // Cleared before the result is looked at, so a failed read uses up the request as well.
    m_shownAsked = false;
    if (!result.ok()) {
        m_error = result.userMessage();
        Q_EMIT changed();
        co_return;
    }
    QList<CloudChatMessageItem> next;
    for (const QJsonObject &o : cloud::itemsOf(result.value()))
        next.append(CloudChatMessageItem::fromJson(o));
    // Compared before m_messages is replaced. The last id catches a list of unchanged length: 50
    // messages ending at id 90, then 50 ending at id 91, count as moved. A change inside an older
    // message does not.
    const bool moved = next.size() != m_messages.size() ||
                       (!next.isEmpty() && !m_messages.isEmpty() && next.last().id != m_messages.last().id);
    m_error.reset();
    m_messages = std::move(next);
    ++m_revision;
    Q_EMIT changed();
    if (moved || shown)
        Q_EMIT newestDue();
}

QCoro::Task<void> CloudChatController::send(QString text)
{
    QPointer<CloudChatController> self(this);
    text = text.trimmed();
    if (text.isEmpty() || m_sending || m_disposed)
        co_return;
    m_sending = true;
    Q_EMIT changed();
    ErpApiClient &api = m_api;
    const QString to = path() + QStringLiteral("/messages");
    const QJsonObject body{{QStringLiteral("content"), text}};
    const ApiResult result = co_await api.post(to, body, false);
    if (!self || m_disposed)
        co_return;
    if (result.ok()) {
        // An accepted message frees sending before the read that fetches it, so a slow read does
        // not hold up the next message.
        m_sending = false;
        Q_EMIT changed();
        Q_EMIT sent();
        co_await load(true);
        co_return;
    }
    const ApiException error = *result.error;
    if (error.outcomeUnknown()) {
        // The message may have gone through: it is offered again only once the conversation shows whether it did.
        co_await load(true);
        if (!self || m_disposed)
            co_return;
    }
    const QString readAgain = QStringLiteral("已重新读取会话");
    const QString message = error.outcomeUnknown() ? outcomeUnknownMessage(error, readAgain) : error.userMessage();
    m_sending = false;
    Q_EMIT changed();
    Q_EMIT sendFailed(message);
}
