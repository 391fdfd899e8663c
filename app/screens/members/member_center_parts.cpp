/*
 * Builds a filter chip row, a card list that pages by scrolling, and a rounded tile frame.
 * makeListView creates the cards and their body without data; bindList then ties them to a list,
 * turning its signals into body state and the body's requests into loads. The list holds the
 * paging state, and stateOf recomputes the body's view of it on every sync.
 */
#include "member_center_parts.h"

#include "app/screens/list/card_list_view.h"
#include "app/state/membership_controllers.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>

namespace member_center {

FilterButtons::FilterButtons(const QString &area, const QList<QPair<QString, QString>> &codesAndLabels, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(area + QStringLiteral("Filter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_chips = new ErpChipGroup(this, 8);
    m_chips->setWraps(false);
    for (const auto &[code, label] : codesAndLabels)
        m_chips->addChip(label, code)
            ->setObjectName(area + QStringLiteral("Filter_") + (code.isEmpty() ? QStringLiteral("all") : code));
    // The click is only passed on. m_current is written by setCurrent alone, so a listener has to
    // call it for current() to follow the choice.
    connect(m_chips, &ErpChipGroup::chosen, this, [this](const QVariant &v) { Q_EMIT chosen(v.toString()); });
    row->addWidget(m_chips);
    row->addStretch(1);
    setCurrent(QString());
}

void FilterButtons::setCurrent(const QString &code)
{
    m_current = code;
    m_chips->setValue(code);
}

// Returns null when no chip carries the code, so callers must check the result.
ErpChip *FilterButtons::button(const QString &code) const
{
    for (ErpChip *chip : m_chips->chips())
        if (chip->value().toString() == code)
            return chip;
    return nullptr;
}

ListView makeListView(const QString &area, QWidget *parent)
{
    ListView v;
    v.cards = new CardListView;
    v.cards->setObjectName(area + QStringLiteral("Cards"));
    ErpPagedListOptions options;
    options.area = area;
    options.hasFooter = false;
    options.rowsCarded = false;
    options.skeletonRows = 8;
    options.skeletonRowHeight = 44;
    options.errorRule = ErpPagedErrorRule::noRows;
    options.loadMoreDistance = 300;
    options.errorMaxWidth = 380;
    v.body = new ErpPagedListBody(v.cards, v.cards->verticalScrollBar(), options, parent);
    return v;
}

namespace {
ErpPagedState stateOf(const MemberCenterListBase &list)
{
    ErpPagedState s;
    const int held = list.count();
    s.loading = list.isFirstLoad();
    // Loading with 20 rows held counts as loading more; with none held it does not, and
    // isFirstLoad() decides whether the body is loading.
    s.loadingMore = list.loading() && held > 0;
    // Emptied for a reload: loading until its answer, never the empty list or the failure of before.
    s.loaded = list.settled() && !s.loading;
    if (!s.loading)
        s.error = list.error();
    // There is one count for all three fields: total is the number of rows held so far, not a
    // figure for the whole list.
    s.shown = held;
    s.held = held;
    s.total = held;
    s.hasMore = list.hasMore();
    // The page number must have moved past the last page: with lastPage() 3, page() 3 is not
    // complete and 4 is.
    s.complete = list.settled() && !list.loading() && list.page() > list.lastPage();
    return s;
}
} // namespace

void bindList(const ListView &view, MemberCenterListBase *list)
{
    CardListView *cards = view.cards;
    ErpPagedListBody *body = view.body;
    auto sync = [cards, body, list] {
        body->setState(stateOf(*list));
        cards->setTail(list->count() > 0 && list->loading());
        cards->viewport()->update();
    };
    QObject::connect(list, &MemberCenterListBase::rowsReset, cards, &CardListView::resetCards);
    QObject::connect(list, &MemberCenterListBase::rowsAppended, cards, &CardListView::cardsAppended);
    // The body is the context object, so Qt drops this connection when either it or the list is
    // destroyed.
    QObject::connect(list, &MemberCenterListBase::changed, body, sync);
    QObject::connect(list, &MemberCenterListBase::loadFailed, body,
                     [body](const QString &message) { body->reportFailure(message); });
    QObject::connect(body, &ErpPagedListBody::retryRequested, list, [list] { list->load(true); });
    // A scroll near the end can ask again when nothing is left, so hasMore() is checked before
    // loading.
    QObject::connect(body, &ErpPagedListBody::loadMoreRequested, list, [list] {
        if (list->hasMore())
            list->load();
    });
    sync();
}

void paintTileFrame(QPainter &p, const QRect &rect)
{
    const ErpThemeData &th = ErpTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A 1 px pen is centred on its path. The half-pixel inset keeps the border inside rect: at 100
    // px wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, th.surface);
    p.setPen(QPen(th.semantic.borderColor, 1));
    p.drawPath(path);
    p.restore();
}

} // namespace member_center
