#include "placeholder_page.h"

#include "erp_ui/components/erp_text_label.h"

#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QWidget *specRow(const QString &objectName, const QString &label, const QString &value)
{
    auto *w = new QWidget;
    w->setObjectName(objectName);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(0);
    QLabel *l = erpLabel(label, ErpText::caption(), ErpTheme::semantic().textFaint);
    l->setFixedWidth(72);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *v = erpLabel(value, ErpText::mono(12), ErpTheme::current().text);
    v->setObjectName(objectName + QStringLiteral("_value"));
    v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(l, 0, Qt::AlignTop);
    h->addWidget(v, 1, Qt::AlignTop);
    return w;
}

QWidget *noteRow(const QString &icon, const QColor &color, const QString &text)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    auto *i = new QLabel;
    i->setPixmap(ErpIcons::pixmap(icon, color, 16, 2.0));
    h->addWidget(i);
    h->addWidget(erpLabel(text, ErpText::caption(), ErpTheme::semantic().textMuted), 1);
    return w;
}

class IconTile : public QWidget
{
public:
    explicit IconTile(QString icon)
        : m_icon(std::move(icon))
    {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, erpWithOpacity(ErpTheme::brand(), 0.10));
        ErpIcons::paint(p, QRectF(16, 16, 32, 32), m_icon, ErpTheme::brand());
    }

private:
    QString m_icon;
};

class SpecPanel : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, ErpTheme::current().surfaceContainerLowest);
        p.setPen(QPen(ErpTheme::semantic().borderColor, 1));
        p.drawPath(path);
    }
};

} // namespace

const QHash<QString, QString> &PlaceholderPage::interfaceNotes()
{
    static const QHash<QString, QString> notes{
        {"sales.orders", "GET /api/sales"},
        {"sales.quotes", "GET /api/sales-quotes"},
        {"sales.returns", "GET /api/sales/returns"},
        {"sales.h5", "GET /api/h5-orders"},
        {"purchases.orders", "GET /api/purchases"},
        {"purchases.returns", "GET /api/purchase-returns"},
        {"purchases.budgets", "GET /api/purchase-budgets"},
        {"purchases.inquiries", "GET /api/inquiries"},
        {"stock.overview", "GET /api/stock"},
        {"stock.low", "GET /api/stock/low"},
        {"stock.checks", "GET /api/stock-counts"},
        {"stock.transfers", "GET /api/stock-transfers"},
        {"stock.logs", "GET /api/stock-transactions"},
        {"stock.barcodes", "GET /api/barcodes"},
        {"stock.abc", "GET /api/stock/abc-analysis"},
        {"stock.turnover", "GET /api/stock/turnover"},
        {"stock.dead", "GET /api/stock/dead-stock"},
        {"stock.expiry", "GET /api/batches/expiring"},
        {"stock.alertRules", "GET /api/stock-alert-rules"},
        {"finance.receivables", "GET /api/customer-debts"},
        {"finance.payables", "GET /api/supplier-debts"},
        {"finance.reports", "GET /api/reports/finance"},
        {"finance.dailyLedger", "GET /api/finance/daily-ledger"},
        {"finance.cashFlow", "GET /api/cash_flow"},
        {"finance.statements", "GET /api/statement/customer"},
        {"finance.reportCenter", "GET /api/reports/center"},
        {"finance.taxes", "GET /api/taxes"},
        {"finance.reimbursements", "GET /api/reimbursements"},
        {"finance.deposits", "GET /api/deposits"},
        {"basic.products", "GET /api/products"},
        {"basic.categories", "GET /api/categories"},
        {"basic.tags", "GET /api/product-tags"},
        {"basic.combos", "GET /api/product-combos"},
        {"basic.customers", "GET /api/customers"},
        {"basic.suppliers", "GET /api/suppliers"},
        {"basic.warehouses", "GET /api/warehouses"},
        {"basic.memberLevels", "GET /api/admin/member-levels"},
        {"basic.pointProducts", "GET /api/admin/point-products"},
        {"crm.reminders", "GET /api/crm/reminders"},
        {"crm.center", "GET /api/crm/follow-ups"},
        {"crm.promotions", "GET /api/promotions"},
        {"crm.performance", "GET /api/performance/staff"},
        {"batch.batches", "GET /api/batches"},
        {"batch.serials", "GET /api/serials"},
        {"batch.lookup", "GET /api/serials/lookup"},
        {"system.users", "GET /api/admin/users"},
        {"system.roles", "GET /api/admin/roles"},
        {"system.departments", "GET /api/admin/departments"},
        {"system.settings", "GET /api/admin/settings"},
        {"system.print", "GET /api/admin/print-templates"},
        {"system.announcements", "GET /api/admin/announcements"},
        {"system.backups", "GET /api/admin/backups"},
        {"system.logs", "GET /api/admin/logs"},
        {"pos.cashier", "POST /api/pos/sales"},
        {"pos.hold", "GET /api/pos/holds"},
        {"pos.shift", "GET /api/attendance/shifts"},
        {"dashboard.store", "GET /api/store-stats"},
    };
    return notes;
}

PlaceholderPage::PlaceholderPage(const QString &title, const QString &groupLabel, const QString &icon,
                                 const QString &navKey, const std::optional<QString> &permission, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholder_page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new ErpPage(title, groupLabel);
    page->setBreadcrumbs({QStringLiteral("首页"), groupLabel, title});
    outer->addWidget(page);

    auto *body = new QWidget;
    auto *center = new QHBoxLayout(body);
    center->setContentsMargins(0, 32, 0, 32);
    auto *column = new QWidget;
    column->setMaximumWidth(560);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(new IconTile(icon), 0, Qt::AlignHCenter);
    QLabel *t = erpLabel(title, ErpText::titleLarge(), ErpTheme::current().text);
    t->setObjectName(QStringLiteral("placeholder_title"));
    t->setAlignment(Qt::AlignHCenter);
    v->addWidget(t);
    QLabel *s = erpLabel(QStringLiteral("模块框架已就位，业务界面待接入"), ErpText::bodySmall(),
                         ErpTheme::semantic().textMuted);
    s->setAlignment(Qt::AlignHCenter);
    v->addWidget(s);
    auto *panel = new SpecPanel;
    panel->setObjectName(QStringLiteral("placeholder_panel"));
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(16, 14, 16, 14);
    pv->setSpacing(6);
    pv->addWidget(specRow(QStringLiteral("spec_key"), QStringLiteral("模块标识"), navKey));
    pv->addWidget(specRow(QStringLiteral("spec_api"), QStringLiteral("后端接口"),
                          interfaceNotes().value(navKey, QStringLiteral("—"))));
    if (permission)
        pv->addWidget(specRow(QStringLiteral("spec_permission"), QStringLiteral("所需权限"), *permission));
    pv->addWidget(erpDivider());
    pv->addWidget(noteRow(QStringLiteral("check_circle"), ErpTheme::semantic().successColor,
                          QStringLiteral("菜单显隐、权限门禁、行业插件过滤均已生效")));
    pv->addWidget(noteRow(QStringLiteral("pending"), ErpTheme::semantic().warningColor,
                          QStringLiteral("列表 / 表单 / 单据明细页面待实现")));
    v->addWidget(panel);
    v->addStretch(1);
    center->addStretch(1);
    center->addWidget(column, 10);
    center->addStretch(1);
    page->setBody(body);
}
