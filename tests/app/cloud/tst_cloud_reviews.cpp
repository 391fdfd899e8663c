/*
 * Drives the review pages and dialogs of the cloud market against a fake HTTP server, from the
 * buyer's and the seller's side. init() signs in a fresh session for each test and registers
 * handlers that read the m_ members when a request arrives, so a test steers later answers by
 * changing those members. The tests then press buttons or call page methods, and check both the
 * widgets and the requests the server has counted. Record parsing, star patterns and image
 * decoding are also checked directly, and the last test exercises the rules of the sample business
 * server.
 */
#include "app/models/cloud_market_extra.h"
#include "app/models/cloud_reviews.h"
#include "app/screens/cloud/cloud_review_parts.h"
#include "app/screens/cloud/cloud_reviews_page.h"
#include "app/screens/list/remote_image_cache.h"
#include "cloud_test_support.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using cloud_review::ReplyDialog;
using cloud_review::ReviewFormDialog;
using cloud_review::Stars;
using Kind = cloud_review::Stars::Kind;

namespace {
// Carries both a buyer and a seller, so one row serves either page. Keys in extra replace the
// defaults, because inserting an existing key overwrites it; passing QJsonValue() makes a key null
// instead of removing it.
QJsonObject review(int id, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},
                  {"avg_score", 4.5},
                  {"buyer", "红山宾馆"},
                  {"seller", "喀什疆果源供应链"},
                  {"content", QStringLiteral("评价%1").arg(id)},
                  {"created_at", "2026-12-20 15:36:00"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The id goes into the order number and the product name, so rows can be told apart by their text.
// The amount is text on purpose of the parser checks: "912.5" has to show as ¥912.50.
QJsonObject pendingOrder(int id)
{
    return QJsonObject{{"order_id", id},
                       {"order_no", QStringLiteral("CM2026120%1").arg(id)},
                       {"amount", "912.5"},
                       {"seller", "喀什疆果源供应链"},
                       {"first_product", QStringLiteral("喀什巴旦木 %1").arg(id)}};
}

QJsonArray arrayOf(const QList<QJsonObject> &rows)
{
    QJsonArray a;
    for (const QJsonObject &o : rows)
        a.append(o);
    return a;
}

// showWithItems is given a page type and no seller flag, so this type and the next fix the flag in
// a constructor that takes just client, session and parent.
struct BuyerReviews : CloudReviewsPage {
    BuyerReviews(ErpApiClient &a, ErpSession &s, QWidget *p)
        : CloudReviewsPage(false, a, s, p)
    {
    }
};
struct SellerReviews : CloudReviewsPage {
    SellerReviews(ErpApiClient &a, ErpSession &s, QWidget *p)
        : CloudReviewsPage(true, a, s, p)
    {
    }
};

// Spells a row of stars as letters: F is full, H is half, and any other letter is an outline, so
// "FFFHO" reads as three and a half out of five.
QList<Kind> kinds(const char *pattern)
{
    QList<Kind> out;
    for (const char *c = pattern; *c; ++c)
        out << (*c == 'F' ? Kind::full : *c == 'H' ? Kind::half : Kind::outline);
    return out;
}
} // namespace

class TestCloudReviews : public QObject
{
    Q_OBJECT
private slots:
    // The theme belongs to the application, so it is applied once, before the first test builds a
    // widget.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();

    void records();
    void stars_data();
    void stars();
    void sellerSummaryFollowsEachPage();
    void pendingBoxUnderTheEmptyTexts();
    void cardsFollowTheRecord();
    void picturesWithoutTheTokenAndTheirFallback();
    void bigPicturesAreKeptAtTheirDrawnSize();
    void reviewDialogDefaultsAndBody();
    void reviewIsSentOnceWhileTheDialogWaits();
    void refusedReviewKeepsTheEntry();
    void reviewWithoutAnAnswerIsNotOfferedAgain();
    void failedPendingReadIsSaid();
    void blankReplySendsNothing();
    void replyWaitsAndKeepsTheTextOnRefusal();
    void sampleReviews();

private:
    ReviewFormDialog *openReview(CloudReviewsPage *page, int orderId);
    ReplyDialog *openReply(CloudReviewsPage *page, int row);

