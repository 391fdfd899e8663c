/*
 * Shows one product in a popup: identity, margin, prices, stock per warehouse and an optional
 * description, between a fixed header and footer. ask() opens it and turns the dialog's result
 * code into a Choice for the caller to act on; the dialog itself changes nothing. The constructor
 * builds the widgets once from its own copy of the product and then starts the picture, which
 * needs the label made by header(). The picture is the only part that changes later, through
 * setThumbnail(), which announces each state by a signal.
 */
#include "product_detail_dialog.h"

#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_text_label.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Logical pixels; the loaded picture is drawn at this size times the screen's pixel ratio.
constexpr int kThumb = 48;
// Pictures larger than this are not decoded.
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;

QString yuan(double v)
{
    return QStringLiteral("¥") + ErpMoney::formatNumber(v, 2);
}

// The colour follows productStockLevel(), the same function that decides on the warning line in
// stockSection(), so the two agree. Normal stock leaves the switch and takes the ordinary text
// colour.
QColor stockColor(double total, double alert)
{
    switch (productStockLevel(total, alert)) {
    case ProductStockLevel::out: return ErpTheme::bad();
    case ProductStockLevel::low: return ErpTheme::pending();
    case ProductStockLevel::normal: break;
    }
    return ErpTheme::current().text;
}

// A framed section: 12-pixel corners, a border, 16 px inside, the heading and then the content.
QFrame *frame(const QString &name, const QColor &fill, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    // The "#name" selector limits the rule to this frame. QLabel is a QFrame too, so a bare rule
    // or a type selector would draw the border around each label inside. The name must therefore
    // be usable as a style sheet id.
    box->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(name, fill.name(QColor::HexArgb), ErpTheme::semantic().borderColor.name(QColor::HexArgb)));
    return box;
}

// The caller has to add the returned row to a layout, as it has no parent yet. The stretch comes
// last on purpose: whatever a caller appends afterwards, such as the stock total, ends up at the
// right edge.
QHBoxLayout *heading(const QString &icon, const QString &title, QWidget *parent)
{
    const QColor muted = ErpTheme::semantic().textMuted;
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *i = new QLabel(parent);
    i->setPixmap(ErpIcons::pixmap(icon, muted, 15, 2.0));
    row->addWidget(i);
    row->addWidget(erpLabel(title, ErpText::bodySmall().withWeight(600), muted, parent));
    row->addStretch(1);
    return row;
}

// Accepts absolute web addresses only. A relative path such as "/img/a.png" has no scheme and a
// "file:" address has the wrong one, so neither is requested. QUrl gives the scheme in lower case,
// so "HTTP" passes as well.
bool fetchable(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}
} // namespace

// The order of the two calls matters: loadThumbnail() sets a pixmap on m_thumb straight away, and
// buildUi() creates that label through header().
ProductDetailDialog::ProductDetailDialog(Product product, QWidget *parent)
    : ErpDialogFrame(720, 680, 24, parent)
    , m_product(std::move(product))
{
    setObjectName(QStringLiteral("productDetailDialog"));
    // A popup closes at a click outside it, like the barrier of a dismissible dialog.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    buildUi();
    loadThumbnail();
}

ProductDetailDialog::~ProductDetailDialog() = default;

