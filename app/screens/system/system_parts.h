#pragma once

#include <QString>

class ErpCard;
class ErpErrorCard;
class QWidget;

// The parts the administration pages share.
namespace system_parts {
// The card that stands in for content whose first load failed: the message muted, at most 380 wide, and "重试".
// Named name; its retry button is its "erpErrorRetry".
ErpErrorCard *errorCard(const QString &name, QWidget *parent = nullptr);
// A card holding the pulsing placeholder of rows × rowHeight, shown while nothing has loaded yet.
ErpCard *skeletonCard(int rows, int rowHeight, const QString &name, QWidget *parent = nullptr);
} // namespace system_parts
