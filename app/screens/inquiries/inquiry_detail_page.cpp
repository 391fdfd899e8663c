/*
 * Builds the fixed widgets once and afterwards only refills them: rebuild() takes shown() and
 * writes it into the top bar, banner, cards and rows. Both controllers lead back to rebuild()
 * through their changed signals, and so does setBusy(). The actions are coroutines started by
 * button clicks; they ask in a dialog first, and all but the quotation one then run their request
 * through whileBusy(), which holds m_busy and reports a failure. The page may be gone after a
 * wait, so they test a QPointer, or a false answer from whileBusy(), before touching members.
 */
#include "inquiry_detail_page.h"

#include "app/screens/inquiries/inquiry_accept_dialog.h"
#include "app/screens/inquiries/inquiry_display.h"
#include "app/screens/inquiries/quotation_dialog.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kBodyMaxWidth = 1080;
// Fixed width of the status cell in a quotation row, so the badges stand under one another
// whatever their text.
constexpr int kAmountWidth = 100;
// Fixed width of the button cell, kept even when a row has no button, so the columns before it do
// not shift between rows.
constexpr int kActionsWidth = 190;

// The custom kind goes with a colour set by the caller. The badge in the top bar is made with an
// empty QColor and gets its real one from rebuild().
ErpStatusBadge *badge(const QString &label, const QColor &color, QWidget *parent)
{
    auto *b = new ErpStatusBadge(label, ErpStatusKind::custom, parent);
    b->setColor(color);
    b->setDense(true);
    return b;
}

// Fixes the height at 30 and hands back the same button, so the call can wrap erpButton() in one
// expression.
QPushButton *compact(QPushButton *button)
{
    button->setMinimumHeight(30);
    button->setMaximumHeight(30);
    return button;
}

// A card whose header carries a title, a faint count and, at its end, an optional action.
ErpCard *headedCard(const QString &title, QLabel **count, QWidget *action, QVBoxLayout **rows, QWidget *parent)
{
    auto *card = new ErpCard(parent);
    // No padding on the card itself, so the divider and the rules between rows can reach its
    // edges; header and rows bring their own margins.
    card->setPadding(0);
    auto *column = card->bodyLayout();
    column->setSpacing(0);
    auto *headBox = new QWidget(card);
    headBox->setFixedHeight(48);
    auto *head = new QHBoxLayout(headBox);
    head->setContentsMargins(16, 0, 12, 0);
    head->setSpacing(10);
    // Adding a widget to this layout moves it into headBox, so the parent given here, like the one
    // the action came with, holds only until then.
    head->addWidget(erpLabel(title, ErpText::titleSmall(), ErpTheme::current().text, card));
    *count = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::semantic().textFaint, card);
    head->addWidget(*count);
    head->addStretch(1);
    if (action)
        head->addWidget(action);
    column->addWidget(headBox);
    column->addWidget(erpDivider(Qt::Horizontal, card));
    *rows = new QVBoxLayout;
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(0);
    // The rows layout goes in empty. Once it belongs to the card, widgets added to it later are
    // given a parent there, which is why fillItems() and fillQuotations() can create some without
    // one.
    column->addLayout(*rows);
    return card;
}

// A failure said in place, with the way to try again.
QWidget *failureNotice(const QString &name, ErpBanner **text, QPushButton **retry, QWidget *parent)
{
    // Text and button take their object names from the box: inquiryDetailLoadError gives
    // inquiryDetailLoadErrorText and inquiryDetailLoadErrorRetry. The caller receives both
    // pointers and connects the button.
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    *text = new ErpBanner(box);
    (*text)->setObjectName(name + QStringLiteral("Text"));
    row->addWidget(*text, 1);
    *retry = erpButton(QStringLiteral("重试"), QStringLiteral("refresh"), ErpButtonKind::outlined, box);
    (*retry)->setObjectName(name + QStringLiteral("Retry"));
    row->addWidget(*retry, 0, Qt::AlignVCenter);
    // Hidden from the start; rebuild() shows it while the controller holds an error.
    box->hide();
    return box;
}
} // namespace

