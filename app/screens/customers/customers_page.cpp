/*
 * Sets up the generic master page for customers. config() gathers the texts, columns and
 * callbacks, and the scaffold receives them at construction; the callbacks are handed the page or
 * the list when they run. The cards and filters work in a circle with the controller: a user's
 * choice goes to the controller, and its changed signal makes the widgets read their state back
 * from it.
 */
#include "customers_page.h"

#include "app/screens/customers/customer_form_dialog.h"
#include "app/screens/customers/widgets/customer_table.h"
#include "app/screens/list/list_page_parts.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>

// config() is evaluated for the base class constructor, before this object is complete, so it has
// to stay static and must not rely on the page.
CustomersPage::CustomersPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : MasterPageScaffold(api, config(), parent)
{
    setObjectName(QStringLiteral("customersPage"));
}

QString CustomersPage::deleteQuestion(const Customer &c)
{
    // With 3 sales the second line tells that those documents keep the customer's details; without
    // sales it warns that the step cannot be undone.
    const QString after = c.saleCount < 1 ? QStringLiteral("此操作不可撤销。")
                                          : QStringLiteral("该客户有 ") + QString::number(c.saleCount) +
                                                QStringLiteral(" 笔历史销售单，删除后单据上的客户信息仍会保留。");
    return QStringLiteral("确定删除「") + c.name + QStringLiteral("」吗？\n") + after;
}

QString CustomersPage::debtorsSuffix(const CustomerSummary &s)
{
    // Guards the division below: with no customers there is no share to show.
    if (s.total < 1)
        return QString();
    // Rounded to a whole percent: 2 debtors among 3 customers give 66.67 and so "占 67%".
    return QStringLiteral("占 ") + QString::number(double(s.debtCount) / double(s.total) * 100, 'f', 0) +
           QStringLiteral("%");
}

namespace {
// Shared by the edit button and the click on a row, so both report a saved change in the same
// words.
const QString kEdited = QStringLiteral("客户已更新");

QList<QWidget *> summaryCards(CustomerListController &list)
{
    using list_parts::statCard;
    ErpStatCard *total = statCard(QStringLiteral("客户总数"), QStringLiteral("people"), std::nullopt,
                                  QStringLiteral("customerTotalCard"), nullptr);
    ErpStatCard *active = statCard(QStringLiteral("启用中"), QStringLiteral("verified_user"), ErpTheme::good(),
                                   QStringLiteral("customerActiveCard"), nullptr);
    ErpStatCard *debt = statCard(QStringLiteral("欠款总额"), QStringLiteral("account_balance_wallet"), std::nullopt,
                                 QStringLiteral("customerDebtCard"), nullptr);
    ErpStatCard *debtors = statCard(QStringLiteral("有欠款客户"), QStringLiteral("receipt_long"), std::nullopt,
                                    QStringLiteral("customerDebtorsCard"), nullptr);
    // Rewrites the four cards from one summary, so their figures belong to the same answer. It
    // captures plain pointers by value, because it runs again long after summaryCards() has
    // returned.
    auto sync = [&list, total, active, debt, debtors] {
        const CustomerSummary s = list.summary();
        // Figures never read are not zeros: a dash after a failed first load, the placeholder while it runs.
        auto figure = [&list](const QString &text) { return list.loaded() ? text : QStringLiteral("—"); };
        total->setValue(figure(QString::number(s.total)));
        active->setValue(figure(QString::number(s.active)));
        debt->setValue(figure(ErpMoney::formatNumber(s.debtTotal)));
        // A debt above 0 gets the pending colour and any debtor turns the next card to the bad
        // colour; at zero the accent is taken away again.
        debt->setAccent(s.debtTotal > 0 ? std::optional<QColor>(ErpTheme::pending()) : std::nullopt);
        debtors->setValue(figure(QString::number(s.debtCount)));
        debtors->setAccent(s.debtCount >= 1 ? std::optional<QColor>(ErpTheme::bad()) : std::nullopt);
        debtors->setSuffix(CustomersPage::debtorsSuffix(s));
        const bool firstLoad = !list.loaded() && !list.error();
        for (ErpStatCard *c : {total, active, debt, debtors})
            c->setLoading(firstLoad);
    };
    QObject::connect(&list, &PaginatedListBase::changed, total, sync);
    // Fills the cards from the list's present state, without waiting for the next changed signal.
    sync();
    return {total, active, debt, debtors};
}

// The type drop-down: all types, then the five in their order.
QList<QWidget *> typeFilter(CustomerListController &list)
{
    // An invalid QVariant marks "all types", so no number has to be kept free for it among the
    // type values.
    QList<QPair<QString, QVariant>> choices{{QStringLiteral("全部类型"), QVariant()}};
    for (CustomerType t : customerTypes())
        choices.append({customerTypeLabel(t), int(t)});
    QComboBox *box = list_parts::filterBox(QStringLiteral("customerTypeFilter"), 130, choices, nullptr);
    box->setToolTip(QStringLiteral("客户类型"));
    box->setAccessibleName(QStringLiteral("客户类型"));
    // activated comes from the user, not from setCurrentIndex(). The sync below can therefore move
    // the box without calling setType() again.
    QObject::connect(box, &QComboBox::activated, &list, [&list, box](int index) {
        const QVariant v = box->itemData(index);
        list.setType(v.isValid() ? std::optional<CustomerType>(CustomerType(v.toInt())) : std::nullopt);
    });
    auto sync = [&list, box] {
        // The filter is put into the same form as the item data, an int or an invalid QVariant, so
        // that the matching entry can be looked up.
        box->setCurrentIndex(list_parts::choiceIndex(box, list.type() ? QVariant(int(*list.type())) : QVariant()));
    };
    QObject::connect(&list, &PaginatedListBase::changed, box, sync);
    sync();
    return {box};
}

QList<QWidget *> debtFilter(CustomerListController &list)
{
    auto *chip = new ErpChip(QStringLiteral("仅看有欠款"), ErpChip::Mode::filter);
    chip->setObjectName(QStringLiteral("customerDebtOnly"));
    QObject::connect(chip, &ErpChip::clicked, &list, [&list](bool on) { list.setDebtOnly(on); });
    auto sync = [&list, chip] {
        // Signals are blocked until the end of this function, so setting the chip from the list
        // does not come back as a new setDebtOnly() call.
        const QSignalBlocker block(chip);
        chip->setChecked(list.debtOnly());
    };
    QObject::connect(&list, &PaginatedListBase::changed, chip, sync);
    sync();
    return {chip};
}
} // namespace