    // Owns the signed-in session and the fake server. The handlers capture this object, and the
    // fixture is rebuilt for each test so that request counts start at zero.
    std::unique_ptr<SessionFixture> m_f;
    // Rows of both review lists, the buyer's and the seller's. Set them before showing a page, or
    // reload it afterwards.
    QList<QJsonObject> m_rows;
    // Shrinks during a test: an accepted review takes its order out, so the next read of the
    // pending orders is shorter.
    QList<QJsonObject> m_pending;
    QJsonObject m_extra; // more keys of the list's answer
    int m_pendingStatus = 200;
    int m_writeStatus = 200;
    // Holds back the answer to a write so that a test can look at the busy state in between.
    int m_writeDelay = 0;
    // Takes precedence over the status and the delay: the connection ends without an answer.
    bool m_writeDropped = false;
};

void TestCloudReviews::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // Tests address these rows by position: row 0 can be replied to, row 1 already has its reply.
    m_rows = {review(1, {{"can_reply", true}}), review(2, {{"reply_content", "感谢好评！"}})};
    m_pending = {pendingOrder(11), pendingOrder(12)};
    // One test object serves all the test slots, so values left by the previous test have to be
    // set back here.
    m_extra = {};
    m_pendingStatus = 200;
    m_writeStatus = 200;
    m_writeDelay = 0;
    m_writeDropped = false;
    // The same answer for both lists. m_extra is merged in last and can therefore replace
    // last_page. The page number asked for is ignored, so a second page repeats the same rows.
    const auto list = [this](const FakeRequest &r) {
        QJsonObject answer{{"items", arrayOf(m_rows)}, {"last_page", 1}};
        for (auto it = m_extra.begin(); it != m_extra.end(); ++it)
            answer.insert(it.key(), it.value());
        Q_UNUSED(r);
        return FakeResponse::json(answer);
    };
    m_f->server.on("GET", "/cloud-market/reviews/mine", list);
    m_f->server.on("GET", "/cloud-market/seller-reviews", list);
    m_f->server.on("GET", "/cloud-market/reviews/pending", [this](const FakeRequest &) {
        if (m_pendingStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "x"}}, m_pendingStatus);
        return FakeResponse::json(QJsonObject{{"items", arrayOf(m_pending)}});
    });
    // Shared by reviews and replies. The checks run from dropped to refused to accepted, so
    // neither a dropped nor a refused write changes m_pending.
    const auto write = [this](const FakeRequest &r) {
        if (m_writeDropped)
            return FakeResponse::dropped();
        if (m_writeStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "该订单已评价"}}, m_writeStatus).delayed(m_writeDelay);
        if (r.path == QLatin1String("/cloud-market/reviews")) {
            const qint64 id = r.json().value("order_id").toInteger();
            // Happens when the request arrives, not when the delayed answer leaves: during the
            // delay the server side already counts the order as reviewed.
            m_pending.removeIf([id](const QJsonObject &o) { return o.value("order_id").toInteger() == id; });
        }
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_writeDelay);
    };
    m_f->server.on("POST", "/cloud-market/reviews", write);
    // The star stands for the rest of the address, so one handler takes replies to whichever
    // review id is used.
    m_f->server.on("POST", "/cloud-market/seller-reviews/*", write);
}

void TestCloudReviews::cleanup()
{
    m_f.reset();
}

void TestCloudReviews::records()
{
    // Covers the loose forms the server may send: id and score as text, a null name, flags as "1"
    // or "true", and a number as order number.
    const CloudReviewItem r = CloudReviewItem::fromJson(QJsonObject{{"id", "7"},
                                                                    {"avg_score", "4.5"},
                                                                    {"buyer", QJsonValue()},
                                                                    {"images", QJsonArray{"http://x/1.png", 12}},
                                                                    {"can_reply", "1"},
                                                                    {"is_hidden", "true"},
                                                                    {"order_no", 20261201}});
    QCOMPARE(r.id, 7);
    QCOMPARE(r.avgScore, 4.5);
    QVERIFY(!r.buyer && !r.seller && !r.content);
    // A number inside the list is turned into text instead of being dropped; a bare text in place
    // of the list gives no pictures at all, as checked further down.
    QCOMPARE(r.images, (QStringList{"http://x/1.png", "12"}));
    QVERIFY(r.canReply && r.isHidden);
    QCOMPARE(r.orderNo, QStringLiteral("20261201"));
    QVERIFY(CloudReviewItem::fromJson(QJsonObject{{"is_hidden", 1}}).isHidden);
    // Flags match exactly, so "yes" and a "true" with a leading blank both leave them off.
    // can_reply gets a line of its own because this one looks at isHidden alone.
    QVERIFY(!CloudReviewItem::fromJson(QJsonObject{{"is_hidden", "yes"}, {"can_reply", " true"}}).isHidden);
    QVERIFY(!CloudReviewItem::fromJson(QJsonObject{{"can_reply", " true"}}).canReply);
    QVERIFY(CloudReviewItem::fromJson(QJsonObject{{"images", "http://x/1.png"}}).images.isEmpty());

    const CloudPendingReview full = CloudPendingReview::fromJson(pendingOrder(11));
    QCOMPARE(full.productLine(), QStringLiteral("喀什巴旦木 11"));
    // Seller and amount are joined by U+3000, the full-width space.
    QCOMPARE(full.sellerLine(), QStringLiteral("喀什疆果源供应链\u3000¥912.50"));
    const CloudPendingReview bare =
        CloudPendingReview::fromJson(QJsonObject{{"order_id", 3}, {"order_no", "CM9"}, {"amount", 1280}});
    // Without a first product the order number takes its place. Without a seller the separator
    // stays, so the line begins with the full-width space.
    QCOMPARE(bare.productLine(), QStringLiteral("CM9"));
    QCOMPARE(bare.sellerLine(), QStringLiteral("\u3000¥1280.00"));

    // A new form starts at five for each score, so changing one leaves the other two at 5. Content
    // is sent as an empty text, not left out.
    cloud_review::ReviewFormResult f;
    f.orderId = 9004;
    f.shippingScore = 3;
    QCOMPARE(
        f.toJson(),
        (QJsonObject{
            {"order_id", 9004}, {"product_score", 5}, {"shipping_score", 3}, {"service_score", 5}, {"content", ""}}));
}

