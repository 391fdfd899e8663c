#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

class ErpCard;
class ErpErrorCard;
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
// A figure card showing "0" until its first figures; accent none: the card's default.
ErpStatCard *statCard(const QString &label, const QString &icon, std::optional<QColor> accent, const QString &name,
                      QWidget *parent, const QString &suffix = QString());
// The cards side by side in equal widths, spacing px apart.
QWidget *cardRow(const QList<ErpStatCard *> &cards, const QString &name, QWidget *parent, int spacing = 12);
// A toolbar that wraps its controls, 8 px apart.
QWidget *toolbar(const QList<QWidget *> &controls, const QString &name, QWidget *parent);
// The index of the choice whose value equals value (0 when none does).
int choiceIndex(const QComboBox *box, const QVariant &value);
// The card that stands in for content whose first load failed: the message muted, at most 380 wide, and "重试"
// (its "erpErrorRetry"). Named name.
ErpErrorCard *errorCard(const QString &name, QWidget *parent = nullptr);
// A card holding the pulsing placeholder of rows × rowHeight, shown while nothing has loaded yet.
ErpCard *skeletonCard(int rows, int rowHeight, const QString &name, QWidget *parent = nullptr);
} // namespace list_parts
