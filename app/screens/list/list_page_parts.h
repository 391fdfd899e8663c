#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

class ErpSegmentedButton;
class ErpStatCard;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// The parts list pages share: toolbar controls, figure cards and their row.
namespace list_parts {
// A toolbar search field of the given width with a leading search icon.
QLineEdit *searchField(const QString &name, int width, const QString &hint, QWidget *parent);
// A toolbar drop-down of the given width; each choice a label and its value.
QComboBox *filterBox(const QString &name, int width, const QList<QPair<QString, QVariant>> &choices, QWidget *parent);
// The compact segments "全部" (an invalid QVariant), "启用" (true) and "停用" (false) of a status filter, "全部"
// chosen.
ErpSegmentedButton *statusFilter(const QString &name, QWidget *parent);
// "清空筛选" with a filter-off icon, as a text button.
QPushButton *clearFiltersButton(const QString &name, QWidget *parent);
// The outlined "刷新" of a page's actions.
QPushButton *refreshButton(const QString &name, QWidget *parent);
// A figure card showing "—" until its first figures; accent none: the card's default.
ErpStatCard *statCard(const QString &label, const QString &icon, std::optional<QColor> accent, const QString &name,
                      QWidget *parent, const QString &suffix = QString());
// The one rule for a figure whose list never read (a failed first load included): "—", never a zero. A card
// showing "—" leaves its suffix out.
QString figure(bool loaded, const QString &value);
// The cards side by side in equal widths, spacing px apart.
QWidget *cardRow(const QList<ErpStatCard *> &cards, const QString &name, QWidget *parent, int spacing = 12);
// A toolbar that wraps its controls, 8 px apart.
QWidget *toolbar(const QList<QWidget *> &controls, const QString &name, QWidget *parent);
// The index of the choice whose value equals value (0 when none does).
int choiceIndex(const QComboBox *box, const QVariant &value);
} // namespace list_parts