void TestCloudReviews::stars_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("pattern");
    // The half star needs a remainder of at least 0.5 and nothing is rounded up: 4.5 gives four
    // and a half, 4.49 just four.
    QTest::newRow("4.5") << 4.5 << "FFFFH";
    QTest::newRow("4.49") << 4.49 << "FFFFO";
    QTest::newRow("3.5") << 3.5 << "FFFHO";
    QTest::newRow("4.4") << 4.4 << "FFFFO";
    QTest::newRow("0") << 0.0 << "OOOOO";
    QTest::newRow("5") << 5.0 << "FFFFF";
    // Scores above five are capped at five full stars.
    QTest::newRow("7") << 7.0 << "FFFFF";
    // Comparisons with NaN are false, so careless arithmetic could give any pattern; five outlines
    // are required.
    QTest::newRow("nan") << std::nan("") << "OOOOO";
}

void TestCloudReviews::stars()
{
    QFETCH(double, score);
    QFETCH(QString, pattern);
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // while kinds() reads it.
    QCOMPARE(Stars::kindsOf(score), kinds(pattern.toLatin1().constData()));
}

void TestCloudReviews::sellerSummaryFollowsEachPage()
{
    // The average comes as the text "4" and must show as "4.0". A last_page of 2 is what leaves
    // loadMore() a page to fetch.
    m_extra = {{"avg_score", "4"}, {"review_count", 12}, {"last_page", 2}};
    auto *page = showWithItems<SellerReviews>(*m_f, 2);
    QVERIFY(m_f->server.count("/cloud-market/reviews/pending") == 0); // the seller never asks
    auto *summary = erpChild<QWidget>(page, "cloudReviewSummary");
    QTRY_VERIFY_WITH_TIMEOUT(summary->isVisible(), 3000);
    QCOMPARE(erpChild<QLabel>(page, "cloudReviewSummaryScore")->text(), QStringLiteral("4.0"));
    QCOMPARE(erpChild<Stars>(page, "cloudReviewSummaryStars")->score(), 4.0);
    QCOMPARE(erpChild<QLabel>(page, "cloudReviewSummaryCount")->text(), QStringLiteral("共 12 条评价"));
    QCOMPARE(m_f->server.requestsTo("/cloud-market/seller-reviews").first().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));

    // The next page's answer carries the figures of now.
    m_extra = {{"avg_score", 4.2}, {"review_count", 13}, {"last_page", 2}};
    // The handler sends the same two rows for page two, so the page ends up with four items.
    page->listBase().loadMore(); // what scrolling near the end asks for
    QTRY_COMPARE_WITH_TIMEOUT(int(page->items().size()), 4, 3000);
    QCOMPARE(erpChild<QLabel>(page, "cloudReviewSummaryScore")->text(), QStringLiteral("4.2"));
    QCOMPARE(page->reviewCount(), 13);

    // A count that is no number leaves both figures as they were.
    m_extra = {{"avg_score", 1.0}, {"review_count", "12"}};
    // Score and count are taken as a pair: because the count is the text "12", the readable score
    // of 1.0 is ignored as well.
    page->reload();
    // The third request follows the first page and the second one. Waiting for it first makes sure
    // the figures below are checked after the reload went out.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/seller-reviews"), 3, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(int(page->items().size()), 2, 3000);
    QCOMPARE(page->averageScore(), 4.2);
    QCOMPARE(page->reviewCount(), 13);

    // No count: no summary.
    m_extra = {};
    page->reload();
    // An absent count differs from an unreadable one: it resets the figure to 0 and hides the
    // summary.
    QTRY_COMPARE_WITH_TIMEOUT(page->reviewCount(), 0, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!summary->isVisible(), 3000);
}

void TestCloudReviews::pendingBoxUnderTheEmptyTexts()
{
    m_rows = {};
    m_pending = {pendingOrder(11), pendingOrder(12), pendingOrder(13)};
    // The members are set before this line because the page's first reads go out while it is being
    // shown.
    auto *page = showWithItems<BuyerReviews>(*m_f, 0);
    ErpEmptyState *empty = page->listBody()->emptyState();
    QTRY_VERIFY_WITH_TIMEOUT(empty->isVisible(), 3000);
    QCOMPARE(empty->title(), QStringLiteral("还没有发表过评价"));
    QCOMPARE(empty->message(), QStringLiteral("订单完成后可在「待评价」里发表评价"));
    auto *box = erpChild<QWidget>(page, "cloudReviewPending");
    QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 3000);
    QCOMPARE(erpChild<QLabel>(page, "cloudReviewPendingTitle")->text(), QStringLiteral("待评价（3）"));
    QCOMPARE(box->findChildren<QPushButton *>().size(), qsizetype(3));
    // Under the texts, not above them.
    QTRY_VERIFY_WITH_TIMEOUT(
        box->mapTo(page, QPoint(0, 0)).y() > empty->mapTo(page, QPoint(0, empty->height())).y() - 1, 3000);

    // Seven orders: all seven are counted, five are shown.
    m_pending.clear();
    for (int i = 21; i <= 27; ++i)
        m_pending << pendingOrder(i);
    // Reads the pending orders again without reloading the reviews, which stay empty here.
    page->loadPending();
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QLabel>(page, "cloudReviewPendingTitle")->text(), QStringLiteral("待评价（7）"),
                              3000);
    QCOMPARE(box->findChildren<QPushButton *>().size(), qsizetype(5));
    // Ids 21 to 27 keep their order, so the five buttons belong to 21 to 25; 25 is the last shown
    // and 26 the first left out.
    QVERIFY(erpChild<QPushButton>(page, "cloudReviewWrite_25") && !page->findChild<QWidget *>("cloudReviewWrite_26"));

    // With reviews of its own, the box stands above them.
    m_rows = {review(1)};
    page->reload();
    QTRY_COMPARE_WITH_TIMEOUT(int(page->items().size()), 1, 3000);
    // Both positions are mapped into the page, since two widgets can be compared by y only in the
    // same coordinates. The retry gives the layout time to settle after the reload.
    QTRY_VERIFY_WITH_TIMEOUT(
        box->isVisible() && box->mapTo(page, QPoint(0, 0)).y() < page->cards()->mapTo(page, QPoint(0, 0)).y(), 3000);
}

