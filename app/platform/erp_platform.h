#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// The platform services the application reaches. The desktop runner registers each one once, in a fixed
// order, before the application's entry point runs. The registry lives as a child of the application object.
class ErpPlatformRegistry : public QObject
{
    Q_OBJECT
public:
    explicit ErpPlatformRegistry(QObject *parent);

    // The registry of this application, or nullptr when the runner made none (tests that build pages alone).
    static ErpPlatformRegistry *of(QObject *application);

    // Records a service; false (and nothing done) when the key is already registered.
    bool add(const QString &key);
    QStringList registered() const { return m_keys; }
    bool has(const QString &key) const { return m_keys.contains(key); }

private:
    QStringList m_keys;
};

// The four services, in the order the runner registers them.
namespace ErpPlatform {
inline const QString networkConnectivity = QStringLiteral("network_connectivity");
inline const QString preferenceStorage = QStringLiteral("preference_storage");
inline const QString embeddedSql = QStringLiteral("embedded_sql");
inline const QString urlLauncher = QStringLiteral("url_launcher");

void registerNetworkConnectivity(ErpPlatformRegistry &registry);
void registerPreferenceStorage(ErpPlatformRegistry &registry);
void registerEmbeddedSql(ErpPlatformRegistry &registry);
void registerUrlLauncher(ErpPlatformRegistry &registry);

// Opens a web page in the system browser: only http and https addresses are ever handed on.
bool launchUrl(const QUrl &url);
} // namespace ErpPlatform
