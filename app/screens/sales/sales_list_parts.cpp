/*
 * Small builders that give several sales lists the same status filter, list options and cell
 * styles. The filter comes as a pair: one function creates the box and reports choices, the other
 * sets it from code without reporting.
 */
#include "sales_list_parts.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>

QComboBox *salesStatusBox(const QString &name, const QList<std::pair<QVariant, QString>> &entries, QWidget *parent,
                          std::function<void(const QVariant &)> onChoose)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFixedSize(150, ErpMetrics::toolbarControlHeight);
    // Added without data, so choosing it hands onChoose an invalid value, meaning no filter.
    box->addItem(QStringLiteral("全部状态"));
    for (const auto &[value, label] : entries)
        box->addItem(label, value);
    // The activated signal comes from user choices only, and also when the current entry is picked
    // again.
    QObject::connect(box, &QComboBox::activated, box, [box, onChoose](int index) { onChoose(box->itemData(index)); });
    return box;
}

void salesShowStatus(QComboBox *box, const QVariant &value)
{
    const QSignalBlocker block(box);
    const int index = value.isValid() ? box->findData(value) : 0;
    // A value that is not among the entries gives -1 and falls back to the first entry.
    box->setCurrentIndex(index < 0 ? 0 : index);
}

ErpPagedListOptions salesListOptions(const QString &area)
{
    ErpPagedListOptions options;
    options.area = area;
    options.skeletonRows = 12;
    options.skeletonRowHeight = 46;
    options.errorRule = ErpPagedErrorRule::nothingLoaded;
    return options;
}

ErpCell salesAmountCell(double amount)
{
    ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(amount, 2), ErpTheme::current().text, 11.5);
    cell.weight = 600;
    return cell;
}

ErpCell salesPersonCell(const QString &name, const QString &phone)
{
    const QColor text = ErpTheme::current().text;
    ErpCell cell = phone.isEmpty() ? ErpCell::plain(name, text, 13, 500)
                                   : ErpCell::twoLine(name, phone, text, ErpTheme::semantic().textFaint);
    // Set for both forms, as the two-line one is built without a weight.
    cell.weight = 500;
    return cell;
}
