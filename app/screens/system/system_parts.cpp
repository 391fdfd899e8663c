#include "system_parts.h"

#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_skeleton.h"

#include <QVBoxLayout>

namespace system_parts {

ErpErrorCard *errorCard(const QString &name, QWidget *parent)
{
    auto *card = new ErpErrorCard(QString(), parent);
    card->setObjectName(name);
    card->setMessageColor(ErpColorRole::muted);
    card->setMessageMaxWidth(380);
    return card;
}

ErpCard *skeletonCard(int rows, int rowHeight, const QString &name, QWidget *parent)
{
    auto *card = new ErpCard(parent);
    card->setObjectName(name);
    card->setPadding(16);
    auto *skeleton = new ErpSkeleton(rows, rowHeight);
    card->bodyLayout()->addWidget(skeleton);
    card->bodyLayout()->addStretch(1);
    return card;
}

} // namespace system_parts
