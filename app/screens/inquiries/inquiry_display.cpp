/*
 * Turns an inquiry's status, quantities and products into colours and texts through free functions
 * that keep no state. Each status switch lists its values without a default, so compilers that
 * warn about missing cases point at a new status, and the return after it catches values outside
 * the enum.
 */
#include "inquiry_display.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/tokens/erp_theme.h"

#include <cmath>

QColor inquiryStatusColor(InquiryStatus status)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (status) {
    case InquiryStatus::draft: return c.infoColor;
    case InquiryStatus::sent: return c.warningColor;
    case InquiryStatus::received: return ErpTheme::brand();
    case InquiryStatus::ordered: return c.successColor;
    case InquiryStatus::closed:
    case InquiryStatus::unknown: return c.textFaint;
    }
    return c.textFaint;
}

QString inquiryStatusSentence(InquiryStatus status)
{
    switch (status) {
    case InquiryStatus::draft: return QStringLiteral("这是草稿，供应商还看不到。点右上角「发送询价」后开始等报价。");
    case InquiryStatus::sent: return QStringLiteral("已发送，等供应商报价。收到报价后点「登记报价」录进来。");
    case InquiryStatus::received: return QStringLiteral("已收到报价，可以比价。选定一家后点「接受」会自动生成采购单。");
    case InquiryStatus::ordered: return QStringLiteral("已转采购单，流程结束。到货和付款请在「采购订单」里处理。");
    case InquiryStatus::closed: return QStringLiteral("询价单已关闭。");
    case InquiryStatus::unknown: return QStringLiteral("状态未知。");
    }
    return QString();
}

// trunc() leaves infinity unchanged, so without isfinite() it would pass as whole. 12 stays 12 and
// gets no decimals; 12.5 is cut to 12, differs and gets two.
QString inquiryQuantityText(double quantity)
{
    const bool whole = std::isfinite(quantity) && std::trunc(quantity) == quantity;
    return ErpMoney::formatNumber(quantity, whole ? 0 : 2);
}

QString inquiryQuantityWithUnit(double quantity, const QString &unit)
{
    const QString text = inquiryQuantityText(quantity);
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

QString inquiryProductName(const InquiryLine &line)
{
    return line.productName.isEmpty() ? QStringLiteral("商品 #") + QString::number(line.productId) : line.productName;
}