void TestCloudReviews::cardsFollowTheRecord()
{
    // Row 0 is hidden and can be replied to. Row 1 has a null buyer and empty content. Row 2 has
    // its reply, an unreadable can_reply and a text where the picture list belongs.
    m_rows = {review(1, {{"is_hidden", "true"}, {"can_reply", "1"}}),
              review(2, {{"buyer", QJsonValue()}, {"is_hidden", 1}, {"content", ""}}),
              review(3, {{"reply_content", "已更换加厚纸箱"}, {"can_reply", "yes"}, {"images", "x.png"}})};
    auto *seller = showWithItems<SellerReviews>(*m_f, 3);
    // A height of 0 does not squeeze the parts out: layoutOf() still gives valid rectangles for
    // what the card shows, so the width is what matters here.
    const QRect rect(0, 0, 700, 0);
    const auto layout = [&](int row) { return CloudReviewsPage::layoutOf(seller->items().at(row), rect); };
    QVERIFY(layout(0).hidden.isValid() && layout(0).reply.isValid() && layout(0).content.isValid());
    // An invalid rectangle stands for a part the card leaves out.
    QVERIFY(layout(1).hidden.isValid() && !layout(1).reply.isValid() && !layout(1).content.isValid());
    QVERIFY(!layout(2).hidden.isValid() && !layout(2).reply.isValid() && layout(2).replyBox.isValid());
    QVERIFY(layout(2).pictures.isEmpty());
    QCOMPARE(seller->partyText(seller->items().at(0)), QStringLiteral("红山宾馆"));
    QCOMPARE(seller->partyText(seller->items().at(1)), QStringLiteral("-"));
    QCOMPARE(seller->cards()->buttonsOf(0).size(), qsizetype(1));
    QCOMPARE(seller->cards()->buttonsOf(1).size(), qsizetype(0));
    // A second page in one test needs a fresh session, so cleanup and init are run by hand. init()
    // puts the default rows back, which is why m_rows is set after it.
    m_f.reset();
    init();
    m_rows = {review(1, {{"can_reply", true}})};
    auto *buyer = showWithItems<BuyerReviews>(*m_f, 1);
    QCOMPARE(buyer->partyText(buyer->items().at(0)), QStringLiteral("喀什疆果源供应链"));
    QCOMPARE(buyer->cards()->buttonsOf(0).size(), qsizetype(1)); // "回复" follows the flag alone
    QVERIFY(!buyer->grab().isNull());
}