// The order counts: widgets first, as rebuild() writes to them unchecked, then the connections,
// then a first rebuild() from m_initial, and the loads last, so that no change they announce is
// missed. Both controllers are children of the page and go with it.
InquiryDetailPage::InquiryDetailPage(ErpApiClient &api, qint64 inquiryId, InquiryDetail initial, QWidget *parent)
    : QWidget(parent)
    , m_initial(std::move(initial))
    , m_c(new InquiryDetailController(api, inquiryId, this))
    , m_options(new InquiryOptionsController(api, this))
{
    setObjectName(QStringLiteral("inquiryDetailPage"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    column->addWidget(erpDivider(Qt::Horizontal, this));

    QScrollArea *scroll = erpVerticalScroller(this);
    scroll->setObjectName(QStringLiteral("inquiryDetailScroll"));
    auto *host = new QWidget(scroll);
    auto *centre = new QHBoxLayout(host);
    centre->setContentsMargins(24, 16, 24, 24);
    auto *content = new QWidget(host);
    content->setMaximumWidth(kBodyMaxWidth);
    // Without an alignment Qt centres the content once there is more room than its maximum width:
    // 1280 inside the margins leaves (1280 - 1080) / 2 = 100 at each side.
    centre->addWidget(content, 1);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);

    // One pointer serves both notices. Each failureNotice() call overwrites it, so a button must
    // be connected before the next call.
    QPushButton *retry = nullptr;
    m_loadError = failureNotice(QStringLiteral("inquiryDetailLoadError"), &m_loadErrorText, &retry, content);
    connect(retry, &QPushButton::clicked, this, [this] { m_c->load(); });
    body->addWidget(m_loadError);
    m_optionsError = failureNotice(QStringLiteral("inquiryDetailOptionsError"), &m_optionsErrorText, &retry, content);
    connect(retry, &QPushButton::clicked, this, [this] { m_options->load(); });
    body->addWidget(m_optionsError);

    // Made without a colour, since rebuild() tints it by status.
    auto *banner = new ErpTintBox(QColor(), 8, content);
    banner->setObjectName(QStringLiteral("inquiryDetailBanner"));
    m_banner = banner;
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(10);
    m_bannerIcon = new QLabel(banner);
    bannerRow->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    m_sentence = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::current().text, banner);
    m_sentence->setObjectName(QStringLiteral("inquiryDetailSentence"));
    m_sentence->setWordWrap(true);
    bannerRow->addWidget(m_sentence, 1);
    m_expected = erpLabel(QString(), ErpText::mono(12), c.textFaint, banner);
    m_expected->setObjectName(QStringLiteral("inquiryDetailExpected"));
    bannerRow->addWidget(m_expected, 0, Qt::AlignTop);
    body->addWidget(banner);

    body->addWidget(headedCard(QStringLiteral("询价明细"), &m_itemsCount, nullptr, &m_itemsRows, content));
    // Set by headedCard(), so it can be named only after that call.
    m_itemsCount->setObjectName(QStringLiteral("inquiryDetailItemsCount"));

    m_addQuotation =
        compact(erpButton(QStringLiteral("登记报价"), QStringLiteral("add"), ErpButtonKind::text, content));
    m_addQuotation->setObjectName(QStringLiteral("inquiryDetailAddQuotation"));
    // No quotation is handed over, so the dialog opens for a new one; the edit button of a row
    // passes its own.
    connect(m_addQuotation, &QPushButton::clicked, this, [this] { receiveQuotation(std::nullopt); });
    body->addWidget(
        headedCard(QStringLiteral("供应商报价"), &m_quotationsCount, m_addQuotation, &m_quotationRows, content));
    m_quotationsCount->setObjectName(QStringLiteral("inquiryDetailQuotationsCount"));

    auto *notesCard = new ErpCard(content);
    m_notesCard = notesCard;
    notesCard->setObjectName(QStringLiteral("inquiryDetailNotesCard"));
    notesCard->bodyLayout()->setSpacing(6);
    notesCard->bodyLayout()->addWidget(erpLabel(QStringLiteral("备注"), ErpText::micro(), c.textFaint, notesCard));
    m_notes = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::current().text, notesCard);
    m_notes->setObjectName(QStringLiteral("inquiryDetailNotes"));
    m_notes->setWordWrap(true);
    notesCard->bodyLayout()->addWidget(m_notes);
    body->addWidget(notesCard);
    body->addStretch(1);

    scroll->setWidget(host);
    column->addWidget(scroll, 1);

    connect(m_c, &InquiryDetailController::changed, this, &InquiryDetailPage::rebuild);
    connect(m_options, &InquiryOptionsController::changed, this, &InquiryDetailPage::rebuild);
    rebuild();
    // This page loads at once: it was opened to be looked at.
    m_c->load();
    // Brings the warehouses for accept() and the suppliers for the quotation dialog, so both lists
    // are on their way before a button is pressed.
    m_options->load();
}