// Times in another zone are converted to local time first, so the day can change: 23:30 UTC is
// shown as 07:30 of the next day at UTC+8. Month, day, hour and minute are padded to two digits,
// so 9:05 reads "09:05".
QString ProductDetailDialog::formatDate(const QDateTime &time)
{
    const QDateTime t = time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(t.date().year())
        .arg(t.date().month(), 2, 10, QLatin1Char('0'))
        .arg(t.date().day(), 2, 10, QLatin1Char('0'))
        .arg(t.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(t.time().minute(), 2, 10, QLatin1Char('0'));
}

// Header and footer are added to the root layout outside the scroller, so the close button and the
// two actions stay visible however long the sections are.
void ProductDetailDialog::buildUi()
{
    QVBoxLayout *root = rootLayout();
    root->addWidget(header());
    root->addWidget(erpDivider(Qt::Horizontal, this));

    QScrollArea *scroll = erpVerticalScroller(this);
    auto *content = new QWidget(scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(16);

    const Product &p = m_product;
    col->addWidget(
        section(QStringLiteral("badge"), QStringLiteral("基础信息"),
                {{QStringLiteral("条码"), erpOrDash(p.barcode)},
                 {QStringLiteral("商品编码"), erpOrDash(p.productCode)},
                 {QStringLiteral("规格"), erpOrDash(p.spec)},
                 {QStringLiteral("单位"), erpOrDash(p.unit)},
                 {QStringLiteral("预警库存"), ErpMoney::formatNumber(p.alertQuantity, 0)},
                 {QStringLiteral("标签"), p.tags.isEmpty() ? QStringLiteral("—") : p.tags.join(QStringLiteral(" / "))}},
                QStringLiteral("productDetailIdentity")));
    col->addWidget(profitSection());
    const QString unset = QStringLiteral("未设置（按零售价）");
    col->addWidget(
        section(QStringLiteral("sell"), QStringLiteral("价格体系"),
                {{QStringLiteral("成本价"), yuan(p.costPrice)},
                 {QStringLiteral("零售价"), yuan(p.retailPrice)},
                 {QStringLiteral("批发价"), yuan(p.wholesalePrice)},
                 {QStringLiteral("惠购会员价"), p.huiGouPrice > 0 ? yuan(p.huiGouPrice) : unset},
                 {QStringLiteral("VIP 惠购价"), p.vipHuiGouPrice > 0 ? yuan(p.vipHuiGouPrice) : unset},
                 {QStringLiteral("施工/服务费"), p.laborPrice > 0 ? yuan(p.laborPrice) : QStringLiteral("—")}},
                QStringLiteral("productDetailPrices")));
    col->addWidget(stockSection());
    // The text has to be present and not empty; otherwise the whole section is left out, unlike
    // the identity fields, which show a dash.
    if (p.descCn && !p.descCn->isEmpty())
        col->addWidget(section(QStringLiteral("notes"), QStringLiteral("商品描述"),
                               {{QStringLiteral("描述"), *p.descCn}}, QStringLiteral("productDetailDescription")));
    // Takes up spare height below the sections, so that a short product does not have them pulled
    // apart.
    col->addStretch(1);
    // The content is handed over once its layout is complete, as QScrollArea expects the layout to
    // exist before setWidget().
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    root->addWidget(erpDivider(Qt::Horizontal, this));
    root->addWidget(footer());
}

QWidget *ProductDetailDialog::header()
{
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    const Product &p = m_product;
    auto *w = new QWidget(this);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(20, 16, 12, 14);
    row->setSpacing(12);

    // loadThumbnail() relies on this label. Its tinted background stays visible behind the
    // placeholder icons.
    m_thumb = new QLabel(w);
    m_thumb->setObjectName(QStringLiteral("productDetailThumbnail"));
    m_thumb->setFixedSize(kThumb, kThumb);
    m_thumb->setAlignment(Qt::AlignCenter);
    m_thumb->setStyleSheet(QStringLiteral("#productDetailThumbnail { background: %1; border-radius: 8px; }")
                               .arg(erpWithOpacity(ErpTheme::brand(), 0.10).name(QColor::HexArgb)));
    row->addWidget(m_thumb, 0, Qt::AlignTop);

    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *name = erpLabel(p.name, ErpText::titleLarge(), theme.text, w);
    name->setObjectName(QStringLiteral("productDetailName"));
    // The label is measured with its own font, so the text is set again after erpLabel() has
    // applied the style. Names wider than 440 pixels end in "…", which leaves room for the badge;
    // the tooltip keeps the full name.
    name->setText(QFontMetrics(name->font()).elidedText(p.name, Qt::ElideRight, 440));
    name->setToolTip(p.name);
    first->addWidget(name);
    auto *badge =
        new ErpStatusBadge(productStatusLabel(p.status),
                           p.status == ProductStatus::active ? ErpStatusKind::active : ErpStatusKind::voided, w);
    badge->setObjectName(QStringLiteral("productDetailStatus"));
    badge->setDense(true);
    first->addWidget(badge);
    first->addStretch(1);
    col->addLayout(first);
    if (p.nameUg && !p.nameUg->isEmpty()) {
        // Its own label: the right-to-left line keeps its digits and punctuation in place.
        auto *ug = erpLabel(*p.nameUg, ErpText::bodySmall(), c.textMuted, w);
        ug->setObjectName(QStringLiteral("productDetailNameUg"));
        // AlignAbsolute keeps the line at the left edge under the name. Without it, Qt mirrors
        // AlignLeft for right-to-left text and the line would move to the right.
        ug->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        col->addWidget(ug);
    }
    QStringList meta;
    if (p.categoryName && !p.categoryName->isEmpty())
        meta << *p.categoryName;
    if (p.spec && !p.spec->isEmpty())
        meta << *p.spec;
    // The id is added unconditionally, so the line is never empty: category "A" and spec "B" with
    // id 42 give "A  ·  B  ·  ID 42", and without both it is just "ID 42".
    meta << QStringLiteral("ID ") + QString::number(p.id);
    auto *metaLabel = erpLabel(meta.join(QStringLiteral("  ·  ")), ErpText::micro().withWeight(400), c.textFaint, w);
    metaLabel->setObjectName(QStringLiteral("productDetailMeta"));
    col->addWidget(metaLabel);
    row->addLayout(col, 1);

    auto *close = new QToolButton(w);
    close->setObjectName(QStringLiteral("productDetailClose"));
    close->setIcon(ErpIcons::icon(QStringLiteral("close"), c.textMuted, 20));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    return w;
}

// Lays out label and value pairs as cells that wrap to the available width. The name serves as the
// frame's object name and style selector and as the prefix for the value labels, so it must differ
// between sections.
QWidget *ProductDetailDialog::section(const QString &icon, const QString &title,
                                      const QList<QPair<QString, QString>> &pairs, const QString &name)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    QFrame *box = frame(name, ErpTheme::current().surfaceContainerLowest, this);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    col->addLayout(heading(icon, title, box));
    auto *cells = new QWidget(box);
    auto *flow = new ErpFlowLayout(cells, 20, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[label, value] : pairs) {
        auto *cell = new QWidget(cells);
        // Equal widths make the cells line up in columns from row to row. A value longer than 280
        // pixels wraps and makes its cell taller.
        cell->setFixedWidth(280);
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(3);
        v->addWidget(erpLabel(label, ErpText::micro().withWeight(400), c.textFaint, cell));
        auto *valueLabel = erpLabel(value, ErpText::body(), ErpTheme::current().text, cell);
        // Makes each value findable by section and label, for example "productDetailPrices:成本价".
        // Changing a visible label changes this name too.
        valueLabel->setObjectName(name + QLatin1Char(':') + label);
        valueLabel->setWordWrap(true);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(valueLabel);
        flow->addWidget(cell);
    }
    col->addWidget(cells);
    return box;
}

// Shows the margin per piece as an amount and as a rate. The amount is a plain difference and is
// shown in either case, while a missing rate is replaced by a text naming the price that is
// absent.
QWidget *ProductDetailDialog::profitSection()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const Product &p = m_product;
    const std::optional<double> rate = p.grossMarginRate();
    // Retail 15 and cost 10 give 5; a cost above the retail price gives a negative figure, which
    // the sign and colour below make visible.
    const double margin = p.retailPrice - p.costPrice;
    QFrame *box = frame(QStringLiteral("productDetailProfit"), ErpTheme::current().surfaceContainerLow, this);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);
    QHBoxLayout *head = heading(QStringLiteral("trending_up"), QStringLiteral("毛利分析"), box);
    if (!rate) {
        // Without a retail price the rate is missing too, but the cost is then not what is missing.
        const bool noRetail = p.costPrice > 0 && p.retailPrice <= 0;
        auto *note = erpLabel(noRetail ? QStringLiteral("未设置零售价") : QStringLiteral("未设置成本价"),
                              ErpText::micro().withWeight(400), c.textFaint, box);
        note->setObjectName(QStringLiteral("productDetailProfitNote"));
        // Added after the heading's stretch, so the note stands at the right edge.
        head->addWidget(note);
    }
    col->addLayout(head);
    col->addSpacing(12);

    auto *figure = new QHBoxLayout;
    figure->setSpacing(8);
    auto *money = new ErpMoney(margin, 26, 700, box);
    money->setObjectName(QStringLiteral("productDetailMargin"));
    money->setColorize(true);
    money->setShowSign(true);
    figure->addWidget(money, 0, Qt::AlignBottom);
    QLabel *rateLabel;
    if (!rate) {
        // The same test as for the note above; both must stay alike, or the section would name two
        // different missing prices.
        const bool noRetail = p.costPrice > 0 && p.retailPrice <= 0;
        rateLabel = erpLabel(noRetail ? QStringLiteral("零售价缺失，无法计算毛利率")
                                      : QStringLiteral("成本价缺失，无法计算毛利率"),
                             ErpText::caption(), c.textFaint, box);
    } else {
        rateLabel =
            erpLabel(QStringLiteral("毛利率 ") + ErpMoney::formatNumber(*rate, 1) + QStringLiteral("%"),
                     ErpText::bodySmall().withWeight(600), margin >= 0 ? ErpTheme::good() : ErpTheme::bad(), box);
    }
    rateLabel->setObjectName(QStringLiteral("productDetailRate"));
    figure->addWidget(rateLabel, 0, Qt::AlignBottom);
    figure->addStretch(1);
    col->addLayout(figure);
    col->addSpacing(8);
    col->addWidget(erpLabel(QStringLiteral("每售出一件（零售价 − 成本价），未扣除折扣与税费"),
                            ErpText::micro().withWeight(400), c.textFaint, box));
    return box;
}

