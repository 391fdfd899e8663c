#pragma once

#include "app/models/cloud_reviews.h"
#include "app/screens/cloud/cloud_reply_dialog.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

// The parts of the reviews page: the star display, the review form and the reply form.
namespace cloud_review {

// Five small amber stars for a score: star k (0 to 4) is full when the score exceeds k by 1 or more, half from 0.5,
// an outline below; a score that is no number draws five outlines.
class Stars : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { full, half, outline };
    static constexpr int kSize = 16;

    explicit Stars(double score = 0, int size = kSize, QWidget *parent = nullptr);
    void setScore(double score);
    double score() const { return m_score; }

    static QList<Kind> kindsOf(double score);
    static int widthOf(int size) { return 5 * size; }
    // Draws the five stars from topLeft, size pixels each.
    static void paint(QPainter &p, const QPoint &topLeft, double score, int size = kSize);

    QSize sizeHint() const override { return QSize(widthOf(m_size), m_size); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_score;
    int m_size;
};

// What the review form hands back: the order, three scores from 1 to 5 and the trimmed content (possibly empty).
struct ReviewFormResult {
    qint64 orderId = 0;
    int productScore = 5;
    int shippingScore = 5;
    int serviceScore = 5;
    QString content;

    QJsonObject toJson() const;
};

// "发表评价" for one pending order: its product and seller lines, three rows of five stars ("商品质量", "发货速度",
// "服务态度", all at 5 at first) and the optional content. "提交评价" hands the result to the page's send while the
// dialog stays open and busy; it closes once the server accepts, and a refusal shows inside with everything kept.
//
// Names: "cloudReviewFormDialog", "cloudReviewFormProduct", "cloudReviewFormSeller", "cloudReviewFormContent",
// the stars "cloudReviewStar_<product|shipping|service>_<1…5>".
class ReviewFormDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<FormOutcome>(ReviewFormResult)>;

    explicit ReviewFormDialog(const CloudPendingReview &order, QWidget *parent = nullptr);
    void setSend(Send send) { m_send = std::move(send); }

    ReviewFormResult result() const;
    QPlainTextEdit *contentEdit() const { return m_content; }
    // The star button n (1 to 5) of a row ("product", "shipping", "service").
    QToolButton *star(const QString &row, int n) const;

private:
    // One row: its label in a 72-pixel column and five stars; pressing one runs onScore with its number.
    QWidget *row(const QString &label, const QString &key, int score, std::function<void(int)> onScore);
    void paintRow(const QString &key, int score);
    QCoro::Task<void> submit();

    qint64 m_orderId;
    int m_product = 5;
    int m_shipping = 5;
    int m_service = 5;
    QPlainTextEdit *m_content = nullptr;
    Send m_send;
};

// "回复评价": the review's content (when there is one) above the reply typed under it. "发送" sends through the page
// while the dialog stays open and busy, and closes once the server accepts; a refusal shows inside with the text
// kept. A reply of blanks sends nothing and closes the dialog.
//
// Names: "cloudReviewReplyDialog", "cloudReviewReplyContent" (the review's text), "cloudReviewReplyText".
class ReplyDialog : public CloudReplyDialog
{
    Q_OBJECT
public:
    explicit ReplyDialog(const CloudReviewItem &review, QWidget *parent = nullptr);
};

} // namespace cloud_review