InquiryDetailPage::~InquiryDetailPage() = default;

// Returns a copy, so a rebuild works on one state of the inquiry from start to end. send(),
// receiveQuotation() and accept() ask m_c->detail() instead and do nothing while only the list's
// version is there.
InquiryDetail InquiryDetailPage::shown() const
{
    return m_c->detail().value_or(m_initial);
}

// Texts, badge colour and button visibility are left open for rebuild(), which therefore must not
// run before this. The clicks drop the task they get back; a QCoro task starts at once and runs on
// without it.
QWidget *InquiryDetailPage::buildTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("inquiryDetailTopBar"));
    bar->setMinimumHeight(ErpMetrics::buttonHeight + 24); // the same with or without its buttons
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(10);
    m_title = new ErpElidedLabel(QString(), bar);
    m_title->setObjectName(QStringLiteral("inquiryDetailTitle"));
    m_title->setTextStyle(ErpText::titleMedium());
    row->addWidget(m_title, 0);
    m_no = erpLabel(QString(), ErpText::mono(12), ErpTheme::semantic().textFaint, bar);
    m_no->setObjectName(QStringLiteral("inquiryDetailNo"));
    row->addWidget(m_no);
    m_status = badge(QString(), QColor(), bar);
    m_status->setObjectName(QStringLiteral("inquiryDetailStatus"));
    row->addWidget(m_status);
    // Takes up the spare width, so the ring and the buttons stay at the right end.
    row->addStretch(1);
    m_ring = new ErpBusyRing(18, 2, ErpTheme::brand(), bar);
    m_ring->setObjectName(QStringLiteral("inquiryDetailBusy"));
    m_ring->hide();
    row->addWidget(m_ring);
    m_send = erpButton(QStringLiteral("发送询价"), QStringLiteral("send"), ErpButtonKind::filled, bar);
    m_send->setObjectName(QStringLiteral("inquiryDetailSend"));
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    row->addWidget(m_send);
    m_close = erpButton(QStringLiteral("关闭"), QString(), ErpButtonKind::outlined, bar);
    m_close->setObjectName(QStringLiteral("inquiryDetailClose"));
    connect(m_close, &QPushButton::clicked, this, [this] { closeInquiry(); });
    row->addWidget(m_close);
    return bar;
}

// Writes the whole state afresh, so it does not matter which signal led here or how often. The
// status decides which buttons are visible, m_busy only whether they can be pressed.
void InquiryDetailPage::rebuild()
{
    const InquiryDetail d = shown();
    const QColor color = inquiryStatusColor(d.status);

    m_title->setText(d.title.isEmpty() ? QStringLiteral("（未命名）") : d.title);
    // Measured after the text is set: the title may grow as wide as its text but no further, and
    // the cap does not fall below 120. A hint of 80 gives 120, one of 300 gives 300.
    m_title->setMaximumWidth(std::max(120, m_title->sizeHint().width()));
    m_no->setText(d.inquiryNo);
    m_status->setLabel(inquiryStatusBadgeText(d.status, d.statusCode));
    m_status->setColor(color);
    m_send->setVisible(d.status == InquiryStatus::draft);
    m_close->setVisible(canDecideInquiry(d.status));
    m_send->setEnabled(!m_busy);
    m_close->setEnabled(!m_busy);
    m_ring->setVisible(m_busy);

    // What failed to load is said, and kept apart from what is shown.
    const std::optional<QString> loadError = m_c->error();
    // Each notice follows its own controller, so one load can fail while the other's data stays in
    // use. An error that is gone at the next rebuild hides its notice again.
    m_loadError->setVisible(loadError.has_value());
    if (loadError)
        m_loadErrorText->showMessage(QStringLiteral("询价单没有加载成功：") + *loadError);
    // Said in the warning tone, as the inquiry can be read without these lists; they are needed
    // for accepting and for the quotation dialog.
    const std::optional<QString> optionsError = m_options->error();
    m_optionsError->setVisible(optionsError.has_value());
    if (optionsError)
        m_optionsErrorText->showMessage(QStringLiteral("供应商和仓库列表没有加载成功：") + *optionsError,
                                        ErpBannerTone::warning);

    // The constructor put an ErpTintBox into m_banner and nothing else assigns it, so the cast
    // holds.
    auto *banner = static_cast<ErpTintBox *>(m_banner);
    banner->setFill(erpWithOpacity(color, 0.07));
    banner->setBorder(erpWithOpacity(color, 0.25));
    // Drawn again on each rebuild because its colour follows the status; the pixel ratio keeps it
    // sharp on scaled displays.
    m_bannerIcon->setPixmap(ErpIcons::pixmap(QStringLiteral("info"), color, 18, devicePixelRatioF()));
    m_sentence->setText(inquiryStatusSentence(d.status));
    m_expected->setVisible(d.expectedDate.has_value());
    m_expected->setText(d.expectedDate ? QStringLiteral("期望到货 ") + *d.expectedDate : QString());

    fillItems(d);
    fillQuotations(d);

    m_notesCard->setVisible(!d.notes.isEmpty());
    m_notes->setText(d.notes);
}

