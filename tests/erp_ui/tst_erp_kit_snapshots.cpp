// Writes a picture of every building block of the kit in both themes to <build>/snapshots/kit/, so the
// look can be reviewed against the sizes and colours it should have.
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_name_cell.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/print/print_receipt_panel.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

// Renders the kit's widgets to PNG files, one test row for each pairing of a picture name with a
// theme. The data slot lists the rows; the test slot applies the theme, calls the builder that
// belongs to the name, shows the widget, grabs it, checks the image and saves it. A builder
// returns a widget without a parent and writes the wanted window size through its pointer.
// Builders read the current theme's colours while they run, so the theme has to be applied before
// the builder is called.
class TestErpKitSnapshots : public QObject
{
    Q_OBJECT
private slots:
    void snapshots_data();
    void snapshots();
};

namespace {
// The path starts at the program's own directory, not the working directory, so a program in
// <build>/tests writes to <build>/snapshots/kit. Nothing is created here; snapshots() makes the
// directory before it saves.
QString outDir()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../snapshots/kit"));
}

// A canvas-coloured board that lays the block out like a page would.
class Board : public QWidget
{
public:
    // The 24 pixel margin also keeps the corner free of content, and snapshots() relies on that
    // when it compares a corner pixel with the canvas colour.
    Board()
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(24, 24, 24, 24);
        l->setSpacing(16);
    }
    // Adding to the layout makes the board the parent of the widget, so deleting the board frees
    // everything placed on it.
    void add(QWidget *w) { layout()->addWidget(w); }

protected:
    // The colour is looked up at each paint, not stored, so the board follows whichever theme is
    // applied when it is drawn.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ErpTheme::current().canvas); }
};

// Puts the items side by side in a flow layout, with the same spacing passed for both of its gaps.
// The result has no parent until the caller adds it to a board.
QWidget *row(const QList<QWidget *> &items, int spacing = 12)
{
    auto *w = new QWidget;
    auto *flow = new ErpFlowLayout(w, spacing, spacing);
    for (QWidget *i : items)
        flow->addWidget(i);
    return w;
}

QWidget *caption(const QString &text)
{
    return new ErpTextLabel(text, ErpText::caption(), ErpColorRole::muted);
}

using Builder = std::function<QWidget *(QSize *windowSize)>;

