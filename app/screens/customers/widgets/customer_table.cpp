/*
 * Turns a customer record into the cells of the list table. columns() sets the order, width and
 * alignment of the columns and ties each to a function that builds its cell from the record. The
 * debt and limit cells compare the same two figures, so a customer over the limit stands out in
 * both.
 */
#include "customer_table.h"

#include "app/screens/list/master_cells.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

QString CustomerTable::trimRate(double rate)
{
    // Two decimals are written first and then shortened: 95 gives "95", 92.5 gives "92.5" and
    // 87.25 stays. The ".00" test has to come first, or "95.00" would lose one zero and end as
    // "95.0".
    QString t = QString::number(rate, 'f', 2);
    if (t.endsWith(QLatin1String(".00")))
        t.chop(3);
    else if (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return t;
}

QColor CustomerTable::typeColor(CustomerType type)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    // There is no default label, so a compiler that checks enum switches can point out a type
    // added later. The return after the switch covers values outside the enum.
    switch (type) {
    case CustomerType::retail:
    case CustomerType::vipHuiGou: return sem.infoColor;
    case CustomerType::wholesale: return sem.warningColor;
    case CustomerType::huiGou: return sem.successColor;
    case CustomerType::h5: return sem.textMuted;
    }
    return sem.textMuted;
}

ErpCell CustomerTable::typeChip(const Customer &customer)
{
    // The label stored with the record goes before the built-in one; the colour follows the type
    // in either case.
    const QString text = customer.typeLabel.isEmpty() ? customerTypeLabel(customer.type) : customer.typeLabel;
    const QColor color = typeColor(customer.type);
    // Text and colour are captured by value, because painting happens after typeChip() has
    // returned.
    ErpCell cell = ErpCell::custom(
        [text, color](QPainter &p, const QRect &box) {
            const QFont font = ErpText::micro().withSize(11).withWeight(600).font();
            const QFontMetrics fm(font);
            // The chip is 12 px wider than its text but not wider than the cell: a text of 48 px
            // gives a chip of 60 px.
            const int w = qMin(box.width(), fm.horizontalAdvance(text) + 12);
            const int h = fm.height() + 4;
            // QRect::center() rounds down: in a box 40 px high that starts at 0 it gives 19, and
            // the added 1 reaches the real middle at 20.
            const QRectF chip(box.left() + (box.width() - w) / 2.0, box.center().y() + 1 - h / 2.0, w, h);
            QColor fill = color;
            fill.setAlphaF(0.10);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(chip, 4, 4);
            p.setFont(font);
            p.setPen(color);
            // Eliding leaves 8 px of the chip free. A chip of 60 px offers 52 px to a text of 48
            // px, so the text is cut just when the cell has narrowed the chip.
            p.drawText(chip, Qt::AlignCenter | Qt::TextSingleLine,
                       fm.elidedText(text, Qt::ElideRight, int(chip.width()) - 8));
        },
        text);
    cell.color = color;
    return cell;
}

ErpCell CustomerTable::debtCell(const Customer &c)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    if (c.debt <= 0)
        return ErpCell::plain(QStringLiteral("—"), sem.textFaint, 12);
    // A limit of 0 means none is set, so such a debt cannot be over it. With a limit of 300 a debt
    // of 500 is shown as danger; a debt of exactly 300 is still a warning.
    const bool over = c.creditLimit > 0 && c.debt > c.creditLimit;
    return ErpCell::money(c.debt, 12, 600, false, over ? sem.dangerColor : sem.warningColor);
}

ErpCell CustomerTable::limitCell(const Customer &c)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    if (c.creditLimit <= 0)
        return ErpCell::plain(QStringLiteral("—"), sem.textFaint, 12);
    // The limit is known to be above 0 here, so comparing it with the debt is enough to match
    // debtCell().
    return ErpCell::money(c.creditLimit, 12, 500, false, c.debt > c.creditLimit ? sem.dangerColor : sem.textMuted);
}

namespace {
ErpCell customerCell(const Customer &c)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    // The second line prefers the member number and falls back to the Uyghur name; it is empty
    // when the record has neither.
    const QString second = !c.memberNo.isEmpty() ? QStringLiteral("会员号 ") + c.memberNo : c.nameUg;
    ErpCell cell = ErpCell::twoLine(c.name, second, ErpTheme::current().text, sem.textFaint);
    if (c.locked)
        cell.withTrailingIcon(QStringLiteral("lock"), sem.textFaint, 13);
    return cell;
}

ErpCell discountCell(const Customer &c)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    const double rate = c.effectiveDiscountRate();
    // The rate is a percentage of the price, so 100 or more means no discount and shows a dash.
    if (rate >= 100)
        return ErpCell::plain(QStringLiteral("—"), sem.textFaint);
    ErpCell cell = ErpCell::mono(CustomerTable::trimRate(rate) + QStringLiteral("%"), sem.successColor, 11.5);
    cell.weight = 600;
    return cell;
}
} // namespace

QList<ErpColumn<Customer>> CustomerTable::columns()
{
    // The lambdas below copy these colours when the columns are built, while ErpTheme::current()
    // in the phone column is read whenever a cell is made.
    const ErpSemanticColors &sem = ErpTheme::semantic();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    ErpColumn<Customer> number{QStringLiteral("#"), 44, {}, Qt::AlignCenter};
    // This column needs the row's position, which the record does not hold, so it uses cellAtRow.
    // Rows count from 0, hence the added 1.
    number.cellAtRow = [sem](const Customer &, int row) {
        return ErpCell::plain(QString::number(row + 1), sem.textFaint, 11);
    };
    return {
        number,
        // The record's own number, which "#" (the row's place) is not: the points adjustment asks for it.
        {QStringLiteral("编号"), 60,
         [sem](const Customer &c) { return ErpCell::mono(QString::number(c.id), sem.textMuted, 11.5); },
         Qt::AlignCenter},
        {QStringLiteral("客户"), 170, customerCell, left, true},
        {QStringLiteral("电话"), 124,
         [sem](const Customer &c) { return master_cells::textOrDash(c.phone, ErpTheme::current().text, true, 11.5); },
         left},
        {QStringLiteral("类型"), 86, typeChip, Qt::AlignCenter},
        {QStringLiteral("会员等级"), 96,
         [sem](const Customer &c) { return master_cells::textOrDash(c.memberLevel, sem.textMuted); }, left},
        {QStringLiteral("折扣"), 76, discountCell, right},
        {QStringLiteral("欠款"), 112, debtCell, right},
        {QStringLiteral("额度"), 112, limitCell, right},
        {QStringLiteral("消费额"), 116,
         [sem](const Customer &c) { return ErpCell::money(c.saleAmount, 12, 500, false, sem.textMuted); }, right},
        {QStringLiteral("笔数"), 68,
         [sem](const Customer &c) { return ErpCell::mono(QString::number(c.saleCount), sem.textMuted, 11.5); }, right},
        {QStringLiteral("状态"), 76, [](const Customer &c) { return master_cells::enabledBadge(c.isActive); },
         Qt::AlignCenter},
    };
}
