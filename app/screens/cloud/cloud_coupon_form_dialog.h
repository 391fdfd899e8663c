#pragma once

#include "app/screens/list/master_form_dialog.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

// A new coupon of the store's shop as the form hands it back.
struct CouponFormResult {
    QString name;
    QString type; // "amount" or "discount"
    double value = 0;
    double minAmount = 0;
    qint64 totalQty = 0; // 0: no limit
    qint64 perUserLimit = 1;
    std::optional<QString> endAt; // "yyyy-MM-ddT23:59:59.000", local, no zone

    // "name", "type", "value", "min_amount", "total_qty", "per_user_limit", and "end_at" when there is an end.
    QJsonObject toJson() const;
};

// "新建优惠券": the coupon's name, type, value, threshold, quantities and end of validity, checked on "创建"; the
// page's save sends the result while the form stays open, so a refusal keeps every entry.
//
// Names: "cloudCouponForm", "cloudCouponName", "cloudCouponType", "cloudCouponValue", "cloudCouponMin",
// "cloudCouponTotal", "cloudCouponLimit", "cloudCouponEnd" (the picker "cloudCouponEndPicker").
class CouponFormDialog : public MasterFormDialog
{
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<FormOutcome>(CouponFormResult)>;

    explicit CouponFormDialog(QWidget *parent = nullptr);

    void setSave(Save save) { m_save = std::move(save); }
    QString couponType() const { return m_type; }
    void setCouponType(const QString &type);
    std::optional<QDate> endDay() const { return m_end; }
    // The end of validity becomes the day at 23:59:59 (the picker's choice).
    void setEndDay(QDate day);
    QPushButton *endButton() const { return m_endButton; }

    std::optional<CouponFormResult> check();

protected:
    QCoro::Task<FormOutcome> onSubmit() override;

private:
    QCoro::Task<void> pickDate();
    QLineEdit *edit(const QString &name, const QString &text, const QString &hint = {});

    Save m_save;
    QString m_type = QStringLiteral("amount");
    std::optional<QDate> m_end;
    QLineEdit *m_name = nullptr;
    QComboBox *m_typeBox = nullptr;
    QLineEdit *m_value = nullptr;
    QLineEdit *m_min = nullptr;
    QLineEdit *m_total = nullptr;
    QLineEdit *m_limit = nullptr;
    QPushButton *m_endButton = nullptr;
    MasterField *m_nameField = nullptr;
    MasterField *m_valueField = nullptr;
    MasterField *m_minField = nullptr;
    MasterField *m_totalField = nullptr;
    MasterField *m_limitField = nullptr;
    bool m_picking = false;
};