// Shows the total in the heading, one row per warehouse and, when stock is low, a warning. The
// total and its colour come from the product as a whole, so they appear even when there are no
// warehouse lines.
QWidget *ProductDetailDialog::stockSection()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const Product &p = m_product;
    const double total = p.totalStock();
    QFrame *box = frame(QStringLiteral("productDetailStock"), ErpTheme::current().surfaceContainerLowest, this);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(4);
    QHBoxLayout *head = heading(QStringLiteral("warehouse"), QStringLiteral("库存分布"), box);
    auto *totalLabel = erpLabel(ErpMoney::formatNumber(total, 0), ErpText::money(std::nullopt, 18, 700),
                                stockColor(total, p.alertQuantity), box);
    totalLabel->setObjectName(QStringLiteral("productDetailStockTotal"));
    // Total and unit use different font sizes; aligning them on the baseline makes them read as
    // one line of text.
    head->addWidget(totalLabel, 0, Qt::AlignBaseline);
    head->addSpacing(3);
    // A missing or empty unit falls back to "件", so the number never stands alone.
    auto *unit = erpLabel(p.unit && !p.unit->isEmpty() ? *p.unit : QStringLiteral("件"),
                          ErpText::micro().withWeight(400), c.textFaint, box);
    unit->setObjectName(QStringLiteral("productDetailStockUnit"));
    head->addWidget(unit, 0, Qt::AlignBaseline);
    col->addLayout(head);
    col->addSpacing(8);

    if (p.stock.isEmpty()) {
        auto *none = erpLabel(QStringLiteral("暂无库存记录"), ErpText::caption(), c.textFaint, box);
        none->setObjectName(QStringLiteral("productDetailNoStock"));
        col->addWidget(none);
    }
    // Counts the rows only to give their labels distinct object names: the first warehouse gets
    // productDetailStockName0 and productDetailStockQty0.
    int i = 0;
    for (const ProductStockLine &line : p.stock) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *dot = new QLabel(box);
        dot->setFixedSize(5, 5);
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 2px;").arg(c.textFaint.name(QColor::HexArgb)));
        row->addWidget(dot, 0, Qt::AlignVCenter);
        auto *name = erpLabel(line.warehouseName, ErpText::bodySmall(), c.textMuted, box);
        name->setObjectName(QStringLiteral("productDetailStockName%1").arg(i));
        row->addWidget(name, 1);
        auto *qty = erpLabel(ErpMoney::formatNumber(line.quantity, 0), ErpText::money(std::nullopt, 13, 600),
                             line.quantity <= 0 ? ErpTheme::bad() : ErpTheme::current().text, box);
        qty->setObjectName(QStringLiteral("productDetailStockQty%1").arg(i));
        row->addWidget(qty);
        col->addLayout(row);
        ++i;
    }
    // Only the low level gets this line. For the out level the total's colour is the signal, and
    // normal stock needs neither.
    if (productStockLevel(total, p.alertQuantity) == ProductStockLevel::low) {
        col->addSpacing(8);
        auto *warn = new QHBoxLayout;
        warn->setSpacing(4);
        auto *icon = new QLabel(box);
        icon->setPixmap(ErpIcons::pixmap(QStringLiteral("warning"), ErpTheme::pending(), 14, 2.0));
        warn->addWidget(icon);
        auto *text = erpLabel(QStringLiteral("低于预警值 ") + ErpMoney::formatNumber(p.alertQuantity, 0) +
                                  QStringLiteral("，建议补货"),
                              ErpText::micro().withWeight(400), ErpTheme::pending(), box);
        text->setObjectName(QStringLiteral("productDetailStockWarning"));
        warn->addWidget(text);
        warn->addStretch(1);
        col->addLayout(warn);
    }
    return box;
}

