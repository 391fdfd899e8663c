#pragma once

#include <QMargins>
#include <QWidget>

class QVBoxLayout;
class ErpElidedLabel;

// A bordered surface (lowest surface colour, 1-pixel border, radius 12) with an optional header: the title
// in titleSmall and, only with a title, the subtitle in micro faint; a divider under the header. The body
// sits inside `padding` (16 unless set) and fills the height the card is given.
//
//   auto *card = new ErpCard;                 // or ErpCard(QStringLiteral("库存"), …)
//   card->setPadding(0);
//   card->setBody(table);                     // or card->bodyLayout()->addWidget(...)
class ErpCard : public QWidget
{
    Q_OBJECT
public:
    explicit ErpCard(QWidget *parent = nullptr);
    explicit ErpCard(const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return m_subtitle; }
    bool hasHeader() const { return !m_title.isEmpty(); }

    void setPadding(const QMargins &padding);
    void setPadding(int all) { setPadding(QMargins(all, all, all, all)); }
    QMargins padding() const { return m_padding; }

    // Replaces the body (the card takes ownership; the previous body is deleted).
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // The layout of the body area, for adding several widgets.
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void updateHeader();

    QString m_title;
    QString m_subtitle;
    QMargins m_padding{16, 16, 16, 16};
    QWidget *m_header = nullptr;
    ErpElidedLabel *m_titleLabel = nullptr;
    ErpElidedLabel *m_subtitleLabel = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
};