// Throws the old rows away and makes new ones, so no pointer to a row may be kept from one call to
// the next.
void InquiryDetailPage::fillItems(const InquiryDetail &d)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Rounded to whole units only when whole: 470.5 is not 471.
    m_itemsCount->setText(QString::number(d.items.size()) + QStringLiteral(" 种 · 合计 ") +
                          inquiryQuantityText(d.totalQuantity()));
    erpClearLayout(m_itemsRows);
    for (int i = 0; i < d.items.size(); ++i) {
        const InquiryLine &line = d.items.at(i);
        // The rule goes before each row but the first, so three lines get two rules and none hangs
        // at the end.
        if (i > 0) {
            auto *rule = new ErpTintBox(erpWithOpacity(c.borderColor, 0.5), 0);
            rule->setFixedHeight(1);
            m_itemsRows->addWidget(rule);
        }
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("inquiryDetailItem%1").arg(i));
        auto *cells = new QHBoxLayout(row);
        cells->setContentsMargins(16, 10, 16, 10);
        cells->setSpacing(12);
        // The shown position counts from 1, the object names from 0: the row showing 1 is
        // inquiryDetailItem0.
        auto *position = erpLabel(QString::number(i + 1), ErpText::mono(12), c.textFaint, row);
        position->setFixedWidth(24);
        cells->addWidget(position, 0, Qt::AlignVCenter);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        auto *name = new ErpElidedLabel(inquiryProductName(line), row);
        name->setObjectName(QStringLiteral("inquiryDetailItemName%1").arg(i));
        name->setTextStyle(ErpText::bodySmall().withWeight(500));
        names->addWidget(name);
        if (!line.spec.isEmpty()) {
            auto *spec = new ErpElidedLabel(line.spec, row);
            spec->setTextStyle(ErpText::micro());
            spec->setColor(c.textFaint);
            names->addWidget(spec);
        }
        cells->addLayout(names, 1);
        auto *quantity = erpLabel(inquiryQuantityWithUnit(line.quantity, line.unit), ErpText::mono(13),
                                  ErpTheme::current().text, row);
        quantity->setObjectName(QStringLiteral("inquiryDetailItemQuantity%1").arg(i));
        cells->addWidget(quantity, 0, Qt::AlignVCenter);
        m_itemsRows->addWidget(row);
    }
    erpShowAdded(m_itemsRows);
}

