/*
 * Turns a sale into a form with one quantity field per line, and turns that form back into the
 * lines to return. The constructor builds the rows and stores each field and refusal label at the
 * index of its sale line, which is how collect() matches them up again. Submitting runs collect();
 * one refused field keeps the dialog open, otherwise the result is stored and the dialog accepts.
 * ask() wraps this for a coroutine and reads the stored lines after the dialog has closed.
 */
#include "sale_return_dialog.h"

#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kListMaxHeight = 360;

// The prefix is exactly three characters (two ideographs and a space), and collect() cuts it off
// with mid(3) to reuse the rest as the upper limit in its refusal. Changing the prefix means
// changing that number too.
QString boughtText(const SaleItem &item)
{
    QString text = QStringLiteral("已购 ") + ErpMoney::formatNumber(item.quantity, 2);
    if (item.unitName && !item.unitName->isEmpty())
        text += QLatin1Char(' ') + *item.unitName;
    return text;
}

// Compared as shown, to the cent: the pre-filled text of 6.555 is "6.56" and must still be taken.
qint64 cents(double v)
{
    return qint64(std::llround(v * 100));
}
} // namespace

SaleReturnDialog::SaleReturnDialog(Sale sale, QWidget *parent)
    : ErpDialogFrame(560, 640, 24, parent)
    , m_sale(std::move(sale))
{
    setObjectName(QStringLiteral("saleReturnDialog"));
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    addHeader(nullptr, QStringLiteral("退货"));
    QVBoxLayout *body = addBody({20, 16, 20, 16}, false);
    auto *hint = erpLabel(QStringLiteral("填写退货数量，留空或填 0 表示该项不退货。退回的库存会按原单位换算入仓。"),
                          ErpText::bodySmall(), c.textMuted, this);
    hint->setObjectName(QStringLiteral("saleReturnHint"));
    hint->setWordWrap(true);
    body->addWidget(hint);
    body->addSpacing(12);

    QScrollArea *scroll = erpVerticalScroller(this);
    scroll->setObjectName(QStringLiteral("saleReturnList"));
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (int i = 0; i < m_sale.items.size(); ++i) {
        const SaleItem &item = m_sale.items.at(i);
        auto *line = new QWidget(list);
        auto *col = new QVBoxLayout(line);
        col->setContentsMargins(0, 0, 4, 0);
        col->setSpacing(2);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ErpElidedLabel(item.name, line);
        name->setObjectName(QStringLiteral("saleReturnName%1").arg(i));
        name->setTextStyle(ErpText::body().withWeight(500));
        texts->addWidget(name);
        auto *bought = erpLabel(boughtText(item), ErpText::micro().withWeight(400), c.textFaint, line);
        bought->setObjectName(QStringLiteral("saleReturnBought%1").arg(i));
        texts->addWidget(bought);
        row->addLayout(texts, 1);

        // Starting from the bought quantity means that submitting untouched returns the whole
        // sale.
        auto *field = new QLineEdit(QString::number(item.quantity, 'f', 2), line);
        field->setObjectName(QStringLiteral("saleReturnQuantity%1").arg(i));
        field->setFixedWidth(110);
        field->setFixedHeight(ErpMetrics::fieldHeight);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setFont(ErpText::money(std::nullopt, 14, 600).font());
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Digits and the point only, typed or pasted.
        erpFilterInput(field, [](QChar ch) { return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == '.'; });
        connect(field, &QLineEdit::returnPressed, this, &SaleReturnDialog::submit);
        row->addWidget(field, 0, Qt::AlignVCenter);
        auto *unit = erpLabel(item.unitName.value_or(QString()), ErpText::bodySmall(), c.textMuted, line);
        unit->setObjectName(QStringLiteral("saleReturnUnit%1").arg(i));
        unit->setMinimumWidth(24);
        row->addWidget(unit, 0, Qt::AlignVCenter);
        col->addLayout(row);

        auto *error = erpLabel(QString(), ErpText::micro().withWeight(400), ErpTheme::bad(), line);
        error->setObjectName(QStringLiteral("saleReturnError%1").arg(i));
        error->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A hidden label takes no room in the layout, so fitList() counts only the refusals that
        // are showing.
        error->hide();
        col->addWidget(error);
        // Slots run in the order they were connected: the refusal has to be hidden before the next
        // connection measures the list, or the list would keep the height of the vanished line.
        connect(field, &QLineEdit::textEdited, error, &QWidget::hide);
        connect(field, &QLineEdit::textEdited, this, [this] { fitList(); });

        rows->addWidget(line);
        // Both lists grow once per sale line and in the same order; collect() depends on index i
        // meaning the same line in all three.
        m_fields.append(field);
        m_errors.append(error);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    // fitList() reads m_list and its widget, so both must be set before the first call.
    m_list = scroll;
    fitList();
    body->addWidget(scroll);

    const ErpDialogButtons foot = addFoot(QStringLiteral("确认退货"), 16);
    foot.cancel->setObjectName(QStringLiteral("saleReturnCancel"));
    foot.submit->setObjectName(QStringLiteral("saleReturnSubmit"));
    erpSetButtonFill(foot.submit, ErpTheme::pending());
    connect(foot.submit, &QPushButton::clicked, this, &SaleReturnDialog::submit);
}

// Checks every line before giving up, so all refusals appear in one go rather than one per
// attempt. An empty list is a valid answer and differs from none, which means that something was
// refused.
std::optional<QList<SaleReturnLine>> SaleReturnDialog::collect()
{
    QList<SaleReturnLine> lines;
    bool refused = false;
    for (int i = 0; i < m_sale.items.size(); ++i) {
        const SaleItem &item = m_sale.items.at(i);
        QLabel *error = m_errors.at(i);
        // Clears the refusal of an earlier attempt; it comes back below only if the field still
        // fails.
        error->hide();
        const QString text = m_fields.at(i)->text().trimmed();
        if (text.isEmpty())
            continue;
        // The input filter judges single characters, so a text such as "1..2" can reach this point
        // and the parse result must be checked.
        const std::optional<double> value = parseDecimalText(text);
        if (!value || *value < 0) {
            error->setText(QStringLiteral("请输入有效的退货数量"));
            error->show();
            refused = true;
            continue;
        }
        // Anything that rounds to zero cents counts as not returned: 0.004 gives 0 and is skipped,
        // 0.01 gives 1 and is kept.
        if (cents(*value) <= 0)
            continue;
        if (cents(*value) > cents(item.quantity)) {
            error->setText(QStringLiteral("最多可退 ") + boughtText(item).mid(3));
            error->show();
            refused = true;
            continue;
        }
        // The comparison in cents lets a value slightly above the bought quantity pass, so it is
        // capped here. With 5 bought, 5.004 rounds to 500 cents, is accepted, and goes out as 5.
        lines.append(
            SaleReturnLine{item.productId, std::min(*value, item.quantity), item.unitName, item.effectiveRate()});
    }
    if (refused) {
        fitList();
        return std::nullopt;
    }
    return lines;
}

void SaleReturnDialog::fitList()
{
    // Every line in sight up to 360 px (a refusal under a line adds to it); beyond, the list scrolls.
    QWidget *list = m_list->widget();
    // Labels may just have been shown or hidden; activating the layout brings its size hint up to
    // date before it is read. A hint of 200 gives a height of 202, one of 500 is held at 360.
    list->layout()->activate();
    m_list->setFixedHeight(std::min(kListMaxHeight, list->layout()->sizeHint().height() + 2));
    // During construction the dialog is not visible yet and only the list height is set.
    if (isVisible())
        fitToContent();
}

void SaleReturnDialog::submit()
{
    const std::optional<QList<SaleReturnLine>> lines = collect();
    if (!lines)
        return;
    // Stored before accept(), because ask() reads lines() once the dialog has finished.
    m_lines = *lines;
    accept();
}

QCoro::Task<std::optional<QList<SaleReturnLine>>> SaleReturnDialog::ask(QWidget *parent, Sale sale)
{
    auto *dialog = new SaleReturnDialog(std::move(sale), parent);
    // The dialog belongs to parent and can be destroyed with it while the coroutine is suspended.
    // The guard is then null, and the answer is none.
    QPointer<SaleReturnDialog> guard(dialog);
    const int code = co_await erpAwaitDialog(dialog);
    std::optional<QList<SaleReturnLine>> out;
    if (guard) {
        if (code == QDialog::Accepted)
            out = guard->lines();
        // Deferred deletion, since the coroutine may resume from inside one of the dialog's own
        // signals.
        guard->deleteLater();
    }
    co_return out;
}