QWidget *swatches(QSize *size)
{
    *size = {760, 640};
    auto *board = new Board;
    auto *grid = new QWidget;
    auto *g = new QGridLayout(grid);
    const ErpSemanticColors s = ErpTheme::semantic();
    // The names are typed by hand beside the values, so a renamed colour has to be changed in both
    // halves of its pair. The colours are those of the theme applied before this builder ran.
    const QList<std::pair<const char *, QColor>> entries{{"successColor", s.successColor},
                                                         {"successBg", s.successBg},
                                                         {"warningColor", s.warningColor},
                                                         {"warningBg", s.warningBg},
                                                         {"dangerColor", s.dangerColor},
                                                         {"dangerBg", s.dangerBg},
                                                         {"infoColor", s.infoColor},
                                                         {"infoBg", s.infoBg},
                                                         {"borderColor", s.borderColor},
                                                         {"borderStrong", s.borderStrong},
                                                         {"panelColor", s.panelColor},
                                                         {"textMuted", s.textMuted},
                                                         {"textFaint", s.textFaint},
                                                         {"primary", ErpTheme::current().primary},
                                                         {"inputHint", ErpTheme::current().inputHint}};
    int i = 0;
    for (const auto &[name, color] : entries) {
        auto *chip = new QWidget;
        chip->setFixedSize(48, 28);
        // A plain QWidget paints its palette's Window colour only with this flag on, so the swatch
        // needs both the flag and the palette change below.
        chip->setAutoFillBackground(true);
        QPalette p = chip->palette();
        p.setColor(QPalette::Window, color);
        chip->setPalette(p);
        // Each entry takes two columns, swatch then label, with three entries to a row. Entry 7
        // lands in row 2, with its swatch in column 2 and its label in column 3.
        g->addWidget(chip, i / 3, (i % 3) * 2);
        // HexArgb writes the alpha first, as #AARRGGBB, so a translucent colour can be told from
        // an opaque one by its label.
        g->addWidget(caption(QString::fromLatin1(name) + QLatin1Char(' ') + color.name(QColor::HexArgb).toUpper()),
                     i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    board->add(grid);
    auto *hint = new QLineEdit;
    // The field is left empty because a line edit shows its placeholder only while it has no text.
    hint->setPlaceholderText(QStringLiteral("搜索商品名 / 条码（提示文字）"));
    board->add(hint);
    return board;
}

QWidget *typeScale(QSize *size)
{
    *size = {760, 760};
    auto *board = new Board;
    // The number in each name is plain text and is not read from the style, so it must be edited
    // by hand when a size changes. Only the mono entry passes its size, 13, in the call itself.
    const QList<std::pair<const char *, ErpTextStyle>> steps{{"displayLarge 48", ErpText::displayLarge()},
                                                             {"displayMedium 36", ErpText::displayMedium()},
                                                             {"headline 28", ErpText::headline()},
                                                             {"titleLarge 22", ErpText::titleLarge()},
                                                             {"titleMedium 18", ErpText::titleMedium()},
                                                             {"titleSmall 15", ErpText::titleSmall()},
                                                             {"body 15", ErpText::body()},
                                                             {"bodySmall 13", ErpText::bodySmall()},
                                                             {"button 15", ErpText::button()},
                                                             {"label 14", ErpText::label()},
                                                             {"caption 12", ErpText::caption()},
                                                             {"micro 11", ErpText::micro()},
                                                             {"mono 13", ErpText::mono(13)},
                                                             {"money 15", ErpText::money()}};
    for (const auto &[name, style] : steps)
        board->add(new ErpTextLabel(QString::fromLatin1(name) + QStringLiteral(" 销售单 1234567890 ئالما"), style));
    return board;
}

QWidget *money(QSize *size)
{
    *size = {520, 300};
    auto *board = new Board;
    // Builds one amount with both switches set explicitly, so no row depends on the widget's
    // defaults for colouring or sign.
    auto make = [](double amount, bool colorize, bool showSign, qreal sz, int weight) {
        auto *m = new ErpMoney(amount, sz, weight);
        m->setColorize(colorize);
        m->setShowSign(showSign);
        return m;
    };
    // The five rows cover a large amount, a negative one, zero, and positive ones with the sign
    // asked for. Colouring is off for the first and fourth, so coloured and uncoloured amounts can
    // be compared.
    board->add(make(1500000, false, false, 28, 700));
    board->add(make(-56.7, true, false, 18, 600));
    board->add(make(0, true, false, 18, 600));
    board->add(make(5, false, true, 15, 600));
    board->add(make(1234.5, true, true, 12, 500));
    return board;
}

QWidget *buttons(QSize *size)
{
    *size = {640, 260};
    auto *board = new Board;
    auto *filled = new QPushButton(QStringLiteral("新建销售单"));
    erpSetButtonKind(filled, ErpButtonKind::filled);
    // No kind is set on this button, so it shows how the theme draws a QPushButton that nobody has
    // styled.
    auto *outlined = new QPushButton(QStringLiteral("导出"));
    auto *text = new QPushButton(QStringLiteral("清空筛选"));
    erpSetButtonKind(text, ErpButtonKind::text);
    auto *disabled = new QPushButton(QStringLiteral("直推不可用"));
    erpSetButtonKind(disabled, ErpButtonKind::filled);
    // Disabled while keeping the filled kind, so it can be compared directly with the enabled
    // filled button in the same row.
    disabled->setEnabled(false);
    board->add(row({filled, outlined, text, disabled}));
    auto *edit = new QLineEdit(QStringLiteral("已输入的文字"));
    board->add(edit);
    auto *tabs = new QTabBar;
    tabs->addTab(QStringLiteral("低库存"));
    tabs->addTab(QStringLiteral("临期"));
    tabs->addTab(QStringLiteral("预警规则"));
    board->add(tabs);
    auto *progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(40);
    // Without its text the bar can be held to a height of 4 pixels. A value of 40 in the range 0
    // to 100 fills two fifths of it.
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    board->add(progress);
    return board;
}

// Serves two pictures, 1000 and 599 wide, with identical content, so whatever differs between them
// comes from the width alone.
QWidget *page(QSize *size, int width)
{
    *size = {width, 420};
    auto *p = new ErpPage(QStringLiteral("销售单"), QStringLiteral("销售管理 · 当前门店"));
    p->setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("销售单")});
    auto *create = new QPushButton(QStringLiteral("新建销售单"));
    erpSetButtonKind(create, ErpButtonKind::filled);
    p->setActions({new QPushButton(QStringLiteral("刷新")), new QPushButton(QStringLiteral("导出")), create});
    auto *toolbar = new QWidget;
    auto *flow = new ErpFlowLayout(toolbar);
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("搜索单号 / 客户"));
    search->setFixedWidth(240);
    flow->addWidget(search);
    auto *seg = new ErpSegmentedButton;
    // The segment for everything carries an invalid QVariant, which keeps it distinct from the
    // real values 1 and 2 of the other segments.
    seg->addSegment(QStringLiteral("全部"), QVariant());
    seg->addSegment(QStringLiteral("已完成"), 1);
    seg->addSegment(QStringLiteral("已作废"), 2);
    seg->setShowCheckmark(false);
    seg->setCompact(true);
    seg->setLabelSize(12.5);
    flow->addWidget(seg);
    // The icon gets its colour at the moment it is built, one reason why the theme must already be
    // in place when the builder runs.
    auto *date =
        new QPushButton(ErpIcons::icon(ErpIconName::dateRange, ErpTheme::current().text), QStringLiteral("全部日期"));
    flow->addWidget(date);
    p->setToolbar(toolbar);
    auto *card = new ErpCard(QStringLiteral("销售单列表"), QStringLiteral("共 128 条"));
    card->setBody(new ErpSkeleton(3, 44));
    p->setBody(card);
    auto *window = new Board;
    // The page runs to the window's edge, so the corner pixel need not be bare canvas. snapshots()
    // therefore leaves both page pictures out of its corner check.
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->add(p);
    return window;
}