void TestCloudReviews::picturesWithoutTheTokenAndTheirFallback()
{
    // A picture host that refuses whatever carries the console's token or store.
    m_f->server.on("GET", "/pictures/*", [](const FakeRequest &r) {
        // If the picture loader sent either header, the answer would be 403 and the picture would
        // never reach the ready state awaited below.
        if (!r.header("authorization").isEmpty() || !r.header("x-store-id").isEmpty())
            return FakeResponse::empty(403);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return FakeResponse::raw(png, "image/png");
    });
    m_f->server.on("GET", "/missing/*", [](const FakeRequest &) { return FakeResponse::empty(404); });
    const QString good = m_f->server.baseUrl() + QStringLiteral("/pictures/1.png");
    const QString missing = m_f->server.baseUrl() + QStringLiteral("/missing/2.png");
    // One address of each outcome: a picture that loads, one the server does not have, and one
    // with a scheme that is not fetched.
    QJsonArray images{good, missing, "ftp://example.com/3.png"};
    // Eight more copies of the good address make eleven squares, nine of them showing the same
    // picture.
    for (int i = 0; i < 8; ++i)
        images.append(good);
    m_rows = {review(1, {{"images", images}})};
    auto *page = showWithItems<SellerReviews>(*m_f, 1);
    // Eleven squares of 64 with gaps of 6 wrap within a 400-wide card.
    const CloudReviewsPage::CardLayout narrow = CloudReviewsPage::layoutOf(page->items().at(0), QRect(0, 0, 400, 0));
    // Six squares in a row would need 6 × 64 + 5 × 6 = 414, more than 400, so at most five fit and
    // the rest move down.
    QCOMPARE(narrow.pictures.size(), qsizetype(11));
    QCOMPARE(narrow.pictures.at(0).size(), QSize(64, 64));
    // QRect::right() is left + width - 1, hence the extra 1: with lefts of 0 and 70 the first
    // right is 63, and 70 - 63 - 1 = 6.
    QCOMPARE(narrow.pictures.at(1).left() - narrow.pictures.at(0).right() - 1, 6);
    QVERIFY(narrow.pictures.last().top() > narrow.pictures.first().top());
    // repaint() paints at once instead of queuing an event as update() does, so the card has been
    // drawn before the picture states are polled.
    page->cards()->viewport()->repaint();
    RemoteImageCache *cache = page->images();
    QTRY_COMPARE_WITH_TIMEOUT(cache->state(good), RemoteImageCache::State::ready, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(cache->state(missing), RemoteImageCache::State::broken, 5000);
    // Compared without waiting: by now an address that cannot be fetched must already be settled
    // as broken.
    QCOMPARE(cache->state("ftp://example.com/3.png"), RemoteImageCache::State::broken);
    // Nine squares share this address, yet it is downloaded once.
    QCOMPARE(m_f->server.count("/pictures/1.png"), 1);
    const FakeRequest fetched = m_f->server.requestsTo("/pictures/1.png").first();
    QVERIFY(fetched.header("authorization").isEmpty() && fetched.header("x-store-id").isEmpty());
    QVERIFY(!page->grab().isNull());
}

namespace {
// A single flat colour compresses well, so even 3000 × 2000 pixels make a small body to send.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A valid PNG of 69 bytes whose header claims 30000 × 30000 pixels (3.6 GB decoded).
QByteArray claimsHugeSize()
{
    // The length has to be given: the data contains zero bytes, and without it QByteArray would
    // stop at the first of them.
    return QByteArray("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x75\x30\x00\x00\x75\x30"
                      "\x08\x02\x00\x00\x00\xe9\x45\x6f\xed\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\xa0\x0c"
                      "\x00\x00\x00\x40\x00\x01\xb7\x34\x7c\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                      69);
}
} // namespace

void TestCloudReviews::bigPicturesAreKeptAtTheirDrawnSize()
{
    // Decoded to the size kept (covering the square, never enlarged); a picture that would decode beyond the limit
    // is not decoded at all.
    QCOMPARE(RemoteImageCache::decode(pngOf(QSize(3000, 2000)), 128).size(), QSize(192, 128));
    // The shorter side decides: 3000 × 2000 shrinks by 2000 / 128 to 192 × 128. 100 × 60 is
    // smaller already, and 400 × 100 keeps its width because its height is below 128.
    QCOMPARE(RemoteImageCache::decode(pngOf(QSize(100, 60)), 128).size(), QSize(100, 60));
    QCOMPARE(RemoteImageCache::decode(pngOf(QSize(400, 100)), 128).size(), QSize(400, 100));
    QByteArray bomb = claimsHugeSize();
    QBuffer bombBuffer(&bomb);
    bombBuffer.open(QIODevice::ReadOnly);
    // Shows that the header can be read, so the null image on the next line comes from the size
    // limit and not from damaged data.
    QCOMPARE(QImageReader(&bombBuffer).size(), QSize(30000, 30000)); // it reads as such
    QVERIFY(RemoteImageCache::decode(claimsHugeSize(), 128).isNull());
    QVERIFY(RemoteImageCache::decode("not a picture", 128).isNull());

    // On a page, over HTTP: the big one is kept small, the one claiming a huge size is broken.
    const QByteArray big = pngOf(QSize(3000, 2000));
    // The bytes are captured by value, so the handler does not depend on the local variable.
    m_f->server.on("GET", "/pictures/big.png",
                   [big](const FakeRequest &) { return FakeResponse::raw(big, "image/png"); });
    m_f->server.on("GET", "/pictures/bomb.png",
                   [](const FakeRequest &) { return FakeResponse::raw(claimsHugeSize(), "image/png"); });
    const QString bigUrl = m_f->server.baseUrl() + QStringLiteral("/pictures/big.png");
    const QString bombUrl = m_f->server.baseUrl() + QStringLiteral("/pictures/bomb.png");
    m_rows = {review(1, {{"images", QJsonArray{bigUrl, bombUrl}}})};
    auto *page = showWithItems<SellerReviews>(*m_f, 1);
    page->cards()->viewport()->repaint();
    RemoteImageCache *cache = page->images();
    QTRY_COMPARE_WITH_TIMEOUT(cache->state(bigUrl), RemoteImageCache::State::ready, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(cache->state(bombUrl), RemoteImageCache::State::broken, 5000);
    const QImage kept = cache->image(bigUrl);
    // The exact height is left open up to 256, but the 3:2 shape must survive. Multiplying
    // crosswise avoids fractions: for 192 × 128 both sides are 384.
    QVERIFY2(kept.height() <= 256 && kept.width() * 2 == kept.height() * 3,
             qPrintable(QStringLiteral("%1×%2").arg(kept.width()).arg(kept.height())));
    QVERIFY(!page->grab().isNull());
}

// Waits for the order's button, presses it and returns the dialog, or nullptr if either does not
// appear. Callers have to check the result before using it.
ReviewFormDialog *TestCloudReviews::openReview(CloudReviewsPage *page, int orderId)
{
    QPushButton *write = nullptr;
    // On failure QTRY_VERIFY_WITH_TIMEOUT does a plain return, which a function returning a
    // pointer does not allow. Inside a lambda it compiles, but it leaves just the lambda, so the
    // pointer is tested again afterwards.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            (write = page->findChild<QPushButton *>(QStringLiteral("cloudReviewWrite_%1").arg(orderId))) &&
                write->isVisible() && write->isEnabled(),
            3000);
    }();
    if (!write)
        return nullptr;
    QTest::mouseClick(write, Qt::LeftButton);
    ReviewFormDialog *d = nullptr;
    [&] { QTRY_VERIFY_WITH_TIMEOUT((d = erpShownDialog<ReviewFormDialog>()) != nullptr, 3000); }();
    return d;
}

void TestCloudReviews::reviewDialogDefaultsAndBody()
{
    auto *page = showWithItems<BuyerReviews>(*m_f, 2);
    ReviewFormDialog *d = openReview(page, 11);
    QVERIFY(d);
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("发表评价"));
    QCOMPARE(erpChild<QLabel>(d, "cloudReviewFormProduct")->text(), QStringLiteral("喀什巴旦木 11"));
    QCOMPARE(erpChild<QLabel>(d, "cloudReviewFormSeller")->text(), QStringLiteral("喀什疆果源供应链\u3000¥912.50"));
    // Each of the three rows starts with its five stars filled, matching the default scores of the
    // form.
    for (const char *row : {"product", "shipping", "service"})
        for (int n = 1; n <= 5; ++n)
            QVERIFY(d->star(QString::fromLatin1(row), n)->property("filled").toBool());
    // Pressing star 3 keeps stars 1 to 3 filled and clears the ones after it, without touching the
    // other rows.
    QTest::mouseClick(d->star("shipping", 3), Qt::LeftButton);
    QVERIFY(d->star("shipping", 3)->property("filled").toBool());
    QVERIFY(!d->star("shipping", 4)->property("filled").toBool());
    QVERIFY(d->star("product", 5)->property("filled").toBool());
    QCOMPARE(d->result().shippingScore, 3);
    QTest::mouseClick(d->star("shipping", 5), Qt::LeftButton);
    // Untouched (back at five), with blanks for content.
    d->contentEdit()->setPlainText("  \n ");
    // A review needs no text: content made of blanks is sent as an empty text. The reply dialog
    // treats blanks differently and sends nothing.
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/reviews", "POST"), 1, 3000);
    QCOMPARE(
        m_f->server.requestsTo("/cloud-market/reviews", "POST").first().json(),
        (QJsonObject{
            {"order_id", 11}, {"product_score", 5}, {"shipping_score", 5}, {"service_score", 5}, {"content", ""}}));
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ReviewFormDialog>(), 3000);
}

