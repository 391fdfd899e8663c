#include "erp_font_warmup.h"

#include "erp_icons.h"
#include "erp_text.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QList>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {
// Measures a line of Chinese, Latin and figures in each style, and loads the icon face at each size, one step per turn
// of the event loop, so that the font engines are loaded before the screens that draw with them are built. The
// shell's own and its first page's come first: the sign-in is often pressed before the list is through.
class FontWarmer : public QObject
{
public:
    explicit FontWarmer(QObject *parent)
        : QObject(parent)
    {
        // The menu's brand mark, the dashboard's figures and its cards' changes.
        for (const ErpTextStyle &style :
             {ErpText::label().withSize(16).withWeight(700), ErpText::money(std::nullopt, 22, 700),
              ErpText::micro().withWeight(600), ErpText::micro().withWeight(700),
              ErpText::displayMedium().withSize(28)})
            addStyle(style);
        // The icon face at the menu's and the buttons' sizes first, then the cards' and the empty states'. The face
        // is loaded by its metrics; each glyph is drawn once, when first shown.
        for (const int size : {18, 20, 15, 13, 14, 24, 28, 32, 40})
            m_steps << [size] {
                if (!ErpIcons::family().isEmpty())
                    QFontMetrics(ErpIcons::glyphFont(size)).height();
            };
        // The type scale, then the emphasised and figure styles the first pages built after the shell draw with.
        for (const ErpTextStyle &style :
             {ErpText::displayLarge(),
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
              ErpText::bodySmall().withWeight(600),
              ErpText::body().withWeight(700),
              ErpText::micro().withSize(10).withWeight(600),
              ErpText::mono(13).withWeight(400),
              ErpText::mono(13).withWeight(700),
              ErpText::mono(10).withWeight(400),
              ErpText::mono(11).withWeight(400),
              ErpText::mono(16).withWeight(600)})
            addStyle(style);
        QTimer::singleShot(0, this, [this] { next(); });
    }

private:
    void addStyle(const ErpTextStyle &style)
    {
        m_steps << [style] {
            const QFontMetrics fm(style.font());
            fm.horizontalAdvance(QStringLiteral("栖禾台经营概览库存管理 ABC abc 0123456789 ¥.,%"));
        };
    }

    void next()
    {
        if (m_at >= m_steps.size()) {
            deleteLater();
            return;
        }
        m_steps.at(m_at++)();
        QTimer::singleShot(0, this, [this] { next(); });
    }

    // In the order they run, one per turn of the event loop.
    QList<std::function<void()>> m_steps;
    qsizetype m_at = 0;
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