QWidget *cards(QSize *size)
{
    *size = {900, 520};
    auto *board = new Board;
    auto *stats = new QWidget;
    auto *h = new QHBoxLayout(stats);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // The three cards show a rise, a fall with a suffix and an accent of its own, and a card still
    // loading, which is why the last one is given an empty value.
    auto *a = new ErpStatCard(QStringLiteral("今日销售额"), QStringLiteral("¥12,480.00"),
                              ErpIcons::icon(ErpIconName::trendingUp, Qt::black));
    a->setDelta(12.35, QStringLiteral("较昨日"));
    auto *b =
        new ErpStatCard(QStringLiteral("订单数"), QStringLiteral("86"), ErpIcons::icon(ErpIconName::inbox, Qt::black));
    b->setSuffix(QStringLiteral("单"));
    b->setDelta(-3.24, QStringLiteral("较昨日"));
    b->setAccent(ErpTheme::accent());
    auto *c = new ErpStatCard(QStringLiteral("库存预警"), QString(), ErpIcons::icon(ErpIconName::warning, Qt::black));
    c->setLoading(true);
    c->setAccent(ErpTheme::pending());
    h->addWidget(a);
    h->addWidget(b);
    h->addWidget(c);
    board->add(stats);
    auto *badges = row({new ErpStatusBadge(QStringLiteral("草稿"), ErpStatusKind::draft),
                        new ErpStatusBadge(QStringLiteral("待审核"), ErpStatusKind::pending),
                        new ErpStatusBadge(QStringLiteral("进行中"), ErpStatusKind::active),
                        new ErpStatusBadge(QStringLiteral("已完成"), ErpStatusKind::done),
                        new ErpStatusBadge(QStringLiteral("已作废"), ErpStatusKind::voided)});
    board->add(badges);
    // A custom badge gets its colour from setColor(), unlike the five above, whose kind is all
    // they are given.
    auto *dense = new ErpStatusBadge(QStringLiteral("启用"), ErpStatusKind::custom);
    dense->setColor(ErpTheme::semantic().successColor);
    dense->setDense(true);
    auto *off = new ErpStatusBadge(QStringLiteral("停用"), ErpStatusKind::custom);
    off->setColor(ErpTheme::semantic().textFaint);
    off->setDense(true);
    board->add(row({dense, off}));
    auto *card = new ErpCard(QStringLiteral("供应商"), QStringLiteral("本页 20 条"));
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    // The second line is in Arabic script under a Chinese name, so the cell is seen with both text
    // directions at once.
    v->addWidget(new ErpNameCell(QStringLiteral("天山乳业有限公司"), QStringLiteral("تيانشان سۈت 500ML")));
    v->addWidget(new ErpNameCell(QStringLiteral("城东仓"), QStringLiteral("乌鲁木齐市天山区 12 号")));
    auto *cut = new ErpElidedLabel(QStringLiteral("一个相当长的名称会在一行里被截断并以省略号结尾，这样表格不会变形"));
    cut->setTextStyle(ErpText::bodySmall());
    // The width is fixed well below what the sentence needs, since a label free to grow would have
    // no reason to cut its text.
    cut->setFixedWidth(260);
    v->addWidget(cut);
    card->setBody(body);
    board->add(card);
    // The constructor gets no title, so the picture also covers the card without a header, as its
    // text says.
    auto *plain = new ErpCard;
    plain->setBody(new ErpTextLabel(QStringLiteral("没有标题的卡片：没有页眉，也没有分隔线")));
    board->add(plain);
    return board;
}

