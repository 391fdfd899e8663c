#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QPainter;
class QRectF;

// Pictures named by server records (product photos), fetched on first use and kept for the cards that draw them.
// They are fetched by a network manager of their own, so they carry neither the token nor the store id of the
// server client; only http and https addresses are fetched, at most kMaxBytes, redirects only to as safe a scheme.
// A picture that cannot be fetched or read is broken; it is not asked for again while the cache lives.
//
//   m_images = new RemoteImageCache(kThumbSize, this);
//   connect(m_images, &RemoteImageCache::changed, view->viewport(), qOverload<>(&QWidget::update));
//   if (!m_images->paint(p, rect, url, 8)) { /* a placeholder, by m_images->state(url) */ }
class RemoteImageCache : public QObject
{
    Q_OBJECT
public:
    enum class State { loading, ready, broken };
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    // A picture whose decoded size would pass this is not decoded at all (a few KB of PNG can claim 30000 ×
    // 30000); one below it is decoded on a worker thread, straight to the size it is kept at where the format
    // allows.
    static constexpr qint64 kMaxDecodedPixels = 40'000'000;
    // Pictures kept; beyond it the oldest go (and are fetched again when drawn again).
    static constexpr int kMaxKept = 300;

    // Pictures are kept scaled down to cover a square of side logical pixels (at twice the density).
    explicit RemoteImageCache(int side, QObject *parent = nullptr);

    // The picture's state; the first call for an address starts its fetch.
    State state(const QString &url);
    QImage image(const QString &url) const;
    // Draws the picture covering rect, clipped to corners of radius; false when it is not ready (nothing drawn).
    bool paint(QPainter &p, const QRectF &rect, const QString &url, qreal radius);

    static bool fetchable(const QString &url);
    // The bytes of a picture as it is kept: scaled down to cover side × side pixels, or null when they do not
    // read or would decode beyond kMaxDecodedPixels. Safe on any thread.
    static QImage decode(const QByteArray &bytes, int side);

Q_SIGNALS:
    void changed(const QString &url);

private:
    struct Entry {
        State state = State::loading;
        QImage image;
        quint64 order = 0;
    };
    void fetch(const QString &url);
    void take(const QString &url, const QImage &image);
    void trim();

    int m_side;
    QNetworkAccessManager *m_net = nullptr;
    QHash<QString, Entry> m_entries;
    quint64 m_order = 0;
};
