/*
 * Downloads pictures on first request, decodes them to a small size on a worker thread and paints
 * them as rounded, filled squares. Asking for a state or painting creates the entry and starts the
 * fetch; the reply goes through decode to take, which settles the entry and emits changed so that
 * a view can paint again. Entries are touched only on the cache's own thread. One may be trimmed
 * while its download runs, so each later step looks it up again.
 */
#include "remote_image_cache.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

RemoteImageCache::RemoteImageCache(int side, QObject *parent)
    : QObject(parent)
    , m_side(side)
{
}

bool RemoteImageCache::fetchable(const QString &text)
{
    const QUrl url(text.trimmed());
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

RemoteImageCache::State RemoteImageCache::state(const QString &url)
{
    auto it = m_entries.find(url);
    // A hit leaves the order number alone, so trimming goes by when an entry was added, not by its
    // last use. A broken address is not fetched again while its entry is kept.
    if (it != m_entries.end())
        return it->state;
    if (!fetchable(url)) {
        m_entries.insert(url, Entry{State::broken, {}, ++m_order});
        return State::broken;
    }
    m_entries.insert(url, Entry{State::loading, {}, ++m_order});
    fetch(url);
    trim();
    return State::loading;
}

QImage RemoteImageCache::image(const QString &url) const
{
    // An unknown address gives a null image and, unlike state, starts no download.
    return m_entries.value(url).image;
}

void RemoteImageCache::fetch(const QString &url)
{
    if (!m_net)
        m_net = new QNetworkAccessManager(this); // never the server client's: no token, no store id
    QNetworkRequest request{QUrl(url.trimmed())};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_net->get(request);
    // The size is checked as bytes arrive, since a server need not announce it. Aborting still
    // emits finished, with an error, so the entry ends as broken through the handler below.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (!m_entries.contains(url))
            return; // trimmed meanwhile
        // A reply without an HTTP status reads as 0 and is refused with the other codes outside
        // 200 to 299.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            take(url, QImage());
            return;
        }
        // Decoding a big picture takes the window's thread for a second: it is done on a worker, and the
        // answer comes back through the event loop (dropped with the cache).
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url] {
            watcher->deleteLater();
            take(url, watcher->result());
        });
        // Set after the connection above, so a quick result cannot be missed. The worker gets the
        // bytes themselves and never touches the reply or the entries.
        watcher->setFuture(QtConcurrent::run(&RemoteImageCache::decode, reply->readAll(), m_side * 2));
    });
}

QImage RemoteImageCache::decode(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Qt's own guard as well, in MB of decoded image (4 bytes a pixel).
    reader.setAllocationLimit(int(kMaxDecodedPixels * 4 / (1024 * 1024)) + 1);
    // Read before the pixels are decoded, so an oversized picture is refused without the memory
    // for it. The product is taken in 64 bits: 70000 × 70000 would overflow an int.
    const QSize full = reader.size();
    if (!full.isValid() || qint64(full.width()) * full.height() > kMaxDecodedPixels)
        return QImage();
    // Kept covering the square it is drawn in, never enlarged.
    const QSize kept = full.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    // For side 80, a 1600 × 900 picture is kept at 142 × 80. One of 60 × 40 would have to grow to
    // 120 × 80, so it is read at its own size.
    const bool smaller = kept.width() < full.width();
    if (smaller)
        reader.setScaledSize(kept);
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (smaller && image.width() > kept.width()) // a reader that ignored the scaled size
        image = image.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void RemoteImageCache::take(const QString &url, const QImage &image)
{
    auto it = m_entries.find(url);
    if (it == m_entries.end())
        return; // trimmed meanwhile
    if (image.isNull()) {
        it->state = State::broken;
    } else {
        it->image = image;
        it->state = State::ready;
    }
    // Emitted for a failure as well, so a listener learns that the wait is over.
    Q_EMIT changed(url);
}

void RemoteImageCache::trim()
{
    // The lowest order number goes first, even if that entry is still loading; its late answer
    // then finds no entry and is dropped.
    while (m_entries.size() > kMaxKept) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->order < oldest->order)
                oldest = it;
        m_entries.erase(oldest);
    }
}

bool RemoteImageCache::paint(QPainter &p, const QRectF &rect, const QString &url, qreal radius)
{
    // Painting is itself a request: the first call starts the download and returns false, leaving
    // the caller to draw something in its place until the picture is ready.
    if (state(url) != State::ready)
        return false;
    const QImage &image = m_entries[url].image;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    p.setClipPath(clip, Qt::IntersectClip);
    // Scaled to cover the square, centred.
    const QSizeF size = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
    p.restore();
    return true;
}
