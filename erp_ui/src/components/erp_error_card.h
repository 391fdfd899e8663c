#pragma once

#include "erp_card.h"

class QPushButton;
class ErpTextLabel;

// A card (no title, insets 16) holding, centred: a cloud-off icon (36, faint), the failure text (bodySmall)
// and an outlined "重试" button that emits retry().
class ErpErrorCard : public ErpCard
{
    Q_OBJECT
public:
    explicit ErpErrorCard(const QString &message = {}, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retry();

private:
    ErpTextLabel *m_message;
    QPushButton *m_retry;
};
