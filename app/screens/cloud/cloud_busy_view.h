#pragma once

class QWidget;

// The face of a market page still reading its record: the brand ring (28, stroke 3) in the middle of the space.
QWidget *cloudBusyView();
