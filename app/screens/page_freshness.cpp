/*
 * Compares the client's count of accepted writes with the count stored on a page at its last read,
 * and reads the page again when it lags. shown() starts the check; a page with neither a quiet
 * read nor a free refresh action is watched through its refresh buttons until one is enabled or
 * shown.
 */
#include "page_freshness.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_ui/layout/erp_desktop_keys.h"
#include "erp_ui/layout/erp_quiet_read.h"

#include <QAbstractButton>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
// The count of accepted writes at the page's last read.
constexpr char kReadAt[] = "erpReadAtWrite";
} // namespace

PageFreshness::PageFreshness(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

void PageFreshness::made(QWidget *page)
{
    page->setProperty(kReadAt, m_api.acceptedWrites());
}

bool PageFreshness::stale(const QWidget *page) const
{
    const QVariant at = page->property(kReadAt);
    // A page never passed to made() has no count and is never stale.
    return at.isValid() && at.toULongLong() < m_api.acceptedWrites();
}

void PageFreshness::shown(QWidget *page)
{
    stopWaiting();
    if (page && stale(page))
        readAgain(page);
}

void PageFreshness::readAgain(QWidget *page)
{
    const quint64 writes = m_api.acceptedWrites();
    if (const ErpQuietRead *quiet = ErpQuietRead::of(page)) {
        // Stored before the read starts, so a write accepted meanwhile leaves the page stale.
        page->setProperty(kReadAt, writes);
        quiet->read();
        return;
    }
    if (QAbstractButton *refresh = ErpDesktopKeys::refreshActionOf(page)) {
        page->setProperty(kReadAt, writes);
        refresh->click();
        return;
    }
    waitForRefresh(page);
}

void PageFreshness::waitForRefresh(QWidget *page)
{
    m_waiting = page;
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
        if (b->objectName().endsWith(QLatin1String("refresh"), Qt::CaseInsensitive)) {
            b->installEventFilter(this);
            m_watched << b;
        }
}

// Only one page is waited for at a time, so its filters go before another is watched.
void PageFreshness::stopWaiting()
{
    m_waiting = nullptr;
    for (const QPointer<QObject> &o : std::as_const(m_watched))
        if (o)
            o->removeEventFilter(this);
    m_watched.clear();
}

bool PageFreshness::eventFilter(QObject *watched, QEvent *event)
{
    const bool freed = event->type() == QEvent::EnabledChange || event->type() == QEvent::Show;
    if (freed && m_waiting && !m_retryScheduled) {
        // After the change has gone through: the page ends its own update of the button first.
        m_retryScheduled = true;
        QTimer::singleShot(0, this, [this] {
            // By now the page may be gone or off screen; shown() checks it when it returns.
            m_retryScheduled = false;
            QWidget *page = m_waiting;
            if (!page || !page->isVisible())
                return;
            stopWaiting();
            if (stale(page))
                readAgain(page);
        });
    }
    return QObject::eventFilter(watched, event);
}
