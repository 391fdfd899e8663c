#pragma once

class QLayout;
class QScrollArea;
class QWidget;

// Empties a layout that is rebuilt from data. Its widgets disappear at once and are deleted once control
// is back in the event loop (a tile may be the sender of the click that asked for the rebuild).
void erpClearLayout(QLayout *layout);

// A vertical scroller without frame or background whose content takes its width (no horizontal bar).
QScrollArea *erpVerticalScroller(QWidget *parent = nullptr);
