#include "crm_segment_tab.h"

#include "app/screens/crm/crm_center_parts.h"
#include "app/screens/crm/segment_create_dialog.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_parts.h"
#include "app/state/crm_center_controllers.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace crm_center;

namespace {
void paintSegment(QPainter &p, const QRectF &card, const CrmSegment &s)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.borderColor, 1));
    p.setBrush(ErpTheme::current().surface);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::cardRadius, ErpMetrics::cardRadius);
    const QRectF in = card.adjusted(16, 16, -16, -16);
    const QFont nameFont = ErpText::bodySmall().withWeight(600).font();
    const QFontMetrics nameFm(nameFont);
    p.setPen(Qt::NoPen);
    p.setBrush(s.dotColor());
    p.drawEllipse(QRectF(in.left(), in.top() + (nameFm.height() - 10) / 2.0, 10, 10));
    p.setFont(nameFont);
    p.setPen(ErpTheme::current().text);
    const QRectF nameRect(in.left() + 16, in.top(), in.width() - 16, nameFm.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
               nameFm.elidedText(s.name, Qt::ElideRight, int(nameRect.width())));
    const QFont unitFont = ErpText::micro().font();
    const QFontMetrics unitFm(unitFont);
    QFont countFont = ErpText::headline().withWeight(600).font();
    countFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    const QFontMetrics countFm(countFont);
    const QRectF unitRect(in.left(), in.bottom() - unitFm.height(), in.width(), unitFm.height());
    const QRectF countRect(in.left(), unitRect.top() - countFm.height(), in.width(), countFm.height());
    p.setFont(countFont);
    p.drawText(countRect, Qt::AlignLeft | Qt::AlignVCenter, QString::number(s.customersCount));
    p.setFont(unitFont);
    p.setPen(c.textFaint);
    p.drawText(unitRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("位客户"));
}
} // namespace

CrmSegmentTab::CrmSegmentTab(SegmentController &segments, QWidget *parent)
    : QWidget(parent)
    , m_segments(segments)
{
    setObjectName(QStringLiteral("crmSegmentTab"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    m_faces = new QStackedWidget(this);
    col->addWidget(m_faces, 1);

    m_skeleton = new ErpCard;
    m_skeleton->setObjectName(QStringLiteral("crmSegmentSkeleton"));
    m_skeleton->setPadding(16);
    m_skeleton->bodyLayout()->addWidget(new ErpSkeleton(6, 46));
    m_skeleton->bodyLayout()->addStretch(1);
    m_faces->addWidget(m_skeleton);

    m_error = new ErpErrorCard;
    m_error->setObjectName(QStringLiteral("crmSegmentError"));
    m_error->setMessageColor(ErpColorRole::muted);
    m_error->setMessageMaxWidth(380);
    connect(m_error, &ErpErrorCard::retry, this, [this] { m_segments.load(); });
    m_faces->addWidget(m_error);

    m_content = buildGrid();
    m_faces->addWidget(m_content);

    m_emptyCard = new ErpCard;
    m_emptyCard->setPadding(16);
    m_empty = new ErpEmptyState(QStringLiteral("还没有客户分群"),
                                QStringLiteral("把客户按价值、活跃度分组，才能有针对性地维护"),
                                ErpIcons::icon(QStringLiteral("label_outline"), c.textFaint, 40));
    m_empty->setObjectName(QStringLiteral("crmSegmentEmpty"));
    m_empty->setAction(QStringLiteral("新建分群"), [this] { create(); });
    m_emptyCard->bodyLayout()->addWidget(m_empty, 1);
    m_faces->addWidget(m_emptyCard);

    connect(&m_segments, &SegmentController::changed, this, &CrmSegmentTab::rebuild);
    // Never silent: the segments held stay, and the failure is said.
    connect(&m_segments, &SegmentController::reloadFailed, this,
            [this](const QString &message) { ErpToast::error(this, message); });
    rebuild();
}

QWidget *CrmSegmentTab::buildGrid()
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_count = list_parts::statCard(QStringLiteral("分群数量"), QStringLiteral("label_outline"), std::nullopt,
                                   QStringLiteral("crmSegmentCount"), content);
    m_customers =
        list_parts::statCard(QStringLiteral("被分群客户"), QStringLiteral("groups"), std::nullopt,
                             QStringLiteral("crmSegmentCustomers"), content, QStringLiteral("客户可能属于多个分群"));
    m_head = new QBoxLayout(QBoxLayout::LeftToRight);
    m_head->setSpacing(20);
    m_head->addWidget(list_parts::figureRow({m_count, m_customers}, QStringLiteral("crmSegmentCards"), content), 1);
    m_add = erpButton(QStringLiteral("新建分群"), QStringLiteral("add"), ErpButtonKind::filled, content);
    m_add->setObjectName(QStringLiteral("crmSegmentAdd"));
    connect(m_add, &QPushButton::clicked, this, &CrmSegmentTab::create);
    m_head->addWidget(m_add, 0, Qt::AlignVCenter);
    col->addLayout(m_head);
    col->addSpacing(12);

    // One painted row of the list per row of the grid.
    m_grid = new CardListView(content);
    m_grid->setObjectName(QStringLiteral("crmSegmentGrid"));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setMinimumHeight(kCardHeight + kGap);
    CardListView::Source source;
    source.count = [this] {
        const int n = int(m_segments.segments().size());
        return (n + m_columns - 1) / m_columns;
    };
    source.height = [](int, int) { return kCardHeight; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int) {
        const QList<CrmSegment> all = m_segments.segments();
        const double width = (rect.width() - kGap * (m_columns - 1)) / double(m_columns);
        for (int i = 0; i < m_columns; ++i) {
            const int index = row * m_columns + i;
            if (index >= all.size())
                break;
            const QRectF card(rect.left() + i * (width + kGap), rect.top(), width, rect.height());
            paintSegment(p, card, all[index]);
        }
    };
    source.buttons = [](int, const QRect &) { return QList<CardButton>{}; };
    source.gap = kGap;
    m_grid->setSource(source);
    m_grid->viewport()->installEventFilter(this);
    col->addWidget(m_grid, 1);
    return content;
}

int CrmSegmentTab::columnsFor(int width)
{
    return std::max(1, int(std::ceil(double(width) / (kCardMaxWidth + kGap))));
}

void CrmSegmentTab::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    crm_center_parts::placeFigureHead(m_head, {m_count, m_customers}, m_add, width(), 20);
}

