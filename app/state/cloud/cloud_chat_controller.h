#pragma once

#include "app/models/cloud_chat.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class ErpApiClient;
class QTimer;

// One market conversation while its page is open: its messages, read at once and then quietly every
// kReloadInterval, and the store's answers sent into it.
//
// Reads are numbered and only the newest one's answer is taken, so a slow quiet read can never put back an older
// conversation over a message just sent. A quiet read that fails still replaces the messages by its failure
// (they stay held and show again after the next read that succeeds). One message is sent at a time; its outcome
// never known (no answer, a server failure) is followed by a read of the conversation before it can be sent again.
// Once disposed nothing is sent and no answer is taken.
class CloudChatController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReloadInterval{20000};

    CloudChatController(ErpApiClient &api, qint64 chatId, QObject *parent = nullptr);
    ~CloudChatController() override;

    qint64 chatId() const { return m_chatId; }
    QList<CloudChatMessageItem> messages() const { return m_messages; }
    // A shown (not quiet) read runs.
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    // The user message of the last failed read; none after one succeeds.
    std::optional<QString> error() const { return m_error; }
    // Counts the answers whose messages were taken.
    quint64 revision() const { return m_revision; }
    bool isDisposed() const { return m_disposed; }
    // The quiet reload ("cloudChatTimer"); a tick while a read runs is skipped, since that read brings the news.
    QTimer *timer() const { return m_timer; }

    // The first shown read, and the quiet reloads from now on.
    void start();
    // A read of the conversation; silent shows no progress. It supersedes any read still running.
    QCoro::Task<void> load(bool silent = false);
    // Sends text with blanks around it removed; nothing when that is empty or a message is being sent.
    QCoro::Task<void> send(QString text);
    void dispose();

Q_SIGNALS:
    void changed();
    // A read was taken that changed the conversation or was asked for to be shown: the newest message is due.
    void newestDue();
    // The server took the message: the input can be cleared.
    void sent();
    // The message was not taken, or whether it was is not known (the conversation has been read again).
    void sendFailed(const QString &message);

private:
    void tick();
    QString path() const;

    ErpApiClient &m_api;
    qint64 m_chatId;
    QTimer *m_timer;
    QList<CloudChatMessageItem> m_messages;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_sending = false;
    bool m_disposed = false;
    // A shown read was asked for since the last answer taken: that answer moves to the newest message.
    bool m_shownAsked = false;
    quint64 m_seq = 0;
    quint64 m_revision = 0;
    bool m_reading = false; // the newest read has not answered yet
};
