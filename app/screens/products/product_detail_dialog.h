#pragma once

#include "app/models/product.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QUrl>

class QLabel;
class QNetworkAccessManager;

// The read-only card of one loaded product: identity, gross margin, price list, stock per warehouse and
// description; it makes no request of its own except the product's picture, which is fetched like any
// outside address (no token, no store id). A click outside closes it. "编辑" and "调整库存" close it with
// that choice as its result code; the opener then opens the editor or the stock adjustment.
class ProductDetailDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // Also the dialog's result code: closed is QDialog::Rejected.
    enum class Choice { closed, edit, adjustStock };
    // What the thumbnail shows.
    enum class Thumbnail { placeholder, loading, image, broken };

    explicit ProductDetailDialog(Product product, QWidget *parent = nullptr);
    ~ProductDetailDialog() override;

    static QCoro::Task<Choice> ask(QWidget *parent, Product product);

    // year-month-day hour:minute, in local time when the text carried a zone.
    static QString formatDate(const QDateTime &time);

    Choice choice() const { return m_choice; }
    Thumbnail thumbnail() const { return m_thumbnailState; }
    const Product &product() const { return m_product; }

Q_SIGNALS:
    void thumbnailChanged();

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    void buildUi();
    QWidget *header();
    QWidget *section(const QString &icon, const QString &title, const QList<QPair<QString, QString>> &pairs,
                     const QString &name);
    QWidget *profitSection();
    QWidget *stockSection();
    QWidget *footer();
    void loadThumbnail();
    void setThumbnail(Thumbnail state, const QPixmap &pixmap = {});

    Product m_product;
    Choice m_choice = Choice::closed;
    Thumbnail m_thumbnailState = Thumbnail::placeholder;
    QLabel *m_thumb = nullptr;
    QNetworkAccessManager *m_images = nullptr;
};