void TestCloudReviews::reviewIsSentOnceWhileTheDialogWaits()
{
    auto *page = showWithItems<BuyerReviews>(*m_f, 2);
    ReviewFormDialog *d = openReview(page, 11);
    QVERIFY(d);
    auto *write = erpChild<QPushButton>(page, "cloudReviewWrite_11");
    QVERIFY(!write->isEnabled()); // off while its dialog is open
    d->contentEdit()->setPlainText("巴旦木很新鲜");
    // The handler reads the delay when the request arrives, so it must be set before the press.
    m_writeDelay = 400;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->isBusy(), 3000);
    QVERIFY(erpShownDialog<ReviewFormDialog>() == d); // open while the server answers
    // Pressed again while busy; the single POST counted below shows that neither this nor the
    // direct call after it sent a second review.
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    page->writeReview(page->pending().first()); // what a second press would do
    // The button stays off during the whole write, not just until the form was submitted.
    QVERIFY(!write->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ReviewFormDialog>(), 5000);
    QCOMPARE(m_f->server.count("/cloud-market/reviews", "POST"), 1);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/reviews", "POST").first().json().value("content").toString(),
             QStringLiteral("巴旦木很新鲜"));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("评价已提交，感谢反馈"), 3000);
    // Both lists were read again; the order reviewed is gone from the box.
    QCOMPARE(m_f->server.count("/cloud-market/reviews/pending"), 2);
    // Two reads: one when the page opened and one after the accepted review.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/reviews/mine"), 2, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QLabel>(page, "cloudReviewPendingTitle")->text(), QStringLiteral("待评价（1）"),
                              3000);
    QVERIFY(!page->findChild<QWidget *>("cloudReviewWrite_11"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isWriting(11), 3000); // once the dialog has gone
}

