#pragma once

class QLayout;

// Empties a layout that is rebuilt from data. Its widgets disappear at once and are deleted once control
// is back in the event loop (a tile may be the sender of the click that asked for the rebuild).
void erpClearLayout(QLayout *layout);
