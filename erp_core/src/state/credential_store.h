#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// Secrets (the sign-in token) in the system credential store, through qtkeychain. When the credential store
// does not answer (no backend, an error, or no answer within the limit), secrets are kept in memory for the
// rest of this run only; there is never a plaintext fallback.
class CredentialStore : public QObject
{
    Q_OBJECT
public:
    enum class Backend { System, MemoryOnly };

    // A hung keyring must not hang start-up.
    static constexpr std::chrono::milliseconds kDefaultLimit{5000};

    static QString defaultService() { return QStringLiteral("tarvic_quarn"); }

    explicit CredentialStore(QString service = defaultService(), Backend backend = Backend::System,
                             QObject *parent = nullptr);

    // None when nothing is stored under key (or the credential store does not answer).
    QCoro::Task<std::optional<QString>> read(QString key);
    // Answers whether the secret went to the system store (false: kept for this run only).
    QCoro::Task<bool> write(QString key, QString secret);
    QCoro::Task<void> remove(QString key);

    QString service() const { return m_service; }
    // True once the system store was found unreachable, or when built memory-only.
    bool isMemoryOnly() const { return m_backend == Backend::MemoryOnly; }
    void setLimit(std::chrono::milliseconds limit) { m_limit = limit; }

private:
    void fallBackToMemory();

    QString m_service;
    Backend m_backend;
    std::chrono::milliseconds m_limit = kDefaultLimit;
    QHash<QString, QString> m_memory;
};

namespace erp_detail {
// Carries the outcome of one keychain job to the coroutine that waits on it.
class KeychainRelay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
    int error = 0;
    QString text;
Q_SIGNALS:
    void finished();
};
} // namespace erp_detail
