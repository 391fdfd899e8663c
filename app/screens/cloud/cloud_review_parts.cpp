/*
 * Draws star ratings and builds the forms that send a review or answer one. Stars turns a score
 * into five kinds of star and paints them, as a widget or through a static call that needs none;
 * the form's star buttons take their icons from the same drawing code. ReviewFormDialog keeps its
 * scores as numbers, repaints a row when one changes, and packs them into a ReviewFormResult on
 * submit. ReplyDialog only puts the review's text on top and leaves the rest to CloudReplyDialog.
 */
#include "cloud_review_parts.h"

#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace cloud_review {

namespace {
const QColor kAmber = QColor::fromRgba(0xFFF59E0B);
constexpr int kFormStar = 28;

// Ten points 36 degrees apart alternate between the outer radius and 45% of it, starting straight
// up because y grows downwards. For a square 14 pixels wide the radii are 7 and 3.15. The lower
// tips of a five-pointed star reach less far from the centre than the top one, so the shape is
// moved down by 6% of the outer radius to look centred.
QPainterPath starPath(const QRectF &r)
{
    QPainterPath path;
    const QPointF c = r.center();
    const qreal outer = r.width() / 2.0;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle) + outer * 0.06);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Filling and outlining are separate passes: a half star is filled on its left side only and then
// outlined whole. The inset of one pixel keeps the outline's pen within the cell.
void paintStar(QPainter &p, const QRectF &cell, Stars::Kind kind)
{
    const QRectF r = cell.adjusted(1, 1, -1, -1);
    const QPainterPath path = starPath(r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (kind != Stars::Kind::outline) {
        // This inner save and restore confines the clip to the filling; without it the outline of
        // a half star would be cut in the middle too.
        p.save();
        if (kind == Stars::Kind::half)
            p.setClipRect(QRectF(r.left(), cell.top(), r.width() / 2.0, cell.height()));
        p.fillPath(path, kAmber);
        p.restore();
    }
    if (kind != Stars::Kind::full) {
        p.setPen(QPen(kAmber, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();
}

// The pixmap has twice the size and a device pixel ratio of 2, so painting still uses logical
// pixels: size 28 gives 56 by 56 pixels, drawn as one 28-pixel cell, and stays sharp on dense
// screens.
QIcon starIcon(bool filled, int size)
{
    QPixmap pix(size * 2, size * 2);
    pix.setDevicePixelRatio(2);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    paintStar(p, QRectF(0, 0, size, size), filled ? Stars::Kind::full : Stars::Kind::outline);
    return QIcon(pix);
}

} // namespace

Stars::Stars(double score, int size, QWidget *parent)
    : QWidget(parent)
    , m_score(score)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stars::setScore(double score)
{
    if (score == m_score)
        return;
    m_score = score;
    update();
}

// For 3.7 the differences are 3.7, 2.7, 1.7, 0.7 and -0.3: three full stars, a half and an
// outline. Scores below 0 or above 5 need no clamping, as they end in five outlines or five full
// stars. NaN is tested first because its comparisons are all false, which would otherwise lead to
// the half star.
QList<Stars::Kind> Stars::kindsOf(double score)
{
    QList<Kind> out;
    for (int k = 0; k < 5; ++k) {
        const double d = score - k;
        if (std::isnan(score) || d < 0.5)
            out << Kind::outline;
        else if (d >= 1)
            out << Kind::full;
        else
            out << Kind::half;
    }
    return out;
}

void Stars::paint(QPainter &p, const QPoint &topLeft, double score, int size)
{
    const QList<Kind> kinds = kindsOf(score);
    for (int k = 0; k < 5; ++k)
        paintStar(p, QRectF(topLeft.x() + k * size, topLeft.y(), size, size), kinds.at(k));
}

void Stars::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QPoint(0, (height() - m_size) / 2), m_score, m_size);
}

// An empty content is sent as an empty string and not left out.
QJsonObject ReviewFormResult::toJson() const
{
    return QJsonObject{{QStringLiteral("order_id"), orderId},
                       {QStringLiteral("product_score"), productScore},
                       {QStringLiteral("shipping_score"), shippingScore},
                       {QStringLiteral("service_score"), serviceScore},
                       {QStringLiteral("content"), content}};
}

ReviewFormDialog::ReviewFormDialog(const CloudPendingReview &order, QWidget *parent)
    : ErpDialogFrame(420, 640, 24, parent)
    , m_orderId(order.orderId)
{
    setObjectName(QStringLiteral("cloudReviewFormDialog"));
    const ErpThemeData &th = ErpTheme::current();
    addHeader(nullptr, QStringLiteral("发表评价"));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 12), true);
    QLabel *product = erpLabel(order.productLine(), ErpText::body().withWeight(600), th.text, this);
    product->setObjectName(QStringLiteral("cloudReviewFormProduct"));
    product->setWordWrap(true);
    col->addWidget(product);
    col->addSpacing(2);
    QLabel *seller = erpLabel(order.sellerLine(), ErpText::caption(), th.semantic.textMuted, this);
    seller->setObjectName(QStringLiteral("cloudReviewFormSeller"));
    col->addWidget(seller);
    col->addSpacing(12);
    // Each callback stores the score before it repaints the row, so result() agrees with the stars
    // on screen.
    col->addWidget(row(QStringLiteral("商品质量"), QStringLiteral("product"), m_product, [this](int n) {
        m_product = n;
        paintRow(QStringLiteral("product"), n);
    }));
    col->addWidget(row(QStringLiteral("发货速度"), QStringLiteral("shipping"), m_shipping, [this](int n) {
        m_shipping = n;
        paintRow(QStringLiteral("shipping"), n);
    }));
    col->addWidget(row(QStringLiteral("服务态度"), QStringLiteral("service"), m_service, [this](int n) {
        m_service = n;
        paintRow(QStringLiteral("service"), n);
    }));
    col->addSpacing(8);
    m_content = CloudReplyDialog::textArea(QStringLiteral("cloudReviewFormContent"), this);
    col->addWidget(new ErpField(QStringLiteral("评价内容（选填）"), m_content));

    ErpDialogButtons foot = addFoot(QStringLiteral("提交评价"), 16);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