void TestCloudReviews::refusedReviewKeepsTheEntry()
{
    auto *page = showWithItems<BuyerReviews>(*m_f, 2);
    m_writeStatus = 422;
    ReviewFormDialog *d = openReview(page, 12);
    QVERIFY(d);
    QTest::mouseClick(d->star("service", 2), Qt::LeftButton);
    d->contentEdit()->setPlainText("发货慢");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // For a refusal the server's own message is shown in the dialog, which stays open so that the
    // entry can be corrected or given up.
    QTRY_COMPARE_WITH_TIMEOUT(d->banner()->text(), QStringLiteral("该订单已评价"), 3000);
    QVERIFY(erpShownDialog<ReviewFormDialog>() == d);
    QCOMPARE(d->contentEdit()->toPlainText(), QStringLiteral("发货慢"));
    QCOMPARE(d->result().serviceScore, 2);
    // The single read is the one from opening the page; a refusal changes nothing on the server
    // that would need reading again.
    QCOMPARE(m_f->server.count("/cloud-market/reviews/pending"), 1); // nothing read again
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ReviewFormDialog>(), 3000);
    // Cancelling gives the button back, since the order is still waiting for its review.
    QTRY_VERIFY_WITH_TIMEOUT(erpChild<QPushButton>(page, "cloudReviewWrite_12")->isEnabled(), 3000);
}

void TestCloudReviews::reviewWithoutAnAnswerIsNotOfferedAgain()
{
    auto *page = showWithItems<BuyerReviews>(*m_f, 2);
    // With no answer the client cannot tell whether the review was stored, so this case must be
    // handled neither as a refusal nor as a plain success.
    m_writeDropped = true;
    ReviewFormDialog *d = openReview(page, 11);
    QVERIFY(d);
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // Perhaps taken: not sent again, the dialog closes, both lists are read again and the user is told.
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ReviewFormDialog>(), 5000);
    QCOMPARE(m_f->server.count("/cloud-market/reviews", "POST"), 1);
    // Checked without waiting: the pending orders must have been asked for again by the time the
    // dialog is gone.
    QCOMPARE(m_f->server.count("/cloud-market/reviews/pending"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/reviews/mine"), 2, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(ToastProbe::lastText(page).contains(QStringLiteral("不确定操作是否成功")), 3000);
}

void TestCloudReviews::failedPendingReadIsSaid()
{
    // Set before the page is shown so that its first read fails. The reviews still load, as the
    // two rows expected on the next line show: the two reads are independent.
    m_pendingStatus = 500;
    auto *page = showWithItems<BuyerReviews>(*m_f, 2);
    auto *error = erpChild<QWidget>(page, "cloudReviewPendingError");
    auto *box = erpChild<QWidget>(page, "cloudReviewPending");
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 5000);
    // For a 500 the user gets a general text; the "x" in the server's message does not appear,
    // unlike the message of a 422.
    QCOMPARE(erpChild<QLabel>(page, "cloudReviewPendingErrorText")->text(),
             QStringLiteral("服务暂时不可用，请稍后重试"));
    QVERIFY(!box->isVisible());

    m_pendingStatus = 200;
    // A retry that succeeds swaps the error for the box; the two are not shown together here.
    QTest::mouseClick(erpChild<QPushButton>(page, "cloudReviewPendingRetry"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 3000);
    QVERIFY(!error->isVisible());

    // The read after a review fails: the rows stay, the failure is said, and the order reviewed stays off.
    ReviewFormDialog *d = openReview(page, 11);
    QVERIFY(d);
    // Set after the dialog is open, so the review itself is still accepted and just the read that
    // follows it fails.
    m_pendingStatus = 500;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ReviewFormDialog>(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 3000);
    QVERIFY(box->isVisible());
    // The title still counts two because the old rows are kept, although the server has one left.
    // Order 11 is therefore held back by its disabled button.
    QCOMPARE(erpChild<QLabel>(page, "cloudReviewPendingTitle")->text(), QStringLiteral("待评价（2）"));
    QVERIFY(!erpChild<QPushButton>(page, "cloudReviewWrite_11")->isEnabled());
    QVERIFY(erpChild<QPushButton>(page, "cloudReviewWrite_12")->isEnabled());
}

// The last argument is the position among the card's buttons; a card that can be replied to has
// its reply button at 0.
ReplyDialog *TestCloudReviews::openReply(CloudReviewsPage *page, int row)
{
    return openCardDialog<ReplyDialog>(page->cards(), row, 0);
}

void TestCloudReviews::blankReplySendsNothing()
{
    auto *page = showWithItems<SellerReviews>(*m_f, 2);
    ReplyDialog *d = openReply(page, 0);
    QVERIFY(d);
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("回复评价"));
    QCOMPARE(erpChild<QLabel>(d, "cloudReviewReplyContent")->text(), QStringLiteral("评价1"));
    QCOMPARE(d->replyEdit()->placeholderText(), QStringLiteral("所有买家都能看到这条回复"));
    // Focus arrives with window activation, some time after the dialog is shown, so it is waited
    // for.
    QTRY_VERIFY_WITH_TIMEOUT(d->replyEdit()->hasFocus(), 3000);
    d->replyEdit()->setPlainText("  \n  ");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ReplyDialog>(), 3000);
    // A blank reply ends like a cancel: the dialog closes with no POST, no second read of the list
    // and no toast.
    QCOMPARE(m_f->server.count("/cloud-market/seller-reviews/1/reply"), 0);
    QCOMPARE(m_f->server.count("/cloud-market/seller-reviews"), 1);
    QCOMPARE(ToastProbe::lastText(page), QString());
}