QWidget *emptyStates(QSize *size)
{
    *size = {900, 560};
    auto *board = new Board;
    auto *grid = new QWidget;
    auto *h = new QHBoxLayout(grid);
    h->setContentsMargins(0, 0, 0, 0);
    // Each height gets its own card, to show how the same empty state with icon, message and
    // action fits from very little room up to plenty.
    for (int height : {110, 150, 250, 350, 420}) {
        auto *card = new ErpCard;
        card->setPadding(0);
        auto *e =
            new ErpEmptyState(QStringLiteral("还没有销售单"), QStringLiteral("新建一张销售单，开始记录今天的生意"),
                              ErpIcons::icon(ErpIconName::inbox, Qt::black));
        // The empty handler is there only so that an action is offered; nothing presses it during
        // the test.
        e->setAction(QStringLiteral("新建"), [] {});
        card->setBody(e);
        // The card is two pixels taller than the figure in its caption: the one labelled 110 is
        // 112 high.
        card->setFixedHeight(height + 2);
        auto *col = new QWidget;
        auto *v = new QVBoxLayout(col);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(caption(QStringLiteral("高 %1").arg(height)));
        v->addWidget(card);
        // The stretch takes up the spare height below, so cards of different heights stay aligned
        // along their top edges.
        v->addStretch(1);
        h->addWidget(col, 1);
    }
    board->add(grid);
    auto *error = new ErpErrorCard(QStringLiteral("网络连接失败，请检查网络后重试"));
    board->add(error);
    return board;
}

QWidget *skeleton(QSize *size)
{
    *size = {700, 340};
    auto *board = new Board;
    auto *card = new ErpCard;
    // With no padding the placeholder rows can reach the card's edges, as the rows of a list
    // would.
    card->setPadding(0);
    card->setBody(new ErpSkeleton(5, 46));
    board->add(card);
    return board;
}

QWidget *controls(QSize *size)
{
    *size = {760, 420};
    auto *board = new Board;
    auto *seg = new ErpSegmentedButton;
    // The number of days is both the label's figure and the segment's value, so the two cannot
    // drift apart.
    for (int d : {7, 30, 90})
        seg->addSegment(QStringLiteral("近 %1 天").arg(d), d);
    board->add(seg);
    auto *mode = new ErpSegmentedButton;
    mode->addSegment(QStringLiteral("增加"), true, ErpIcons::icon(ErpIconName::add, Qt::black));
    mode->addSegment(QStringLiteral("减少"), false, ErpIcons::icon(ErpIconName::close, Qt::black));
    mode->setShowCheckmark(false);
    mode->setCompact(true);
    board->add(mode);
    auto *chips = new ErpChipGroup;
    // The literals hold Chinese text as UTF-8 bytes, so fromUtf8 is needed; fromLatin1 would turn
    // each character into several wrong ones. The label doubles as the value, which is why
    // setValue() below takes the label's text.
    for (const char *label : {"全部", "收入", "支出", "转账"})
        chips->addChip(QString::fromUtf8(label), QString::fromUtf8(label));
    chips->setValue(QStringLiteral("收入"));
    board->add(chips);
    auto *paper = new ErpChipGroup(nullptr, 4);
    for (const char *label : {"58mm", "80mm", "针式", "A4", "A5"}) {
        ErpChip *c = paper->addChip(QString::fromUtf8(label), QString::fromUtf8(label));
        // These chips get their selected colours one by one, so the picture has a group in brand
        // colours beside the group above, which keeps its defaults.
        c->setSelectedColors(ErpTheme::brand(), ErpTheme::current().onPrimary);
        c->setLabelSize(11);
    }
    paper->setValue(QStringLiteral("80mm"));
    board->add(paper);
    auto *filter = new ErpChip(QStringLiteral("只看偏慢/未动销"), ErpChip::Mode::filter);
    filter->setChecked(true);
    // Left unchecked on purpose, so both states of a filter chip stand next to each other.
    auto *filterOff = new ErpChip(QStringLiteral("只看负库存"), ErpChip::Mode::filter);
    auto *action = new ErpChip(QStringLiteral("房租"), ErpChip::Mode::action);
    auto *gain = new ErpChip(QStringLiteral("销售收入  1,200.00"), ErpChip::Mode::action);
    gain->setColors(erpWithOpacity(ErpTheme::good(), 0.10), ErpTheme::good(), erpWithOpacity(ErpTheme::good(), 0.3));
    board->add(row({filter, filterOff, action, gain}, 8));
    return board;
}

