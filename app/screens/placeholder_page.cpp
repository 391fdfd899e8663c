/*
 * Lays out a static page entirely in the constructor: an ErpPage fills the widget, and its body
 * centres one column holding a painted icon tile, the title and the notice. No child pointer is
 * kept, because nothing changes after construction and Qt's parent chain owns the widgets once
 * their layouts are in place.
 */
#include "placeholder_page.h"

#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

class IconTile : public QWidget
{
public:
    explicit IconTile(QString icon)
        : m_icon(std::move(icon))
    {
        setFixedSize(64, 64);
    }

protected:
    // Asks ErpTheme for the brand colour on each paint, so a repaint uses whatever the theme
    // returns at that moment.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, erpWithOpacity(ErpTheme::brand(), 0.10));
        // The 32 px icon starts at 16, which leaves (64 - 32) / 2 = 16 on each side; a new tile
        // size needs these numbers changed too.
        ErpIcons::paint(p, QRectF(16, 16, 32, 32), m_icon, ErpTheme::brand());
    }

private:
    QString m_icon;
};

} // namespace

PlaceholderPage::PlaceholderPage(const QString &title, const QString &groupLabel, const QString &icon, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholder_page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new ErpPage(title, groupLabel);
    page->setBreadcrumbs({QStringLiteral("首页"), groupLabel, title});
    outer->addWidget(page);

    auto *body = new QWidget;
    auto *center = new QHBoxLayout(body);
    center->setContentsMargins(0, 32, 0, 32);
    auto *column = new QWidget;
    column->setMaximumWidth(560);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(new IconTile(icon), 0, Qt::AlignHCenter);
    QLabel *t = erpLabel(title, ErpText::titleLarge(), ErpTheme::current().text);
    t->setObjectName(QStringLiteral("placeholder_title"));
    t->setAlignment(Qt::AlignHCenter);
    v->addWidget(t);
    QLabel *s = erpLabel(notice(), ErpText::bodySmall(), ErpTheme::semantic().textMuted);
    s->setObjectName(QStringLiteral("placeholder_notice"));
    s->setAlignment(Qt::AlignHCenter);
    v->addWidget(s);
    v->addStretch(1);
    center->addStretch(1);
    // At 1200 px the 1:10:1 shares would give the column 1000, but its 560 maximum holds and the
    // rest goes to the two stretches.
    center->addWidget(column, 10);
    center->addStretch(1);
    page->setBody(body);
}
