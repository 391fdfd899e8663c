#include "erp_platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkInformation>
#include <QSettings>
#include <QSqlDatabase>
#include <QTimer>
#include <QWidget>

ErpPlatformRegistry::ErpPlatformRegistry(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("erp_platform_registry"));
}

ErpPlatformRegistry *ErpPlatformRegistry::of(QObject *application)
{
    if (!application)
        return nullptr;
    return application->findChild<ErpPlatformRegistry *>(QStringLiteral("erp_platform_registry"),
                                                         Qt::FindDirectChildrenOnly);
}

bool ErpPlatformRegistry::add(const QString &key)
{
    if (m_keys.contains(key))
        return false;
    m_keys << key;
    return true;
}

void ErpPlatformRegistry::afterFirstFrame(std::function<void()> work)
{
    m_held.push_back(std::move(work));
    if (!m_window || m_framed)
        QTimer::singleShot(0, this, &ErpPlatformRegistry::runHeldWork);
}

void ErpPlatformRegistry::watchFirstFrame(QWidget *window)
{
    if (m_window || !window)
        return;
    m_window = window;
    window->installEventFilter(this);
}

bool ErpPlatformRegistry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint && !m_framed) {
        m_framed = true;
        m_window->removeEventFilter(this);
        // Queued: the frame being drawn now (the window's children after it) and its flush end first.
        QTimer::singleShot(0, this, &ErpPlatformRegistry::runHeldWork);
    }
    return QObject::eventFilter(watched, event);
}

void ErpPlatformRegistry::runHeldWork()
{
    std::vector<std::function<void()>> work;
    work.swap(m_held);
    for (auto &w : work)
        w();
}

namespace ErpPlatform {

void registerNetworkConnectivity(ErpPlatformRegistry &registry)
{
    if (!registry.add(networkConnectivity))
        return;
    // Reachability reports where the system offers them; the console works without them. Loading the backend opens a
    // plugin and asks the system for its state, which the first frame does not wait for.
    registry.afterFirstFrame(
        [] { QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability); });
}

void registerPreferenceStorage(ErpPlatformRegistry &registry)
{
    if (!registry.add(preferenceStorage))
        return;
    // ~/.config/tarvic/tarvic_quarn.conf
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("tarvic"));
    if (QCoreApplication::applicationName().isEmpty() ||
        QCoreApplication::applicationName() == QLatin1String("tarvic_quarn"))
        QCoreApplication::setApplicationName(QStringLiteral("tarvic_quarn"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void registerEmbeddedSql(ErpPlatformRegistry &registry)
{
    if (!registry.add(embeddedSql))
        return;
    // The console keeps no local records; the driver is only made ready for the application.
    QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

void registerUrlLauncher(ErpPlatformRegistry &registry)
{
    registry.add(urlLauncher);
}

bool launchUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace ErpPlatform