void TestCloudReviews::replyWaitsAndKeepsTheTextOnRefusal()
{
    auto *page = showWithItems<SellerReviews>(*m_f, 2);
    m_writeStatus = 422;
    ReplyDialog *d = openReply(page, 0);
    QVERIFY(d);
    d->replyEdit()->setPlainText("谢谢支持");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // Replies share the write handler with reviews, which is why the refusal here speaks of an
    // order.
    QTRY_COMPARE_WITH_TIMEOUT(d->banner()->text(), QStringLiteral("该订单已评价"), 3000);
    QVERIFY(erpShownDialog<ReplyDialog>() == d);
    QCOMPARE(d->replyEdit()->toPlainText(), QStringLiteral("谢谢支持"));
    // A refusal clears the mark for this review while the dialog is still open; otherwise the
    // second attempt below would be held back.
    QVERIFY(!page->isReplying(1));

    // The same dialog is used again, with its text still in place, to show that a refusal can be
    // followed by a successful send.
    m_writeStatus = 200;
    m_writeDelay = 400;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->isReplying(1), 3000);
    QVERIFY(d->isBusy() && erpShownDialog<ReplyDialog>() == d);
    QVERIFY(!page->cards()->buttonsOf(0).at(0).enabled); // "回复" is off while its reply is on its way
    // Calls the page directly, as the disabled button would swallow a press; the page itself has
    // to ignore a reply already on its way.
    page->reply(page->items().at(0));
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ReplyDialog>(), 5000);
    QCOMPARE(m_f->server.count("/cloud-market/seller-reviews/1/reply"), 2); // the refused one and this one
    QCOMPARE(m_f->server.requestsTo("/cloud-market/seller-reviews/1/reply").last().json(),
             (QJsonObject{{"reply_content", "谢谢支持"}}));
    // One read from opening the page and one after the accepted reply; the refusal in between
    // caused none.
    QCOMPARE(m_f->server.count("/cloud-market/seller-reviews", "GET"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已回复"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isReplying(1), 3000);
}

// Uses a server and client of its own instead of the fixture's, because the rules checked here are
// those of the sample business and not of the handlers in init().
void TestCloudReviews::sampleReviews()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    // waitFor() runs an event loop until the coroutine has finished, so the requests below go out
    // strictly one after another.
    const auto get = [&client](const QString &path) { return QCoro::waitFor(client->get(path)).value(); };
    const QJsonArray pending = get("/cloud-market/reviews/pending").value("items").toArray();
    // Guards the access to the first order a few lines down.
    QVERIFY(!pending.isEmpty());
    const int written = get("/cloud-market/reviews/mine").value("items").toArray().size();
    const QJsonObject body{{"order_id", pending.at(0).toObject().value("order_id")},
                           {"product_score", 5},
                           {"shipping_score", 4},
                           {"service_score", 5},
                           {"content", ""}};
    // The bad body goes first. An order takes one review, so the success right after it also shows
    // that the refused one did not use the order up.
    QJsonObject bad = body;
    bad.insert("service_score", 6);
    QVERIFY(!QCoro::waitFor(client->post("/cloud-market/reviews", bad)).ok());
    QVERIFY(QCoro::waitFor(client->post("/cloud-market/reviews", body)).ok());
    QVERIFY(!QCoro::waitFor(client->post("/cloud-market/reviews", body)).ok()); // one review per order
    // Compared with the sizes read at the start, not with fixed numbers: one order leaves the
    // pending list and one review joins the written ones.
    QCOMPARE(get("/cloud-market/reviews/pending").value("items").toArray().size(), pending.size() - 1);
    QCOMPARE(get("/cloud-market/reviews/mine").value("items").toArray().size(), written + 1);

    const QJsonObject received = get("/cloud-market/seller-reviews");
    QVERIFY(received.value("review_count").toInt() > 0 && received.value("avg_score").toDouble() > 0);
    const CloudShopInfo shop = CloudShopInfo::fromJson(get("/cloud-market/shop"));
    // The shop record and the list of received reviews have to give the same count.
    QCOMPARE(shop.reviewCount, received.value("review_count").toInteger());
    // Zero means none found. The loop has no break, so the last review that can be replied to is
    // used.
    qint64 open = 0;
    for (const QJsonValue &v : received.value("items").toArray())
        if (v.toObject().value("can_reply").toBool())
            open = v.toObject().value("id").toInteger();
    QVERIFY(open > 0);
    const QString reply = QStringLiteral("/cloud-market/seller-reviews/%1/reply").arg(open);
    // Same order of steps as for reviews: the blank reply is refused without using up the review,
    // the real one is accepted, and a second one is refused.
    QVERIFY(!QCoro::waitFor(client->post(reply, QJsonObject{{"reply_content", " "}})).ok());
    QVERIFY(QCoro::waitFor(client->post(reply, QJsonObject{{"reply_content", "感谢您的评价"}})).ok());
    QVERIFY(!QCoro::waitFor(client->post(reply, QJsonObject{{"reply_content", "再次感谢"}})).ok());
}

// Gives this test a main() of its own with a widget application, so it is built as a program
// separate from other tests that do the same.
QTEST_MAIN(TestCloudReviews)
#include "tst_cloud_reviews.moc"