QWidget *ProductDetailDialog::footer()
{
    auto *w = new QWidget(this);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(20, 12, 16, 12);
    row->setSpacing(8);
    auto *created =
        erpLabel(m_product.createdAt ? QStringLiteral("创建于 ") + formatDate(*m_product.createdAt) : QString(),
                 ErpText::micro().withWeight(400), ErpTheme::semantic().textFaint, w);
    created->setObjectName(QStringLiteral("productDetailCreated"));
    row->addWidget(created, 1);
    auto *adjust = new QPushButton(QStringLiteral("调整库存"), w);
    adjust->setObjectName(QStringLiteral("productDetailAdjust"));
    adjust->setIcon(ErpIcons::icon(QStringLiteral("add_box"), ErpTheme::current().primary, 18));
    erpSetButtonKind(adjust, ErpButtonKind::outlined);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could trigger
    // this one or "编辑" without a click.
    adjust->setAutoDefault(false);
    connect(adjust, &QPushButton::clicked, this, [this] {
        // The choice is stored before done(), which emits finished(), so a slot on that signal
        // already sees the right value. The same value is passed as the result code, which is what
        // ask() reads.
        m_choice = Choice::adjustStock;
        done(int(Choice::adjustStock));
    });
    row->addWidget(adjust);
    auto *edit = new QPushButton(QStringLiteral("编辑"), w);
    edit->setObjectName(QStringLiteral("productDetailEdit"));
    edit->setIcon(ErpIcons::icon(QStringLiteral("edit"), Qt::white, 18));
    erpSetButtonKind(edit, ErpButtonKind::filled);
    edit->setAutoDefault(false);
    connect(edit, &QPushButton::clicked, this, [this] {
        m_choice = Choice::edit;
        done(int(Choice::edit));
    });
    row->addWidget(edit);
    return w;
}

