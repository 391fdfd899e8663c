#pragma once

#include "app/models/cloud_market_extra.h"
#include "app/screens/list/cloud_list_scaffold.h"
#include "app/screens/list/master_form_dialog.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QSet>

#include <optional>

class CloudFreightController;
class ErpApiClient;
class ErpSession;
class MasterSwitchRow;
class QComboBox;
class QLineEdit;

// What the freight form hands back: the trimmed name, the charge type, the six amounts (also those the charge
// type hides) and whether the template is in use.
struct FreightFormResult {
    QString name;
    QString chargeType;
    double firstWeight = 0;
    double firstFee = 0;
    double extraWeight = 0;
    double extraFee = 0;
    double fixedFee = 0;
    double freeAmount = 0;
    bool isActive = true;

    // "name", "charge_type", the six amounts as numbers, "is_active".
    QJsonObject toJson() const;
};

// "新建运费模板" / "编辑运费模板". Only the fields shown for the charge type are checked; "保存" hands the result to
// the page's save, which sends it while the form stays open, so a refusal keeps every entry.
//
// Names: "cloudFreightForm", "cloudFreightName", "cloudFreightType", "cloudFreightFirstWeight",
// "cloudFreightFirstFee", "cloudFreightExtraWeight", "cloudFreightExtraFee", "cloudFreightFixedFee",
// "cloudFreightFreeAmount", "cloudFreightActive".
class FreightFormDialog : public MasterFormDialog
{
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<FormOutcome>(FreightFormResult)>;

    explicit FreightFormDialog(std::optional<CloudFreightItem> initial, QWidget *parent = nullptr);

    void setSave(Save save) { m_save = std::move(save); }
    QString chargeType() const { return m_type; }
    void setChargeType(const QString &type);
    // Checks the shown fields (their messages show under them); the result when every one passes.
    std::optional<FreightFormResult> check();

    // The shortest form that reads back as the number, with at least one decimal: 1.0, 0.0, 12.5.
    static QString numberField(double value);

protected:
    QCoro::Task<FormOutcome> onSubmit() override;

private:
    QLineEdit *amountEdit(const QString &name, double value);
    void syncType();

    Save m_save;
    QString m_type;
    QLineEdit *m_name = nullptr;
    QComboBox *m_typeBox = nullptr;
    QLineEdit *m_firstWeight = nullptr;
    QLineEdit *m_firstFee = nullptr;
    QLineEdit *m_extraWeight = nullptr;
    QLineEdit *m_extraFee = nullptr;
    QLineEdit *m_fixedFee = nullptr;
    QLineEdit *m_freeAmount = nullptr;
    MasterField *m_nameField = nullptr;
    MasterField *m_firstWeightField = nullptr;
    MasterField *m_firstFeeField = nullptr;
    MasterField *m_extraWeightField = nullptr;
    MasterField *m_extraFeeField = nullptr;
    MasterField *m_fixedFeeField = nullptr;
    MasterField *m_freeAmountField = nullptr;
    QWidget *m_stepRows = nullptr;
    MasterSwitchRow *m_active = nullptr;
};

// "cloud.freight", "运费模板": the shop's freight templates as cards on the market's list frame, created and edited
// in the freight form and deleted after a question; the list is read again after every change.
//
// Names: those of the frame with the area "cloudFreight"; "cloudFreightAdd"; the question "cloudFreightDeleteAsk".
class CloudFreightPage : public CloudListScaffold<CloudFreightItem>
{
    Q_OBJECT
public:
    CloudFreightPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    struct CardLayout {
        QRect name;
        QList<QRect> tags; // the charge type, then "已停用"
        QRect rule;
        QRect free;      // empty when never free
        QRect provinces; // empty without provinces
        QRect edit;
        QRect remove;
        int height = 0;
    };
    static CardLayout layoutOf(const CloudFreightItem &item, const QRect &rect);
    // "配送区域：" with six provinces at most, then " 等 N 个".
    static QString provincesText(const QStringList &provinces);

    bool isDeleting(qint64 id) const { return m_deleting.contains(id); }

    QCoro::Task<void> edit(std::optional<CloudFreightItem> item);
    QCoro::Task<void> remove(CloudFreightItem item);

private:
    static Config config(CloudFreightPage *self, ErpApiClient &api);
    void paintCard(QPainter &p, const QRect &rect, const CloudFreightItem &item, int hovered);
    QCoro::Task<FormOutcome> save(std::optional<qint64> id, FreightFormResult result);
    static QCoro::Task<FormOutcome> saveFrom(QPointer<CloudFreightPage> self, std::optional<qint64> id,
                                             FreightFormResult result);

    CloudFreightController *m_flows;
    QSet<qint64> m_deleting;
};
