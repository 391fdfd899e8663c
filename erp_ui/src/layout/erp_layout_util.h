#pragma once

#include <QString>

class QLayout;
class QScrollArea;
class QWidget;

// Empties a layout that is rebuilt from data. Its widgets disappear at once and are deleted once control
// is back in the event loop (a tile may be the sender of the click that asked for the rebuild). A focused
// widget among them leaves the focus on the layout's owner.
void erpClearLayout(QLayout *layout);

// Shows at once the widgets just added to the layout of a visible widget. Qt shows them only from the event
// loop, and a layout pass that runs first counts them as absent: a scroll area around them would shrink its
// range for that pass and lose its position.
void erpShowAdded(QLayout *layout);

// Shows or hides w. Under a parent that is off screen (a page the shell keeps hidden), a widget to show is
// only marked to show with its parent: show() would polish it and lay it out now, for every hidden page.
void erpSetShown(QWidget *w, bool shown);

// The object name of the focused widget inside container (empty when the focus is elsewhere), and the
// focus given back to the widget of that name after a rebuild, so a keyboard user keeps their place.
QString erpFocusedChildName(const QWidget *container);
void erpRefocusChild(QWidget *container, const QString &objectName);
// A vertical scroller without frame or background whose content takes its width (no horizontal bar).
QScrollArea *erpVerticalScroller(QWidget *parent = nullptr);
// A sideways scroller without frame or background around one row (chips that do not wrap): as high as the row
// and its scroll bar, the bar shown only when the row is wider than the scroller.
QScrollArea *erpSidewaysScroller(QWidget *row, QWidget *parent = nullptr);
