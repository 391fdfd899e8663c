#include "remote_image_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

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
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        auto it = m_entries.find(url);
        if (it == m_entries.end())
            return; // trimmed meanwhile
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QImage image;
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            image.loadFromData(reply->readAll());
        if (image.isNull()) {
            it->state = State::broken;
        } else {
            const int px = m_side * 2;
            it->image = image.width() > px || image.height() > px
                            ? image.scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                            : image;
            it->state = State::ready;
        }
        Q_EMIT changed(url);
    });
}

void RemoteImageCache::trim()
{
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