// Prepares only the board and the host. The messages are sent by snapshots() once the window is
// visible, so neither toast picture is complete without that step.
QWidget *toast(QSize *size, bool snack)
{
    *size = {720, 300};
    auto *board = new Board;
    board->add(new ErpTextLabel(snack ? QStringLiteral("两条提示条：第二条排在第一条之后")
                                      : QStringLiteral("四种消息：成功、错误、警告、信息（后一条替换前一条）")));
    // The board is passed to the host so that snapshots() can find it with findChild(), which
    // searches the children of the shown widget.
    auto *host = new ErpToastHost(board);
    Q_UNUSED(host);
    return board;
}

QWidget *datePicker(QSize *size, bool range)
{
    *size = {0, 0}; // a dialog of its own size
    // Both dialogs get fixed dates instead of the current day, so the chosen day or span does not
    // move from one run to the next.
    if (range) {
        auto *dlg = new ErpDateRangePickerDialog(nullptr, QDate(2020, 1, 1), QDate(2024, 6, 21),
                                                 std::pair(QDate(2024, 6, 3), QDate(2024, 6, 14)),
                                                 QStringLiteral("选择退货日期范围"));
        return dlg;
    }
    return new ErpDatePickerDialog(nullptr, QDate(2024, 6, 12), QDate(2024, 6, 1), QDate(2024, 9, 30),
                                   QStringLiteral("报价有效期至"));
}
// The receipt panel in its states, each 420 wide as the print dialog places it.
QWidget *printPanels(QSize *size, bool withResults)
{
    *size = {1380, withResults ? 560 : 520};
    auto *board = new Board;
    auto *strip = new QWidget;
    auto *h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(24);
    // Builds one titled column around a panel. The layout pointer is captured by value, and setUp
    // is called at once, before the panel goes into its card, so the panel first appears in its
    // final state.
    auto add = [h](const QString &title, const std::function<void(PrintReceiptPanel *)> &setUp) {
        auto *card = new ErpCard(title);
        auto *panel = new PrintReceiptPanel;
        // This default comes before setUp so that a state can override it: the one without
        // printers switches to thermal58, while the one that is loading keeps A4.
        panel->setPaper(ErpPaperSize::a4);
        setUp(panel);
        card->setBody(panel);
        // The panel's 420 pixels plus 16 on either side give a card 452 wide.
        card->setFixedWidth(420 + 2 * 16);
        auto *col = new QWidget;
        auto *v = new QVBoxLayout(col);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(card);
        // Keeps a short card at the top of its column instead of letting it stretch to the height
        // of the tallest one.
        v->addStretch(1);
        h->addWidget(col);
    };
    // The printers are plain values, and the lambdas below copy them, so one definition can appear
    // in several panels.
    const ErpPrinter counter{QStringLiteral("收银台网口热敏机（一楼入口左侧，佳博 GP-L80160）"),
                             ErpPrintChannel::network, ErpPaperSize::thermal80, true, true};
    const ErpPrinter cloud{QStringLiteral("易联云 K4 云打印"), ErpPrintChannel::cloud, ErpPaperSize::thermal58, false,
                           true};
    const ErpPrinter usb{QStringLiteral("前台 USB 小票机"), ErpPrintChannel::local, ErpPaperSize::thermal80, false,
                         true};
    const ErpPrinter laser{QStringLiteral("办公室激光打印机"), ErpPrintChannel::browser, ErpPaperSize::a4, false, true};
    if (!withResults) {
        add(QStringLiteral("读取中"), [](PrintReceiptPanel *p) { p->setLoading(true); });
        add(QStringLiteral("没有打印机"), [](PrintReceiptPanel *p) { p->setPaper(ErpPaperSize::thermal58); });
        add(QStringLiteral("只有本机设备"), [=](PrintReceiptPanel *p) { p->setPrinters({usb, laser}); });
    } else {
        add(QStringLiteral("可直推 · 部分失败"), [=](PrintReceiptPanel *p) {
            p->setPrinters({counter, cloud, laser});
            p->setPaper(ErpPaperSize::thermal80);
            // One job went through and one failed, matching the summary text of one printer served
            // and one not. The names come from the printers set above, so the result lines and the
            // list agree.
            p->setLastResult(ErpPrintResult{false,
                                            QStringLiteral("已推送到 1 台打印机，1 台失败"),
                                            {{QStringLiteral("已出票"), counter.name, true},
                                             {QStringLiteral("设备离线，请检查网络"), cloud.name, false}}});
        });
        add(QStringLiteral("推送中"), [=](PrintReceiptPanel *p) {
            p->setPrinters({counter});
            p->setBusy(true);
        });
        // An error and a successful browser result are set together here, to show how the panel
        // looks when it has to present both.
        add(QStringLiteral("读取失败 · 浏览器已打开"), [](PrintReceiptPanel *p) {
            p->setPaper(ErpPaperSize::dotMatrix);
            p->setError(QStringLiteral("网络连接失败，请检查网络后重试"));
            p->setLastResult(
                ErpPrintResult{true, QStringLiteral("已在浏览器打开，请在打印对话框中选择「241×140 针式多联」"), {}});
        });
    }
    board->add(strip);
    return board;
}

