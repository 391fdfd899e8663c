/*
 * Holds a quotation while it is written and turns it into one POST. Edits land in the line list
 * and the customer, date and note fields, and changed() tells listeners to read them again. Text
 * that is no number is parked on its line, where numberProblem() finds it and canSubmit() then
 * blocks the save. submit() runs that check, sends requestBody() and sorts the answer into saved,
 * refused or unknown. Both requests hold a QPointer to the controller, because it may be destroyed
 * while they wait.
 */
#include "quote_draft_controller.h"

#include "app/models/biz_extra.h"
#include "app/models/order_draft.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/json_readers.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

QuoteCustomerOption QuoteCustomerOption::fromJson(const QJsonObject &map)
{
    const QJsonValue id = map.value(QLatin1String("id"));
    const double raw = id.isDouble() ? id.toDouble() : 0;
    // The bound lies just under 2^53 (about 9.007e15), up to which a double holds whole numbers
    // exactly, and it keeps the cast to qint64 defined. So 12.7 gives 12, while 1e16 or an id sent
    // as text gives 0.
    return {std::isfinite(raw) && std::fabs(raw) < 9e15 ? qint64(std::trunc(raw)) : 0,
            lenient::_str(map.value(QLatin1String("name"))), lenient::_str(map.value(QLatin1String("phone")))};
}

double QuoteDraftLine::subtotal() const
{
    return orderRound2(quantity * unitPrice);
}

QuoteItem QuoteDraftLine::toItem() const
{
    // Texts are trimmed here and not while editing, so the line keeps the blanks a user has typed
    // so far.
    return {productId, productName.trimmed(), spec.trimmed(), unitName.trimmed(), 1, quantity, unitPrice};
}

QuoteDraftController::QuoteDraftController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

void QuoteDraftController::prefillFrom(const SalesQuote &quote)
{
    if (!quote.items.isEmpty()) {
        m_lines.clear();
        for (const QuoteItem &item : quote.items)
            m_lines.append({item.productId, item.productName, item.spec, item.unitName, item.quantity, item.unitPrice,
                            std::nullopt, std::nullopt});
    }
    if (!quote.customerName.trimmed().isEmpty())
        m_customerName = quote.customerName;
    m_customerId = quote.customerId;
    Q_EMIT changed();
}

QCoro::Task<void> QuoteDraftController::loadOptions()
{
    QPointer<QuoteDraftController> self(this);
    Q_EMIT changed();
    const ApiResult result = co_await m_api.get(QStringLiteral("/sales-quotes/options"));
    if (!self)
        co_return;
    // A success replaces the whole list, even with an empty one when the answer names no
    // customers. A failure is not put in m_error, which belongs to submit().
    if (result.ok()) {
        QList<QuoteCustomerOption> options;
        if (const std::optional<QJsonObject> data = jsonMap(result.value().value(QLatin1String("data"))))
            for (const QJsonValue &v : data->value(QLatin1String("customers")).toArray())
                if (v.isObject())
                    options.append(QuoteCustomerOption::fromJson(v.toObject()));
        m_options = options;
    }
    Q_EMIT changed();
}

QList<QuoteCustomerOption> QuoteDraftController::suggestions(const QString &text) const
{
    const QString needle = text.trimmed();
    if (needle.isEmpty())
        return m_options;
    QList<QuoteCustomerOption> found;
    for (const QuoteCustomerOption &o : m_options)
        if (o.name.contains(needle) || o.phone.contains(needle))
            found.append(o);
    return found;
}

void QuoteDraftController::setCustomer(const QString &name, std::optional<qint64> id)
{
    m_customerName = name;
    // A call with a name alone clears the id, so a typed name does not go out with the id of a
    // customer picked earlier.
    m_customerId = id;
    Q_EMIT changed();
}

void QuoteDraftController::setNote(const QString &text)
{
    m_note = text;
    Q_EMIT changed();
}

void QuoteDraftController::setValidUntil(const QString &text)
{
    m_validUntil = text;
    Q_EMIT changed();
}

void QuoteDraftController::addLine()
{
    m_lines.append(QuoteDraftLine{});
    Q_EMIT changed();
}

void QuoteDraftController::removeLine(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    Q_EMIT changed();
}

void QuoteDraftController::updateLine(int index, std::optional<QString> productName, std::optional<double> quantity,
                                      std::optional<QString> unitName, std::optional<double> unitPrice)
{
    if (index < 0 || index >= m_lines.size())
        return;
    QuoteDraftLine &line = m_lines[index];
    if (productName)
        line.productName = *productName;
    if (unitName)
        line.unitName = *unitName;
    // A negative, infinite or NaN value is ignored and leaves the unreadable text standing, so the
    // save stays blocked. 0 is stored, since it can occur while typing, but canSubmit() still
    // turns down a quantity of 0.
    if (quantity && std::isfinite(*quantity) && *quantity >= 0) {
        line.quantity = *quantity;
        line.unreadableQuantity.reset();
    }
    if (unitPrice && std::isfinite(*unitPrice) && *unitPrice >= 0) {
        line.unitPrice = *unitPrice;
        line.unreadablePrice.reset();
    }
    Q_EMIT changed();
}

