#pragma once

#include "erp_card.h"
#include "erp_ui/tokens/erp_theme.h"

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
    // The message's colour role (the text colour unless set) and its greatest width (none unless set): the
    // administration pages say a failure in the muted colour, at most 380 wide.
    void setMessageColor(ErpColorRole role);
    void setMessageMaxWidth(int width);
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retry();

private:
    ErpTextLabel *m_message;
    QPushButton *m_retry;
};