// Counts the filled quotations against all of them, so three suppliers with one answer read 1 / 3.
// The status hides the button for adding, a running request only disables it. Making the rows anew
// also brings their edit and accept buttons in line with m_busy.
void InquiryDetailPage::fillQuotations(const InquiryDetail &d)
{
    const bool open = canReceiveQuotation(d.status);
    m_quotationsCount->setText(
        QStringLiteral("%1 / %2 家已报价").arg(d.filledQuotations().size()).arg(d.quotations.size()));
    m_addQuotation->setVisible(open);
    m_addQuotation->setEnabled(!m_busy);
    erpClearLayout(m_quotationRows);
    // With no quotations the loop below adds nothing and this text stands alone in the card.
    if (d.quotations.isEmpty()) {
        auto *none = erpLabel(QStringLiteral("还没有邀请供应商。建单时没选供应商的话，可以在这里补登记报价。"),
                              ErpText::bodySmall(), ErpTheme::semantic().textFaint);
        none->setObjectName(QStringLiteral("inquiryDetailNoQuotations"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        none->setContentsMargins(16, 28, 16, 28);
        m_quotationRows->addWidget(none);
    }
    for (int i = 0; i < d.quotations.size(); ++i)
        m_quotationRows->addWidget(quotationRow(d, i));
    erpShowAdded(m_quotationRows);
}

// Takes the whole inquiry, because the marks compare this quotation with the others and the
// buttons depend on the inquiry's status. index must lie within d.quotations.
QWidget *InquiryDetailPage::quotationRow(const InquiryDetail &d, int index)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const InquiryQuotation &q = d.quotations.at(index);
    const bool open = canReceiveQuotation(d.status);
    const bool filled = q.isFilled();
    // Being cheapest or fastest says nothing while there is a single price, so the marks need two
    // filled quotations. The green of the total does not wait for this.
    const bool marks = d.filledQuotations().size() >= 2;
    // This index and the next count in d.quotations, as index does, not in the shorter
    // filledQuotations().
    const bool lowest = d.lowestIndex() == index;
    const bool fastest = d.fastestIndex() == index;
    const QString n = QString::number(index);

    auto *row = new ErpTintBox(q.isAccepted() ? erpWithOpacity(c.successColor, 0.04) : QColor(Qt::transparent), 0);
    row->setObjectName(QStringLiteral("inquiryQuotation") + n);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *cells = new QHBoxLayout;
    cells->setContentsMargins(16, 10, 16, 10);
    cells->setSpacing(12);

    // Supplier, its marks and its delivery time.
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto *name = new ErpElidedLabel(
        q.supplierName.isEmpty() ? QStringLiteral("供应商 #") + QString::number(q.supplierId) : q.supplierName, row);
    name->setObjectName(QStringLiteral("inquiryQuotationSupplier") + n);
    name->setTextStyle(ErpText::bodySmall().withWeight(500));
    nameRow->addWidget(name);
    if (marks && filled && lowest) {
        auto *mark = badge(QStringLiteral("最低价"), c.successColor, row);
        mark->setObjectName(QStringLiteral("inquiryQuotationLowest") + n);
        nameRow->addWidget(mark);
    }
    if (marks && filled && fastest) {
        auto *mark = badge(QStringLiteral("最快"), c.infoColor, row);
        mark->setObjectName(QStringLiteral("inquiryQuotationFastest") + n);
        nameRow->addWidget(mark);
    }
    nameRow->addStretch(1);
    who->addLayout(nameRow);
    // Only a filled quotation tells a delivery time. 0 or less reads as not stated, and 0 is what
    // the dialog starts with for a new quotation.
    if (filled) {
        auto *days = erpLabel(q.deliveryDays <= 0 ? QStringLiteral("交货期未说明")
                                                  : QString::number(q.deliveryDays) + QStringLiteral(" 天交货"),
                              ErpText::micro(), c.textFaint, row);
        days->setObjectName(QStringLiteral("inquiryQuotationDays") + n);
        who->addWidget(days);
    }
    cells->addLayout(who, 3);

    // The total: green for the cheapest priced quotation.
    auto *amount = filled ? erpLabel(ErpMoney::formatNumber(q.totalAmount), ErpText::mono(13).withWeight(600),
                                     lowest ? c.successColor : ErpTheme::current().text, row)
                          : erpLabel(QStringLiteral("—"), ErpText::mono(13), c.textFaint, row);
    amount->setObjectName(QStringLiteral("inquiryQuotationAmount") + n);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cells->addWidget(amount, 2);

    // Accepted wins over filled: green once accepted, the info colour while only filled, faint for
    // a supplier who has not answered.
    auto *status = badge(q.statusLabel(), q.isAccepted() ? c.successColor : (filled ? c.infoColor : c.textFaint), row);
    status->setObjectName(QStringLiteral("inquiryQuotationStatus") + n);
    auto *statusCell = new QWidget(row);
    statusCell->setFixedWidth(kAmountWidth);
    auto *statusLayout = new QHBoxLayout(statusCell);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(status, 0, Qt::AlignCenter);
    cells->addWidget(statusCell);

    auto *actions = new QWidget(row);
    actions->setFixedWidth(kActionsWidth);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(6);
    actionRow->addStretch(1);
    // One button for two cases: a filled quotation can be changed, an empty one entered. Either
    // way the quotation goes along, so the dialog fixes its supplier and saves under its id.
    if (open) {
        auto *edit = compact(erpButton(filled ? QStringLiteral("改报价") : QStringLiteral("录入"), QString(),
                                       ErpButtonKind::text, actions));
        edit->setObjectName(QStringLiteral("inquiryQuotationEdit") + n);
        edit->setEnabled(!m_busy);
        // q is captured as a copy although it is a reference into d, a local of rebuild() that is
        // gone by the time of a click.
        connect(edit, &QPushButton::clicked, this, [this, q] { receiveQuotation(q); });
        actionRow->addWidget(edit);
    }
    // Three conditions: the inquiry can still be decided, there is a price to accept, and this
    // quotation is not the chosen one already.
    if (canDecideInquiry(d.status) && filled && !q.isAccepted()) {
        auto *accept = compact(erpButton(QStringLiteral("接受"), QString(), ErpButtonKind::filled, actions));
        accept->setObjectName(QStringLiteral("inquiryQuotationAccept") + n);
        accept->setEnabled(!m_busy);
        // The button variable hides the method of the same name, hence this->.
        connect(accept, &QPushButton::clicked, this, [this, q] { this->accept(q); });
        actionRow->addWidget(accept);
    }
    if (q.isAccepted()) {
        auto *chosen =
            erpLabel(QStringLiteral("已选定"), ErpText::bodySmall().withWeight(600), c.successColor, actions);
        chosen->setObjectName(QStringLiteral("inquiryQuotationChosen") + n);
        actionRow->addWidget(chosen);
    }
    cells->addWidget(actions);
    column->addLayout(cells);
    // A divider follows each row but the last: of three quotations, indexes 0 and 1 get one, as 2
    // + 1 is not below 3.
    if (index + 1 < d.quotations.size())
        column->addWidget(erpDivider(Qt::Horizontal, row));
    return row;
}

// The rebuild is what makes the flag take effect: it shows the ring, disables the buttons in the
// bar and recreates the rows with theirs disabled.
void InquiryDetailPage::setBusy(bool busy)
{
    m_busy = busy;
    rebuild();
}

void InquiryDetailPage::toast(const QString &message, bool error)
{
    ErpSnackOptions options;
    if (error)
        options.color = ErpTheme::semantic().dangerColor;
    ErpToast::snack(this, message, options);
}

// The request is already under way when it arrives, as a QCoro task starts with the call that
// makes it. It yields a failure text or nothing, and nothing becomes true here. Callers check
// m_busy beforehand; this does not turn away a second request itself.
QCoro::Task<bool> InquiryDetailPage::whileBusy(QCoro::Task<std::optional<QString>> request)
{
    // Kept in the coroutine's frame: once the page is deleted it reads null, while the plain this
    // would dangle.
    QPointer<InquiryDetailPage> self(this);
    setBusy(true);
    const std::optional<QString> failed = co_await std::move(request);
    if (!self)
        co_return false; // left meanwhile: nothing to say
    // Busy ends on failure as well, so the buttons come back either way.
    setBusy(false);
    if (failed)
        toast(*failed, true);
    co_return !failed;
}

// Needs the loaded inquiry, since the question quotes its title and the number of invited
// suppliers: three quotations read as 3 invited, none turns into a warning that no prices can come
// in.
QCoro::Task<void> InquiryDetailPage::send()
{
    QPointer<InquiryDetailPage> self(this);
    const std::optional<InquiryDetail> d = m_c->detail();
    if (!d || m_busy)
        co_return;
    const QString invited = d->quotations.isEmpty() ? QStringLiteral("当前还没有邀请任何供应商，发送后也无法收报价。")
                                                    : QStringLiteral("已邀请 %1 家供应商。").arg(d->quotations.size());
    auto *ask = new ErpConfirmDialog(QStringLiteral("发送询价？"),
                                     QStringLiteral("将把「") + d->title +
                                         QStringLiteral("」标记为已发送，供应商可以开始报价。\n\n") + invited,
                                     QStringLiteral("发送"), this);
    ask->setObjectName(QStringLiteral("inquirySendConfirm"));
    const bool confirmed = co_await erpAskAccepted(ask);
    // The page can close, or another request can start, while the question stands open, so m_busy
    // is looked at a second time.
    if (!self || !confirmed || m_busy)
        co_return;
    const bool sent = co_await whileBusy(m_c->send());
    // True only while the page exists, so toast() needs no further look at self.
    if (sent)
        toast(QStringLiteral("询价已发送"));
}

// Follows the steps of send(), but does not ask for a loaded detail, as its question quotes
// nothing from the inquiry.
QCoro::Task<void> InquiryDetailPage::closeInquiry()
{
    QPointer<InquiryDetailPage> self(this);
    if (m_busy)
        co_return;
    auto *ask = new ErpConfirmDialog(QStringLiteral("关闭询价单？"),
                                     QStringLiteral("关闭后不能再登记或接受报价。已生成的采购单不受影响。"),
                                     QStringLiteral("关闭"), this);
    ask->setObjectName(QStringLiteral("inquiryCloseConfirm"));
    const bool confirmed = co_await erpAskAccepted(ask);
    if (!self || !confirmed || m_busy)
        co_return;
    const bool closed = co_await whileBusy(m_c->close());
    if (closed)
        toast(QStringLiteral("询价单已关闭"));
}

// Serves registering (nullopt) and correcting (the row's quotation). The dialog sends the request
// itself through the controller, so whileBusy() is not used and m_busy stays as it is.
QCoro::Task<void> InquiryDetailPage::receiveQuotation(std::optional<InquiryQuotation> existing)
{
    QPointer<InquiryDetailPage> self(this);
    const std::optional<InquiryDetail> d = m_c->detail();
    if (!d || m_busy)
        co_return;
    auto *dialog = new QuotationDialog(*m_c, *d, *m_options, std::move(existing), this);
    const bool saved = co_await erpAskAccepted(dialog);
    if (self && saved)
        toast(QStringLiteral("报价已登记"));
}

// Takes the quotation by value, so it lives in the coroutine's frame: its row is made anew on each
// rebuild, and the id is still needed after the dialog.
QCoro::Task<void> InquiryDetailPage::accept(InquiryQuotation quotation)
{
    QPointer<InquiryDetailPage> self(this);
    if (!m_c->detail() || m_busy)
        co_return;
    // The dialog is not opened without a warehouse to choose; one of three reasons is said
    // instead: the list failed, is still loading, or is empty.
    const QList<InquiryOptionItem> warehouses = m_options->warehouses();
    if (warehouses.isEmpty()) {
        // Only a list that loaded and holds nothing means there is no warehouse.
        if (m_options->error())
            toast(QStringLiteral("仓库列表没有加载成功：") + *m_options->error(), true);
        else if (!m_options->loaded())
            toast(QStringLiteral("仓库列表还在加载，请稍后再试"), true);
        else
            toast(QStringLiteral("请先创建至少一个仓库，采购单需要指定入库仓库"), true);
        co_return;
    }
    auto *ask = new InquiryAcceptDialog(quotation, warehouses, this);
    const int answer = co_await erpAwaitDialog(ask);
    // The dialog is a child of the page, so with the page gone it must not be touched either.
    if (!self) {
        co_return;
    }
    // Read before deleteLater() and before the answer is judged, so the dialog is released after
    // cancelling too.
    const qint64 warehouseId = ask->warehouseId();
    ask->deleteLater();
    if (answer != QDialog::Accepted || m_busy)
        co_return;
    const bool accepted = co_await whileBusy(m_c->accept(quotation.id, warehouseId));
    // False also stands for a page that has gone, so m_c must not be read before this test.
    if (!accepted)
        co_return;
    // The order number may be missing even on success; the toast then says only that the quotation
    // was accepted.
    const QString no = m_c->orderNo().value_or(QString());
    toast(no.isEmpty() ? QStringLiteral("已接受报价") : QStringLiteral("已生成采购单 ") + no);
}
