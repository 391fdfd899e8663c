#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

class QWidget;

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

    // Start-up work that nothing on screen waits for: held until the watched window has drawn its first frame, then
    // run in the order given. With no window watched, it runs once the events already queued are handled.
    void afterFirstFrame(std::function<void()> work);
    void watchFirstFrame(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runHeldWork();

    QStringList m_keys;
    QWidget *m_window = nullptr;
    bool m_framed = false;
    std::vector<std::function<void()>> m_held;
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
