#pragma once

#include "app/models/inquiry.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpBanner;
class ErpBusyRing;
class ErpElidedLabel;
class ErpStatusBadge;
class InquiryDetailController;
class InquiryOptionsController;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One inquiry to suppliers as a full page over the console: where it stands and what to do next, the
// products asked for, the quotations side by side with the lowest price and the fastest delivery marked;
// sending a draft, closing, registering or correcting a quotation, and accepting one into a purchase.
// It shows what the list knew of the inquiry until the inquiry itself has loaded, and loads at once.
class InquiryDetailPage : public QWidget
{
    Q_OBJECT
public:
    InquiryDetailPage(ErpApiClient &api, qint64 inquiryId, InquiryDetail initial, QWidget *parent = nullptr);
    ~InquiryDetailPage() override;

    InquiryDetailController *controller() const { return m_c; }
    InquiryOptionsController *options() const { return m_options; }
    // The loaded inquiry, else what the list knew.
    InquiryDetail shown() const;
    bool isBusy() const { return m_busy; }

private:
    QWidget *buildTopBar();
    void rebuild();
    void fillItems(const InquiryDetail &d);
    void fillQuotations(const InquiryDetail &d);
    QWidget *quotationRow(const InquiryDetail &d, int index);
    void setBusy(bool busy);
    void toast(const QString &message, bool error = false);

    // Busy while the request runs; a failure is said. Answers whether it succeeded while the page stays.
    QCoro::Task<bool> whileBusy(QCoro::Task<std::optional<QString>> request);
    QCoro::Task<void> send();
    QCoro::Task<void> closeInquiry();
    QCoro::Task<void> receiveQuotation(std::optional<InquiryQuotation> existing);
    QCoro::Task<void> accept(InquiryQuotation quotation);

    InquiryDetail m_initial;
    InquiryDetailController *m_c;
    InquiryOptionsController *m_options;
    bool m_busy = false;

    ErpElidedLabel *m_title = nullptr;
    QLabel *m_no = nullptr;
    ErpStatusBadge *m_status = nullptr;
    ErpBusyRing *m_ring = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_close = nullptr;

    QWidget *m_loadError = nullptr;
    ErpBanner *m_loadErrorText = nullptr;
    QWidget *m_optionsError = nullptr;
    ErpBanner *m_optionsErrorText = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_sentence = nullptr;
    QLabel *m_bannerIcon = nullptr;
    QLabel *m_expected = nullptr;
    QLabel *m_itemsCount = nullptr;
    QVBoxLayout *m_itemsRows = nullptr;
    QLabel *m_quotationsCount = nullptr;
    QPushButton *m_addQuotation = nullptr;
    QVBoxLayout *m_quotationRows = nullptr;
    QWidget *m_notesCard = nullptr;
    QLabel *m_notes = nullptr;
};
