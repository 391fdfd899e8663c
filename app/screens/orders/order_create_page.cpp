#include "order_create_page.h"

#include "erp_ui/layout/erp_page.h"
#include "erp_ui/layout/erp_page_route.h"

#include <QPushButton>
#include <QVBoxLayout>

// Scaffolding until the order entry lands: the frame and the way out, so that its openers can be built.
OrderCreatePage::OrderCreatePage(ErpApiClient &api, ErpSession &session, OrderKind kind, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(session)
    , m_kind(kind)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *page = new ErpPage(kind == OrderKind::sale ? QStringLiteral("新建销售单") : QStringLiteral("新建采购单"),
                             kind == OrderKind::sale ? QStringLiteral("销售管理") : QStringLiteral("采购管理"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("orderCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { ErpPageRoute::pop(this, false); });
    page->setActions({cancel});
    column->addWidget(page);
}
