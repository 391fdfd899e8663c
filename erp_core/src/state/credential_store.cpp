/*
 * Stores, reads and deletes secrets through keychain jobs, each awaited in runJob() under a time
 * limit. A refusal or a missing answer switches the object to memory-only mode, and later calls
 * then use m_memory without starting a job. The backend is chosen at the start of each call,
 * before it suspends. After each wait a QPointer check comes before any member is touched, since
 * the store may be destroyed meanwhile.
 */
#include "credential_store.h"

#include "erp_core/util/erp_log.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

struct JobOutcome {
    bool answered = false; // false: no answer within the limit
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};

// Runs one job with a time bound. The job deletes itself when it ends; one that never ends is left to
// itself (deleting a job with a pending backend call would free what the backend still writes to).
QCoro::Task<JobOutcome> runJob(QKeychain::Job *job, std::chrono::milliseconds limit)
{
    erp_detail::KeychainRelay relay;
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // The relay is the connection's context object: once this coroutine ends and destroys it, a
    // job that finishes late no longer reaches the lambda and its dangling reference.
    QObject::connect(job, &QKeychain::Job::finished, &relay, [&relay](QKeychain::Job *j) {
        relay.error = j->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            relay.text = read->textData();
        relay.done = true;
        emit relay.finished();
    });
    QTimer timer;
    timer.setSingleShot(true);
    // The timeout emits the same signal but leaves done false, which is how the two endings are
    // told apart.
    QObject::connect(&timer, &QTimer::timeout, &relay, &erp_detail::KeychainRelay::finished);
    timer.start(limit);
    job->start();
    // A job that finished inside start() has already emitted, so waiting here would last until the
    // timer fires.
    if (!relay.done)
        co_await qCoro(&relay, &erp_detail::KeychainRelay::finished);
    JobOutcome out;
    out.answered = relay.done;
    out.error = QKeychain::Error(relay.error);
    out.text = relay.text;
    co_return out;
}

} // namespace

CredentialStore::CredentialStore(QString service, Backend backend, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_backend(backend)
{
}

// One-way: nothing sets the backend to System again, so one timeout is not paid for on every later
// call.
void CredentialStore::fallBackToMemory()
{
    m_backend = Backend::MemoryOnly;
}

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key)
{
    if (m_backend == Backend::MemoryOnly) {
        std::optional<QString> held;
        if (m_memory.contains(key))
            held = m_memory.value(key);
        co_return held;
    }
    QPointer<CredentialStore> self(this);
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobOutcome out = co_await runJob(job, m_limit);
    if (!self)
        co_return std::nullopt;
    if (out.answered && out.error == QKeychain::NoError) {
        qCDebug(lcErpCredentials) << "read: found";
        std::optional<QString> found = out.text;
        co_return found;
    }
    // A missing entry is a normal answer and keeps the system backend in use.
    if (!out.answered || out.error != QKeychain::EntryNotFound) {
        qCDebug(lcErpCredentials) << "read:" << (out.answered ? "refused" : "no answer")
                                  << "- kept in memory from now on";
        fallBackToMemory();
    } else {
        qCDebug(lcErpCredentials) << "read: nothing stored";
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CredentialStore::write(QString key, QString secret)
{
    if (m_backend == Backend::MemoryOnly) {
        qCDebug(lcErpCredentials) << "write: no credential store - kept for this run only";
        m_memory.insert(key, secret);
        co_return false;
    }
    QPointer<CredentialStore> self(this);
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    const JobOutcome out = co_await runJob(job, m_limit);
    if (!self)
        co_return false;
    if (out.answered && out.error == QKeychain::NoError) {
        qCDebug(lcErpCredentials) << "write: stored";
        co_return true;
    }
    qCDebug(lcErpCredentials) << "write:" << (out.answered ? "refused" : "no answer") << "- kept for this run only";
    // Both steps belong together: read() looks in m_memory only in memory-only mode.
    fallBackToMemory();
    m_memory.insert(key, secret);
    co_return false;
}

QCoro::Task<void> CredentialStore::remove(QString key)
{
    // Done before the first suspension, so the copy in memory goes whatever the keychain answers.
    m_memory.remove(key);
    if (m_backend == Backend::MemoryOnly)
        co_return;
    QPointer<CredentialStore> self(this);
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobOutcome out = co_await runJob(job, m_limit);
    if (!self)
        co_return;
    // Deleting a key that was never stored counts as success.
    if (!out.answered || (out.error != QKeychain::NoError && out.error != QKeychain::EntryNotFound)) {
        qCDebug(lcErpCredentials) << "remove:" << (out.answered ? "refused" : "no answer");
        fallBackToMemory();
    } else {
        qCDebug(lcErpCredentials) << "remove: done";
    }
}
