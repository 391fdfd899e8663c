#pragma once

#include <QColor>
#include <QString>

// The accents of the stock alert tabs' figures.
inline constexpr QRgb kAlertAmber = 0xFFB45309;
inline constexpr QRgb kAlertRed = 0xFFC62828;
inline constexpr QRgb kAlertGreen = 0xFF15803D;
inline constexpr QRgb kAlertBlue = 0xFF0369A1;

// A quantity of the alert tables: whole without decimals, else two, with group separators.
QString alertQuantityText(double value);
