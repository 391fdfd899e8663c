#pragma once

#include <QList>

class ErpStatCard;
class QBoxLayout;
class QWidget;

// What the CRM centre's tabs share.
namespace crm_center_parts {

// The figures' row and its button: side by side while every card shows its whole value line beside the button,
// else the button under the cards (in a narrow window always). Each card's tool tip holds its whole line.
void placeFigureHead(QBoxLayout *head, const QList<ErpStatCard *> &cards, QWidget *button, int width,
                     int besideSpacing = 12);

} // namespace crm_center_parts