// The list body in its four faces, with its footer.
QWidget *pagedList(QSize *size)
{
    *size = {1000, 760};
    auto *board = new Board;
    auto *grid = new QWidget;
    auto *g = new QGridLayout(grid);
    g->setSpacing(16);
    const QString failed = QStringLiteral("服务暂时不可用，请稍后重试");
    // The four states are loading, failed, loaded without rows, and rows with a further page on
    // its way. Fields that are not named keep their defaults, so the third has no counts. The last
    // claims 3 shown and held out of 45, which fits the three items added below.
    const QList<ErpPagedState> states{
        {.loading = true},
        {.loaded = false, .error = failed},
        {.loaded = true},
        {.loadingMore = true, .loaded = true, .shown = 3, .held = 3, .total = 45, .hasMore = true},
    };
    for (int i = 0; i < states.size(); ++i) {
        // Each body needs a list of its own, because a widget can have only one parent.
        auto *rows = new QListWidget;
        rows->setFrameShape(QFrame::NoFrame);
        for (const char *name : {"散装红糖", "购物袋", "抽纸"})
            rows->addItem(QString::fromUtf8(name));
        // The area text differs from body to body, demo0 to demo3. The scroll bar passed along is
        // the list's own, so the two must come from the same list.
        auto *body = new ErpPagedListBody(rows, rows->verticalScrollBar(),
                                          {.area = QStringLiteral("demo%1").arg(i), .skeletonRows = 3});
        body->emptyState()->setTitle(QStringLiteral("还没有商品分类"));
        body->emptyState()->setMessage(QStringLiteral("分类能让商品更易检索，也便于按品类统计销量"));
        body->setState(states[i]);
        body->setMinimumHeight(300);
        // Two bodies to a row: the state at index 3 goes to row 1, column 1.
        g->addWidget(body, i / 2, i % 2);
    }
    board->add(grid);
    return board;
}