// The line is created as a child of the dialog because paintRow finds the stars by object name
// among the dialog's descendants; for the same reason it runs only after all five exist. Each
// star's handler holds its own copy of onScore, which outlives this call.
QWidget *ReviewFormDialog::row(const QString &label, const QString &key, int score, std::function<void(int)> onScore)
{
    auto *line = new QWidget(this);
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(2);
    QLabel *text = erpLabel(label, ErpText::bodySmall(), ErpTheme::current().text, line);
    text->setFixedWidth(72);
    h->addWidget(text);
    for (int n = 1; n <= 5; ++n) {
        auto *star = new QToolButton(line);
        star->setObjectName(QStringLiteral("cloudReviewStar_%1_%2").arg(key).arg(n));
        star->setAutoRaise(true);
        star->setIconSize(QSize(kFormStar, kFormStar));
        star->setCursor(Qt::PointingHandCursor);
        star->setAccessibleName(QStringLiteral("%1 %2 星").arg(label).arg(n));
        connect(star, &QToolButton::clicked, this, [onScore, n] { onScore(n); });
        h->addWidget(star);
    }
    h->addStretch(1);
    paintRow(key, score);
    return line;
}

// Stars 1 to score are filled, so 3 fills the first three. Pressing a star can lower a score, but
// not below 1, as no button stands for 0.
void ReviewFormDialog::paintRow(const QString &key, int score)
{
    for (int n = 1; n <= 5; ++n)
        if (QToolButton *b = star(key, n)) {
            b->setIcon(starIcon(n <= score, kFormStar));
            b->setProperty("filled", n <= score);
        }
}

QToolButton *ReviewFormDialog::star(const QString &row, int n) const
{
    return findChild<QToolButton *>(QStringLiteral("cloudReviewStar_%1_%2").arg(row).arg(n));
}

ReviewFormResult ReviewFormDialog::result() const
{
    ReviewFormResult r;
    r.orderId = m_orderId;
    r.productScore = m_product;
    r.shippingScore = m_shipping;
    r.serviceScore = m_service;
    r.content = m_content->toPlainText().trimmed();
    return r;
}

// Without a send function the dialog simply accepts, and result() can still be read from it.
// Otherwise the result is taken once, before the send starts, so later changes in the form do not
// reach the request.
QCoro::Task<void> ReviewFormDialog::submit()
{
    if (isBusy())
        co_return;
    if (!m_send) {
        accept();
        co_return;
    }
    const Send send = m_send;
    const ReviewFormResult r = result();
    const auto step = [send, r] { return send(r); };
    co_await runSave(step);
}

ReplyDialog::ReplyDialog(const CloudReviewItem &review, QWidget *parent)
    : CloudReplyDialog(QStringLiteral("cloudReviewReplyDialog"), QStringLiteral("回复评价"), parent)
{
    // The box has to be added before addReply, since the layout appends. Missing or empty content
    // adds neither the box nor the gap.
    if (review.content && !review.content->isEmpty()) {
        QLabel *content = shadedBox(*review.content, this);
        content->setObjectName(QStringLiteral("cloudReviewReplyContent"));
        body()->addWidget(content);
        body()->addSpacing(12);
    }
    addReply(QStringLiteral("cloudReviewReplyText"), QStringLiteral("回复内容"), QStringLiteral("所有买家都能看到这条回复"));
}

} // namespace cloud_review