CustomersPage::Config CustomersPage::config()
{
    Config c;
    c.area = QStringLiteral("customer");
    c.title = QStringLiteral("客户管理");
    c.subtitle = QStringLiteral("基础资料");
    c.searchHint = QStringLiteral("搜索姓名 / 电话 / 会员号");
    c.searchWidth = 260;
    c.createLabel = QStringLiteral("新增客户");
    c.createdMessage = QStringLiteral("客户已创建");
    c.emptyTitle = QStringLiteral("还没有客户");
    c.emptyMessage = QStringLiteral("新增客户后即可在下单时选择、并跟踪欠款");
    c.emptyIcon = QStringLiteral("people");
    c.emptyFilteredTitle = QStringLiteral("没有符合条件的客户");
    c.emptyFilteredIcon = QStringLiteral("people");
    c.showSummary = true;
    c.showStatusFilter = true;
    c.columns = CustomerTable::columns();
    c.actionsWidth = CustomerTable::kActionsWidth;
    // No customer means the form creates one. The page becomes the dialog's parent, and the form
    // works on the same controller as the list.
    c.formBuilder = [](MasterPageScaffold &page, std::optional<Customer> customer) -> MasterFormDialog * {
        return new CustomerFormDialog(std::move(customer), page.controller(), &page);
    };
    // The actions run later than this call, so they keep copies of the record or of its id and
    // state, not references to the row. The last argument is false for a locked customer, which
    // must not be deleted.
    c.rowActions = [](MasterPageScaffold &page, const Customer &customer) {
        return MasterRowActions::cell(
            customer.isActive, [&page, customer] { page.editRecord(customer, kEdited); },
            [&page, id = customer.id, active = customer.isActive] { page.toggleRecord(id, active); },
            [&page, customer] {
                page.confirmDeleteRecord(customer.id, QStringLiteral("删除客户"), deleteQuestion(customer),
                                         QStringLiteral("已删除「") + customer.name + QStringLiteral("」"));
            },
            page.offersRowWrite(customer.id), !customer.locked);
    };
    c.rowTap = [](MasterPageScaffold &page, const Customer &customer) { page.editRecord(customer, kEdited); };
    // Disabled customers stay in the list but are drawn fainter, at 0.55 of full opacity.
    c.rowOpacity = [](const Customer &customer) { return customer.isActive ? 1.0 : 0.55; };
    c.summaryCards = summaryCards;
    c.leadingFilters = typeFilter;
    c.trailingFilters = debtFilter;
    // With 85 customers in total and 40 of them held, the footer reads "共 85 位客户 · 已加载 40".
    c.footerText = [](const ErpPagedState &s) {
        return QStringLiteral("共 ") + QString::number(s.total) + QStringLiteral(" 位客户 · 已加载 ") +
               QString::number(s.held);
    };
    c.tallFrom = 520;
    c.shortListHeight = 380;
    return c;
}