// Banners of the four tones and labelled fields with a required mark, an error and a note.
QWidget *bannersFields(QSize *size)
{
    *size = {760, 520};
    auto *board = new Board;
    const QList<std::pair<ErpBannerTone, const char *>> tones{
        {ErpBannerTone::danger, "条码 6971 已被「若羌灰枣」使用"},
        {ErpBannerTone::warning, "未填成本价，无法计算毛利。补上成本价后才能统计利润。"},
        {ErpBannerTone::success, "毛利 2.00，毛利率 20.0%"},
        {ErpBannerTone::info, "请填写零售价"}};
    for (const auto &[tone, text] : tones) {
        auto *banner = new ErpBanner;
        // Message and tone are handed over in one call after the banner is built, and the loop
        // does this once for each of the four tones.
        banner->showMessage(QString::fromUtf8(text), tone);
        board->add(banner);
    }
    // The required mark and the length limit are options of the field, while the error is set
    // afterwards, as a form would do after checking its input.
    auto *name = new ErpField(QStringLiteral("商品名称"), new QLineEdit, {.required = true, .maxLength = 255});
    name->setError(QStringLiteral("请输入商品名称"));
    auto *barcode = new ErpField(QStringLiteral("条码"), new QLineEdit, {.note = QStringLiteral("同门店内不可重复")});
    board->add(row({name, barcode}, 12));
    name->setMinimumWidth(320);
    barcode->setMinimumWidth(320);
    // The one field look: a drop-down beside a line edit, units inside their fields, a notes box, the slider.
    const auto wide = [](ErpField *f) {
        // Two fields of 320 with a gap of 12 need 652 pixels and fit the 712 that the board's
        // margins leave of 760, so a pair can share one line.
        f->setMinimumWidth(320);
        return f;
    };
    auto *method = new QComboBox;
    method->addItems({QStringLiteral("现金"), QStringLiteral("微信")});
    auto *level = new QComboBox;
    level->setPlaceholderText(QStringLiteral("不设置"));
    level->addItem(QStringLiteral("A 级（优质）"));
    // An index of -1 means nothing is selected, and that is when a combo box shows its
    // placeholder. With the item chosen, the picture would lose the unset look.
    level->setCurrentIndex(-1);
    board->add(row(
        {wide(new ErpField(QStringLiteral("发放方式"), method)), wide(new ErpField(QStringLiteral("信用等级"), level))},
        12));
    auto *price = new QLineEdit(QStringLiteral("12.50"));
    // No side is passed for the currency sign, so it goes where the function puts a unit by
    // default; the discount unit below asks for the trailing side.
    erpFieldUnit(price, QStringLiteral("¥"));
    auto *rate = new QLineEdit(QStringLiteral("9.5"));
    erpFieldUnit(rate, QStringLiteral("折"), ErpUnitSide::trailing);
    board->add(row(
        {wide(new ErpField(QStringLiteral("参考售价"), price)), wide(new ErpField(QStringLiteral("会员折扣"), rate))},
        12));
    auto *notes = new QPlainTextEdit(QStringLiteral("两行的备注：\n第二行"));
    // Room for the two lines of text plus 18 pixels around them: a line spacing of 20 gives a
    // height of 58.
    notes->setFixedHeight(2 * notes->fontMetrics().lineSpacing() + 18);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 20);
    // Halfway through the range, so both the filled and the unfilled part of the track can be
    // seen.
    slider->setValue(10);
    board->add(
        row({wide(new ErpField(QStringLiteral("备注"), notes)), wide(new ErpField(QStringLiteral("成交概率"), slider))},
            12));
    *size = {760, 820};
    return board;
}
} // namespace

// Makes 36 rows: 18 names in light, then the same 18 in dark. A new name also needs its own branch
// in snapshots(), because a name without one falls through to the date picker.
void TestErpKitSnapshots::snapshots_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) {
        for (const char *name : {"theme_colors", "type_scale", "money", "buttons_inputs_tabs", "page_1000", "page_599",
                                 "cards_badges_namecell", "empty_states_error", "skeleton", "controls", "toasts",
                                 "snack_bars", "date_picker", "date_range_picker", "print_panel", "print_panel_results",
                                 "paged_list", "banners_fields"}) {
            // The suffix goes only into the row's tag, such as money_dark, which equals the base
            // name of the saved picture. The name column stays bare because snapshots() compares
            // it with the plain names.
            const QString n = QString::fromLatin1(name) + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
            QTest::newRow(qPrintable(n)) << QString::fromLatin1(name) << dark;
        }
    }
}

