#pragma once

#include "app/models/inquiry.h"

#include <QColor>
#include <QString>

// How the inquiry screens show an inquiry's status and quantities, the same on the list, the detail page and
// the quotation dialog.

// The badge colour of a status: draft info, sent warning, received the brand teal, ordered success, closed and
// any code the client does not know faint.
QColor inquiryStatusColor(InquiryStatus status);
// The detail page's sentence on where the inquiry stands and what to do next.
QString inquiryStatusSentence(InquiryStatus status);
// A quantity without decimals when whole, else with two ("12", "12.50", "1,200").
QString inquiryQuantityText(double quantity);
// The quantity followed by a space and the unit when there is one.
QString inquiryQuantityWithUnit(double quantity, const QString &unit);
// A line's product: its name, or "商品 #" and its id when the name is empty.
QString inquiryProductName(const InquiryLine &line);
