#include "erp_font_warmup.h"

#include "erp_text.h"

#include <QFontMetrics>
#include <QList>
#include <QObject>
#include <QTimer>

namespace {
// Measures a line of Chinese, Latin and figures in each style of the scale, one style per turn of the event loop,
// so that the font engines are loaded before the screens that draw with them are built.
class FontWarmer : public QObject
{
public:
    explicit FontWarmer(QObject *context)
        : QObject(context)
        , m_styles{ErpText::displayLarge(),
                   ErpText::displayMedium(),
                   ErpText::headline(),
                   ErpText::headline().withSize(22),
                   ErpText::titleLarge(),
                   ErpText::titleMedium(),
                   ErpText::titleSmall(),
                   ErpText::titleSmall().withSize(14),
                   ErpText::body(),
                   ErpText::bodySmall(),
                   ErpText::bodySmall().withSize(13.5),
                   ErpText::button(),
                   ErpText::label(),
                   ErpText::caption(),
                   ErpText::micro(),
                   ErpText::micro().withWeight(400),
                   ErpText::mono(10),
                   ErpText::mono(11),
                   ErpText::mono(12),
                   ErpText::money()}
    {
        QTimer::singleShot(0, this, [this] { next(); });
    }

private:
    void next()
    {
        if (m_at >= m_styles.size()) {
            deleteLater();
            return;
        }
        const QFontMetrics fm(m_styles.at(m_at++).font());
        fm.horizontalAdvance(QStringLiteral("栖禾台经营概览库存管理 ABC abc 0123456789 ¥.,%"));
        QTimer::singleShot(0, this, [this] { next(); });
    }

    QList<ErpTextStyle> m_styles;
    qsizetype m_at = 0;
};
} // namespace

void erpWarmUpFonts(QObject *context)
{
    new FontWarmer(context);
}