void TestErpKitSnapshots::snapshots()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    // Comes before the builder on purpose: icons, palettes and badge colours are fixed while the
    // widget is being built and would otherwise belong to the previous row's theme.
    ErpTheme::apply(*qApp, dark ? ErpTheme::dark() : ErpTheme::light());
    QSize size;
    QWidget *w = nullptr;
    if (name == QLatin1String("theme_colors"))
        w = swatches(&size);
    else if (name == QLatin1String("type_scale"))
        w = typeScale(&size);
    else if (name == QLatin1String("money"))
        w = money(&size);
    else if (name == QLatin1String("buttons_inputs_tabs"))
        w = buttons(&size);
    else if (name == QLatin1String("page_1000"))
        w = page(&size, 1000);
    else if (name == QLatin1String("page_599"))
        w = page(&size, 599);
    else if (name == QLatin1String("cards_badges_namecell"))
        w = cards(&size);
    else if (name == QLatin1String("empty_states_error"))
        w = emptyStates(&size);
    else if (name == QLatin1String("skeleton"))
        w = skeleton(&size);
    else if (name == QLatin1String("controls"))
        w = controls(&size);
    else if (name == QLatin1String("print_panel") || name == QLatin1String("print_panel_results"))
        w = printPanels(&size, name == QLatin1String("print_panel_results"));
    else if (name == QLatin1String("paged_list"))
        w = pagedList(&size);
    else if (name == QLatin1String("banners_fields"))
        w = bannersFields(&size);
    else if (name == QLatin1String("toasts") || name == QLatin1String("snack_bars"))
        w = toast(&size, name == QLatin1String("snack_bars"));
    else
        w = datePicker(&size, name == QLatin1String("date_range_picker"));
    // A failing check returns from the slot early, and this owner still deletes the widget, with
    // all its children, on that path.
    QScopedPointer<QWidget> owner(w);
    // The date dialogs report 0 by 0, which QSize counts as valid but empty, so they skip the
    // resize and keep the size they chose themselves.
    if (size.isValid() && !size.isEmpty())
        w->resize(size);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Messages are sent only now, after the window has been exposed, so the host has a visible
    // window to place them in.
    if (auto *host = w->findChild<ErpToastHost *>()) {
        if (name == QLatin1String("toasts")) {
            // The warning follows straight away to replace this message, so the picture should
            // show the second text alone, as the board's own line announces.
            ErpToast::info(w, QStringLiteral("第一条会被替换"));
            ErpToast::warning(w, QStringLiteral("库存不足：可用 3 件，需要 5 件"));
        } else {
            ErpToast::snack(w, QStringLiteral("已切换到「一号店」"), {.width = 300});
            // Sent while the first one is still up, so it has to wait its turn and the picture is
            // taken with the first in view.
            ErpToast::snack(w, QStringLiteral("排队中的第二条"));
        }
        QVERIFY(host->isVisible());
    }
    // Handles the events already queued, then waits briefly so that layout and repaints started by
    // the messages are done before the grab.
    QCoreApplication::processEvents();
    QTest::qWait(20);

    // grab() has the widget paint itself into a pixmap, so other windows lying over it on the
    // screen do not end up in the picture.
    const QImage img = w->grab().toImage();
    QVERIFY(!img.isNull());
    // Something is drawn on the theme's background.
    const QColor corner = img.pixelColor(2, 2);
    bool varied = false;
    // Looks at every third pixel in both directions and stops at the first that differs from the
    // corner. An image of one flat colour leaves varied false and fails the row.
    for (int y = 0; y < img.height() && !varied; y += 3)
        for (int x = 0; x < img.width() && !varied; x += 3)
            varied = img.pixelColor(x, y) != corner;
    QVERIFY(varied);
    // Only boards with their margin are checked: dialogs drop out through their empty size, pages
    // by name. rgb() leaves out the alpha on both sides, so only the colour itself is compared.
    if (size.isValid() && !size.isEmpty() && name != QLatin1String("page_1000") && name != QLatin1String("page_599"))
        QCOMPARE(corner.rgb(), ErpTheme::current().canvas.rgb());

    // mkpath() also succeeds when the directory already exists, so repeated runs pass here.
    QVERIFY(QDir().mkpath(outDir()));
    // A row always maps to the same file, for example page_599_dark.png, so a new run replaces the
    // earlier picture.
    const QString file = outDir() + QLatin1Char('/') + name +
                         (dark ? QStringLiteral("_dark") : QStringLiteral("_light")) + QStringLiteral(".png");
    QVERIFY2(img.save(file), qPrintable(file));
    // A check that fails returns before this line, but the next row still starts correctly because
    // it applies its own theme first.
    ErpTheme::apply(*qApp, ErpTheme::light());
}

// Supplies the main function and the application object that qApp refers to in snapshots().
QTEST_MAIN(TestErpKitSnapshots)
#include "tst_erp_kit_snapshots.moc"
