#pragma once

#include <QColor>
#include <QPalette>

class QApplication;
class QWidget;

// The thirteen colours with a meaning that no palette role expresses. Read them through ErpTheme::semantic().
struct ErpSemanticColors {
    QColor successColor;
    QColor successBg;
    QColor warningColor;
    QColor warningBg;
    QColor dangerColor;
    QColor dangerBg;
    QColor infoColor;
    QColor infoBg;
    QColor borderColor;
    QColor borderStrong;
    QColor panelColor;
    QColor textMuted;
    QColor textFaint;

    // Each slot interpolated linearly (in ARGB) between this and other; t = 0 gives this, 1 gives other.
    ErpSemanticColors lerp(const ErpSemanticColors &other, double t) const;
    bool operator==(const ErpSemanticColors &) const = default;
};

// Everything one theme decides: base colours, the colour roles, component colours, the palette and the
// semantic colours. Built fresh by ErpTheme::light() / dark().
struct ErpThemeData {
    bool dark = false;

    // Base colours.
    QColor surface, panel, canvas, line, text, muted;

    // Colour roles.
    QColor primary, onPrimary, secondary, onSecondary, error, onError;
    QColor primaryContainer, onPrimaryContainer, secondaryContainer, onSecondaryContainer;
    QColor errorContainer, onErrorContainer;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant, inverseSurface, onInverseSurface;

    // Components.
    QColor inputFill;        // filled input background
    QColor inputHint;        // hint (placeholder) text, the same grey in both themes
    QColor inputLabel;       // floating label: the muted colour
    QColor inputFocus;       // focused border, drawn 1.5 wide
    QColor tableHeadingBg;   // heading row of data tables
    QColor tabIndicator;     // 2-wide underline of the selected tab
    QColor tabSelectedLabel; // the same teal in both themes
    QColor chipBg;
    QColor snackBg;
    QColor tooltipBg; // 95 % opaque
    QColor progress, progressTrack;
    QColor scrollThumb;

    ErpSemanticColors semantic;
    QPalette palette;
};

// Sizes, radii, breakpoints and the scroll rule shared by every screen (logical pixels). Screens use these
// names rather than the numbers, so that a hundred pages break, round and scroll alike.
namespace ErpMetrics {
// Radii.
inline constexpr int controlRadius = 8; // buttons and inputs drawn by the style
inline constexpr int smallRadius = 6;   // banners, locked fields, tiles, form inputs of the editors
inline constexpr int cardRadius = 12;
inline constexpr int dialogRadius = 16;
// Control heights.
inline constexpr int buttonHeight = 40;
inline constexpr int toolbarControlHeight = 38; // search fields, pickers and segments of a page's toolbar
inline constexpr int fieldHeight = 36;          // inputs of an editor dialog
inline constexpr int progressHeight = 2;        // the thin bar of a list loading its next page
// Tables and frames.
inline constexpr int tableRowHeight = 44;
inline constexpr int tableHeadingHeight = 48;
inline constexpr int tableHorizontalMargin = 12;
inline constexpr int tableColumnSpacing = 24;
inline constexpr int appBarHeight = 52;
inline constexpr int drawerWidth = 264;
inline constexpr int scrollbarThickness = 8;
inline constexpr int tooltipDelayMs = 500;
// Breakpoints, on the width of the window: compact below 600, wide from 900.
inline constexpr int compactBelow = 600;
inline constexpr int wideFrom = 900;
// The scroll rule of the paged lists: within this distance of the end the next page is asked for.
inline constexpr int loadMoreDistance = 240;
// The least height a list keeps in a short window (its heading and a few rows); the page scrolls instead.
inline constexpr int listMinimumHeight = 220;
} // namespace ErpMetrics

// The two themes of the console and the one that is applied. Widgets of the kit read the applied theme
// when they paint, so applying the other theme repaints them in it.
class ErpTheme
{
public:
    static ErpThemeData light();
    static ErpThemeData dark();

    // Fusion-based painted style, the theme's palette and the body font on the whole application.
    // Style sheets stay scoped to the few widgets that need one.
    static void apply(QApplication &app, const ErpThemeData &theme);

    // The theme last applied (light until apply() runs).
    static const ErpThemeData &current();
    static const ErpSemanticColors &semantic() { return current().semantic; }
    static bool isDark() { return current().dark; }

    // Fixed status colours, the same whatever the theme.
    static QColor good() { return QColor::fromRgba(0xFF15803D); }
    static QColor pending() { return QColor::fromRgba(0xFFB45309); }
    static QColor bad() { return QColor::fromRgba(0xFFC62828); }
    static QColor brand() { return QColor::fromRgba(0xFF0E7C6B); }
    static QColor accent() { return QColor::fromRgba(0xFF2563EB); }

private:
    static ErpThemeData build(bool dark);
};

// Colours a kit widget reads from the applied theme at paint time (so it follows a theme switch).
enum class ErpColorRole {
    onSurface, // the text colour
    muted,     // textMuted
    faint,     // textFaint
    primary,
    onPrimary,
    success,
    warning,
    danger,
    info,
    custom, // the widget's own fixed colour
};
QColor erpColor(ErpColorRole role, const QColor &custom = {});

// c with its alpha multiplied by opacity (0..1).
QColor erpWithOpacity(const QColor &c, double opacity);