// The line's number keeps its last readable value, so total() goes on counting that value while
// the text is marked.
void QuoteDraftController::markUnreadable(int index, NumberField field, const QString &text)
{
    if (index < 0 || index >= m_lines.size())
        return;
    (field == NumberField::quantity ? m_lines[index].unreadableQuantity : m_lines[index].unreadablePrice) = text;
    Q_EMIT changed();
}

double QuoteDraftController::total() const
{
    double sum = 0;
    // Lines are rounded before they are added, so the total agrees with the subtotals shown: two
    // lines of 1 × 0.334 give 0.33 + 0.33 = 0.66, where rounding only the sum would give 0.67.
    for (const QuoteDraftLine &line : m_lines)
        sum += line.subtotal();
    return orderRound2(sum);
}

std::optional<QString> QuoteDraftController::numberProblem() const
{
    // Stops at the first problem, from the top line down and quantity before price; rows are
    // counted from 1 in the text.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString row = QStringLiteral("第 ") + QString::number(i + 1) + QStringLiteral(" 行的");
        if (m_lines[i].unreadableQuantity)
            return row + QStringLiteral("数量不是有效的数字");
        if (m_lines[i].unreadablePrice)
            return row + QStringLiteral("单价不是有效的数字");
    }
    return std::nullopt;
}

bool QuoteDraftController::canSubmit() const
{
    if (m_lines.isEmpty() || m_submitting || numberProblem())
        return false;
    // The negated comparisons also turn down NaN, for which every ordering comparison is false.
    // That matters for copied lines, as prefillFrom() takes their numbers without the checks of
    // updateLine().
    for (const QuoteDraftLine &line : m_lines)
        if (line.productName.trimmed().isEmpty() || !(line.quantity > 0) || !(line.unitPrice >= 0))
            return false;
    return true;
}

QJsonObject QuoteDraftController::requestBody() const
{
    QJsonArray rows;
    for (const QuoteDraftLine &line : m_lines)
        rows.append(line.toItem().toRequest());
    const QString valid = m_validUntil.trimmed();
    return QJsonObject{
        {QStringLiteral("customer_id"), m_customerId ? QJsonValue(*m_customerId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("customer_name"), m_customerName.trimmed()},
        {QStringLiteral("valid_until"), valid.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(valid)},
        {QStringLiteral("note"), m_note.trimmed()},
        {QStringLiteral("rows"), rows}};
}

QCoro::Task<QuoteSaveOutcome> QuoteDraftController::submit()
{
    QPointer<QuoteDraftController> self(this);
    if (!canSubmit()) {
        m_error = numberProblem().value_or(QStringLiteral("请至少填写一行完整的商品明细"));
        Q_EMIT changed();
        co_return QuoteSaveOutcome{QuoteSaveOutcome::Kind::notSent, std::nullopt, *m_error};
    }
    // Set before the wait, so that a second submit() during the request fails canSubmit() and
    // posts nothing.
    m_submitting = true;
    m_error.reset();
    Q_EMIT changed();
    // The body is built before the wait, so edits made while the request runs are not part of what
    // is saved.
    const ApiResult result = co_await m_api.post(QStringLiteral("/sales-quotes"), requestBody(), false);
    if (!self)
        co_return QuoteSaveOutcome{result.ok() ? QuoteSaveOutcome::Kind::saved : QuoteSaveOutcome::Kind::refused};
    m_submitting = false;
    QuoteSaveOutcome outcome;
    if (result.ok()) {
        // A 2xx holds the quotation: an answer without its record is saved all the same.
        outcome.kind = QuoteSaveOutcome::Kind::saved;
        if (const std::optional<QJsonObject> data = jsonMap(result.value().value(QLatin1String("data"))))
            outcome.quote = SalesQuote::fromJson(*data);
    } else if (result.error->outcomeUnknown()) {
        // m_submitting is already false, so another submit() would post again; the message
        // therefore sends the user to the quotation list first.
        outcome.kind = QuoteSaveOutcome::Kind::unknown;
        outcome.message = QStringLiteral("保存结果未知：") + result.userMessage() +
                          QStringLiteral("。报价单可能已经保存，请先到报价单列表核对，避免重复报价");
        m_error = outcome.message;
    } else {
        outcome.kind = QuoteSaveOutcome::Kind::refused;
        outcome.message = result.userMessage();
        m_error = outcome.message;
    }
    Q_EMIT changed();
    co_return outcome;
}