// The single place where the picture's state changes. The pixmap argument matters only for the
// image state; the other states draw an icon, and loading looks the same as placeholder. State and
// label are both updated before the signal, so a listener can read either.
void ProductDetailDialog::setThumbnail(Thumbnail state, const QPixmap &pixmap)
{
    m_thumbnailState = state;
    switch (state) {
    case Thumbnail::image: m_thumb->setPixmap(pixmap); break;
    case Thumbnail::broken:
        m_thumb->setPixmap(ErpIcons::pixmap(QStringLiteral("broken_image"), ErpTheme::brand(), 20, 2.0));
        break;
    case Thumbnail::placeholder:
    case Thumbnail::loading:
        m_thumb->setPixmap(ErpIcons::pixmap(QStringLiteral("inventory_2"), ErpTheme::brand(), 22, 2.0));
        break;
    }
    Q_EMIT thumbnailChanged();
}

// Decides at once between placeholder, broken and loading; only loading is followed by a second
// change when the request ends. The first signal is sent during construction, before the code
// creating the dialog can connect to it, so such code has to read the current state first.
void ProductDetailDialog::loadThumbnail()
{
    // A product without a picture is a normal case and gets the neutral icon; an address that is
    // there but cannot be requested is shown as broken.
    if (!m_product.imageUrl || m_product.imageUrl->trimmed().isEmpty()) {
        setThumbnail(Thumbnail::placeholder);
        return;
    }
    const QUrl url(m_product.imageUrl->trimmed());
    if (!fetchable(url)) {
        setThumbnail(Thumbnail::broken);
        return;
    }
    setThumbnail(Thumbnail::loading);
    // Its own manager: this request must carry neither the token nor the store id of the server client.
    m_images = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects are followed, including from http to https, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // In milliseconds: a transfer that moves no data for 15 seconds is aborted, which ends in the
    // finished handler below as an error.
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_images->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Counts the bytes that have arrived, because the announced total can be unknown. abort()
        // makes the reply finish with an error, so a picture that is too large takes the same path
        // as a failed request and shows the broken icon.
        if (received > kMaxImageBytes)
            reply->abort();
    });
    // The dialog is the context, so the handler does not run after the dialog is gone.
    // deleteLater() is needed because a reply must not be deleted inside its own finished slot.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Without an HTTP status the attribute is empty and toInt() gives 0, which the range check
        // below turns away.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QImage image;
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            image.loadFromData(reply->readAll());
        // A null image covers every failure at once: a network error, a status outside 200 to 299
        // and data that cannot be decoded.
        if (image.isNull()) {
            setThumbnail(Thumbnail::broken);
            return;
        }
        // Clipped to the rounded square, scaled to cover it.
        const qreal dpr = devicePixelRatioF();
        // Sized in device pixels and then given the ratio, so the painter works in logical units:
        // at a ratio of 1.5 the pixmap is 72 pixels wide but is painted as 48.
        QPixmap out(QSize(kThumb, kThumb) * dpr);
        out.setDevicePixelRatio(dpr);
        // A new QPixmap has undefined content, and the corners outside the clip path are never
        // painted, so they have to be cleared first.
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, kThumb, kThumb), 8, 8);
        p.setClipPath(clip);
        // Expanding makes the shorter side fit exactly and lets the longer one overhang. At a
        // ratio of 1, an 800 × 400 picture becomes 96 × 48.
        const QImage scaled =
            image.scaled(QSize(kThumb, kThumb) * dpr, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRectF target(0, 0, kThumb, kThumb);
        // Cuts the centre out of the scaled picture, in its own pixels, while the target is in
        // logical units. For 96 × 48 at a ratio of 1 it starts at x = (96 - 48) / 2 = 24 and is 48
        // wide, so 24 pixels are lost on each side.
        const QRectF source((scaled.width() - kThumb * dpr) / 2, (scaled.height() - kThumb * dpr) / 2, kThumb * dpr,
                            kThumb * dpr);
        p.drawImage(target, scaled, source);
        // Painting must be finished before the pixmap is passed on; the painter would otherwise
        // still be active on it while the label takes it.
        p.end();
        setThumbnail(Thumbnail::image, out);
    });
}

// The popup window type delivers presses outside the window here, with positions beyond rect().
// Such a press ends like the close button, through reject(), and is not passed to the base class.
void ProductDetailDialog::mousePressEvent(QMouseEvent *e)
{
    // A popup sees the click outside it first: that closes it.
    if (!rect().contains(e->position().toPoint())) {
        reject();
        return;
    }
    ErpDialogFrame::mousePressEvent(e);
}

// The product is taken by value, so the coroutine has its own copy from the start and can move it
// into the dialog, leaving the caller's object out of it.
QCoro::Task<ProductDetailDialog::Choice> ProductDetailDialog::ask(QWidget *parent, Product product)
{
    const int code = co_await erpAsk(new ProductDetailDialog(std::move(product), parent));
    if (code == int(Choice::edit))
        co_return Choice::edit;
    if (code == int(Choice::adjustStock))
        co_return Choice::adjustStock;
    // Whatever matches neither button counts as closed, including reject() from the close button
    // or a click outside. For that to hold, neither Choice value may equal QDialog::Rejected,
    // which is 0.
    co_return Choice::closed;
}