bool CrmSegmentTab::eventFilter(QObject *o, QEvent *e)
{
    if (m_grid && o == m_grid->viewport() && e->type() == QEvent::Resize) {
        const int columns = columnsFor(m_grid->viewport()->width());
        if (columns != m_columns) {
            m_columns = columns;
            m_grid->resetCards();
        }
    }
    return QWidget::eventFilter(o, e);
}

CrmSegmentTab::Face CrmSegmentTab::face() const
{
    QWidget *w = m_faces->currentWidget();
    return w == m_skeleton ? Face::skeleton : w == m_error ? Face::error : w == m_content ? Face::grid : Face::empty;
}

void CrmSegmentTab::rebuild()
{
    const SegmentController &s = m_segments;
    const QList<CrmSegment> segments = s.segments();
    if (!segments.isEmpty())
        m_faces->setCurrentWidget(m_content);
    else if (s.loading() || (!s.loaded() && !s.error()))
        m_faces->setCurrentWidget(m_skeleton);
    else if (s.error())
        m_faces->setCurrentWidget(m_error);
    else
        m_faces->setCurrentWidget(m_emptyCard);
    if (s.error())
        m_error->setMessage(*s.error());
    m_count->setValue(list_parts::figure(s.loaded(), QString::number(segments.size())));
    m_customers->setValue(list_parts::figure(s.loaded(), QString::number(s.totalCustomers())));
    m_count->setLoading(s.loading());
    m_customers->setLoading(s.loading());
    crm_center_parts::placeFigureHead(m_head, {m_count, m_customers}, m_add, width(), 20);
    m_grid->resetCards();
}

void CrmSegmentTab::create()
{
    auto *dialog = new SegmentCreateDialog(m_segments, this);
    QPointer<SegmentCreateDialog> guard(dialog);
    QCoro::connect(erpAwaitDialog(dialog), this, [this, guard](int result) {
        if (!guard)
            return;
        const QString name = guard->createdName();
        guard->deleteLater();
        if (result == QDialog::Accepted && !name.isEmpty())
            ErpToast::snack(this, QStringLiteral("分群「") + name + QStringLiteral("」已创建"));
    });
}
