#include "erp_font_warmup.h"

#include "erp_icons.h"
#include "erp_text.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QList>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace {
// Measures a line of Chinese, Latin and figures in each style, and loads the icon face at each size, one step per turn
// of the event loop, so that the font engines are loaded before the screens that draw with them are built. The
// shell's own and its first page's come first: the sign-in is often pressed before the list is through.
class FontWarmer : public QObject
{
public:
    explicit FontWarmer(QObject *parent)
        : QObject(parent)
        , m_styles{// the menu's brand mark, the dashboard's figures and its cards' changes
                   ErpText::label().withSize(16).withWeight(700),
                   ErpText::money(std::nullopt, 22, 700),
                   ErpText::micro().withWeight(600),
                   ErpText::micro().withWeight(700),
                   ErpText::displayMedium().withSize(28),
                   // the type scale
                   ErpText::displayLarge(),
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
                   ErpText::money(),
                   // the emphasised and figure styles the first pages built after the shell draw with
                   ErpText::bodySmall().withWeight(600),
                   ErpText::body().withWeight(700),
                   ErpText::micro().withSize(10).withWeight(600),
                   ErpText::mono(13).withWeight(400),
                   ErpText::mono(13).withWeight(700),
                   ErpText::mono(10).withWeight(400),
                   ErpText::mono(11).withWeight(400),
                   ErpText::mono(16).withWeight(600)}
        // The menu's and the buttons' sizes first, then the cards' and the empty states'.
        , m_iconSizes{18, 20, 15, 13, 14, 24, 28, 32, 40}
    {
        QTimer::singleShot(0, this, [this] { next(); });
    }

private:
    void next()
    {
        if (m_at < m_iconAfter && m_at < m_styles.size()) {
            warmStyle(m_styles.at(m_at++));
        } else if (m_icon < m_iconSizes.size()) {
            // The face is loaded by its metrics; each glyph is drawn once, when first shown.
            if (!ErpIcons::family().isEmpty())
                QFontMetrics(ErpIcons::glyphFont(m_iconSizes.at(m_icon))).height();
            ++m_icon;
        } else if (m_at < m_styles.size()) {
            warmStyle(m_styles.at(m_at++));
        } else {
            deleteLater();
            return;
        }
        QTimer::singleShot(0, this, [this] { next(); });
    }

    static void warmStyle(const ErpTextStyle &style)
    {
        const QFontMetrics fm(style.font());
        fm.horizontalAdvance(QStringLiteral("栖禾台经营概览库存管理 ABC abc 0123456789 ¥.,%"));
    }

    QList<ErpTextStyle> m_styles;
    QList<int> m_iconSizes;
    // The icons of the shell's menu come right after the shell's own text styles.
    qsizetype m_iconAfter = 5;
    qsizetype m_at = 0;
    qsizetype m_icon = 0;
};
} // namespace

void erpWarmUpFonts()
{
    // On the window's thread only: the fonts kept are per thread, and the steps need its event loop.
    static bool started = false;
    QCoreApplication *app = QCoreApplication::instance();
    if (started || !app || QThread::currentThread() != app->thread())
        return;
    started = true;
    new FontWarmer(app);
}
