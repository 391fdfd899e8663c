#include "erp_platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkInformation>
#include <QSettings>
#include <QSqlDatabase>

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

namespace ErpPlatform {

void registerNetworkConnectivity(ErpPlatformRegistry &registry)
{
    if (!registry.add(networkConnectivity))
        return;
    // Reachability reports where the system offers them; the console works without them.
    QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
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
