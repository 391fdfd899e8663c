/*
 * Builds the light and the dark theme from fixed colour values, remembers which of them applies
 * and hands out its colours. build() fills one ErpThemeData in stages, later ones reusing colours
 * set earlier, and ends with the Qt palette. apply() stores the dark flag as a property of the
 * application, and current() reads that flag to pick one of two themes built once. erpColor() goes
 * through current() at each call, so a widget that asks while painting follows a switch, whereas a
 * colour it has stored does not.
 */
#include "erp_theme.h"

#include "erp_style.h"
#include "erp_text.h"

#include <QApplication>
#include <QToolTip>

#include <cmath>

namespace {
QColor argb(QRgb v)
{
    return QColor::fromRgba(v);
}

// Mixes each channel on its own, alpha included, and rounds to the nearest step: red 21 to 74 at t
// = 0.5 gives 47.5, so 48. A t outside 0..1 extrapolates, and the clamp keeps the result a valid
// channel value.
QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    auto mix = [t](int x, int y) { return qBound(0, int(std::lround(x + (y - x) * t)), 255); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

// The key that apply() writes and current() reads; both must use this one name, or the switch goes
// unnoticed and the light theme stays.
const char *const darkProperty = "erpThemeDark";
} // namespace

QColor erpWithOpacity(const QColor &c, double opacity)
{
    QColor out = c;
    // Multiplies rather than replaces, so a colour that is already half transparent ends at a
    // quarter with opacity 0.5. An opacity outside 0..1 is clamped first.
    out.setAlphaF(float(c.alphaF() * qBound(0.0, opacity, 1.0)));
    return out;
}

QColor erpColor(ErpColorRole role, const QColor &custom)
{
    const ErpThemeData &t = ErpTheme::current();
    switch (role) {
    case ErpColorRole::onSurface: return t.text;
    case ErpColorRole::muted: return t.semantic.textMuted;
    case ErpColorRole::faint: return t.semantic.textFaint;
    case ErpColorRole::primary: return t.primary;
    case ErpColorRole::onPrimary: return t.onPrimary;
    case ErpColorRole::success: return t.semantic.successColor;
    case ErpColorRole::warning: return t.semantic.warningColor;
    case ErpColorRole::danger: return t.semantic.dangerColor;
    case ErpColorRole::info: return t.semantic.infoColor;
    // The default argument is an invalid QColor, so a role of custom without a colour falls back
    // to the text colour.
    case ErpColorRole::custom: return custom.isValid() ? custom : t.text;
    }
    // Reached only by a value that is no named role. With no default branch in the switch, a
    // compiler can warn when a new role is left out.
    return t.text;
}

ErpSemanticColors ErpSemanticColors::lerp(const ErpSemanticColors &o, double t) const
{
    // The values are matched to the fields by position, in the order the struct declares them. All
    // are QColor, so a swapped pair compiles and shows only as a wrong colour.
    return {lerpColor(successColor, o.successColor, t), lerpColor(successBg, o.successBg, t),
            lerpColor(warningColor, o.warningColor, t), lerpColor(warningBg, o.warningBg, t),
            lerpColor(dangerColor, o.dangerColor, t),   lerpColor(dangerBg, o.dangerBg, t),
            lerpColor(infoColor, o.infoColor, t),       lerpColor(infoBg, o.infoBg, t),
            lerpColor(borderColor, o.borderColor, t),   lerpColor(borderStrong, o.borderStrong, t),
            lerpColor(panelColor, o.panelColor, t),     lerpColor(textMuted, o.textMuted, t),
            lerpColor(textFaint, o.textFaint, t)};
}

ErpThemeData ErpTheme::light()
{
    return build(false);
}

ErpThemeData ErpTheme::dark()
{
    return build(true);
}

ErpThemeData ErpTheme::build(bool dark)
{
    const QColor white = argb(0xFFFFFFFF);
    ErpThemeData t;
    t.dark = dark;
    t.surface = dark ? argb(0xFF16191D) : white;
    t.panel = argb(dark ? 0xFF1E2228 : 0xFFFCFCFD);
    t.canvas = argb(dark ? 0xFF16191D : 0xFFF8FAFB);
    t.line = argb(dark ? 0xFF333940 : 0xFFE4E8ED);
    t.text = argb(dark ? 0xFFF1F3F6 : 0xFF24282E);
    t.muted = argb(dark ? 0xFF9AA3AF : 0xFF6B7480);

    t.primary = argb(0xFF0E7C6B);
    t.onPrimary = white;
    t.secondary = argb(0xFF2563EB);
    t.onSecondary = white;
    t.error = argb(dark ? 0xFFF87171 : 0xFFC62828);
    t.onError = white;
    t.primaryContainer = argb(dark ? 0xFF08574C : 0xFFE6F4F1);
    t.onPrimaryContainer = argb(dark ? 0xFFF1F3F6 : 0xFF08574C);
    t.secondaryContainer = argb(dark ? 0xFF272C33 : 0xFFEFF4FF);
    t.onSecondaryContainer = argb(dark ? 0xFFF1F3F6 : 0xFF2563EB);
    t.errorContainer = argb(dark ? 0xFF37191A : 0xFFFDECEC);
    t.onErrorContainer = argb(dark ? 0xFFF87171 : 0xFFC62828);
    t.surfaceContainerLowest = dark ? argb(0xFF16191D) : white;
    t.surfaceContainerLow = argb(dark ? 0xFF16191D : 0xFFF8FAFB);
    t.surfaceContainer = argb(dark ? 0xFF1E2228 : 0xFFFCFCFD);
    t.surfaceContainerHigh = argb(dark ? 0xFF272C33 : 0xFFF1F3F6);
    t.surfaceContainerHighest = argb(dark ? 0xFF272C33 : 0xFFE4E8ED);
    // Several roles from here on copy muted and line, so those base colours have to be set before
    // this point.
    t.onSurfaceVariant = t.muted;
    t.outline = t.line;
    t.outlineVariant = t.line;
    t.inverseSurface = argb(dark ? 0xFFF1F3F6 : 0xFF24282E);
    t.onInverseSurface = dark ? argb(0xFF16191D) : white;

    t.inputFill = dark ? argb(0xFF16191D) : white;
    t.inputHint = argb(0xFF9AA3AF);
    t.inputLabel = t.muted;
    t.inputFocus = argb(0xFF0E7C6B);
    t.tableHeadingBg = argb(dark ? 0xFF272C33 : 0xFFF8FAFB);
    t.tabIndicator = argb(dark ? 0xFF0A6558 : 0xFF0E7C6B);
    t.tabSelectedLabel = argb(0xFF0E7C6B);
    t.chipBg = argb(dark ? 0xFF272C33 : 0xFFF1F3F6);
    t.snackBg = argb(dark ? 0xFF272C33 : 0xFF24282E);
    // Dark in both themes, which is why the palette below can use white tooltip text for both.
    t.tooltipBg = erpWithOpacity(argb(0xFF24282E), 0.95);
    t.progress = argb(0xFF0E7C6B);
    t.progressTrack = t.line; // the divider's grey of the theme: light on light, dark on dark
    t.scrollThumb = argb(dark ? 0xFF4A525C : 0xFFCDD3DB);

    if (dark) {
        // Filled by position like lerp(): a colour and its background for success, warning, danger
        // and info, then the two borders, the panel, and the muted and faint text. The border,
        // panel and muted values repeat line, panel and muted above as literals, so a change there
        // has to be made here as well.
        t.semantic = {argb(0xFF4ADE80), argb(0xFF13301D), argb(0xFFFBBF24), argb(0xFF332510), argb(0xFFF87171),
                      argb(0xFF37191A), argb(0xFF38BDF8), argb(0xFF0C2A3A), argb(0xFF333940), argb(0xFF464E57),
                      argb(0xFF1E2228), argb(0xFF9AA3AF), argb(0xFF6B7480)};
    } else {
        t.semantic = {argb(0xFF15803D), argb(0xFFEAF7EE), argb(0xFFB45309), argb(0xFFFEF6E7), argb(0xFFC62828),
                      argb(0xFFFDECEC), argb(0xFF0369A1), argb(0xFFEAF4FB), argb(0xFFE4E8ED), argb(0xFFCDD3DB),
                      argb(0xFFFCFCFD), argb(0xFF6B7480), argb(0xFF9AA3AF)};
    }

    // Comes last because it draws on the base, component and semantic colours set above.
    QPalette &p = t.palette;
    p.setColor(QPalette::Window, t.canvas);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.inputFill);
    p.setColor(QPalette::AlternateBase, t.panel);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::PlaceholderText, t.inputHint);
    p.setColor(QPalette::Button, t.surface);
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, t.onPrimary);
    p.setColor(QPalette::Link, t.secondary);
    p.setColor(QPalette::LinkVisited, t.secondary);
    p.setColor(QPalette::ToolTipBase, t.tooltipBg);
    p.setColor(QPalette::ToolTipText, white);
    p.setColor(QPalette::Light, t.surface);
    p.setColor(QPalette::Midlight, t.surfaceContainerHigh);
    p.setColor(QPalette::Mid, t.line);
    p.setColor(QPalette::Dark, t.semantic.borderStrong);
    p.setColor(QPalette::Shadow, erpWithOpacity(argb(0xFF16191D), 0.08));
    // setColor() without a group writes the active, inactive and disabled groups alike, so these
    // disabled colours must follow the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, t.semantic.textFaint);
    p.setColor(QPalette::Disabled, QPalette::Highlight, t.semantic.borderStrong);
    return t;
}

const ErpThemeData &ErpTheme::current()
{
    // Two immutable themes; which one applies is the application's state, kept on qApp.
    static const ErpThemeData lightTheme = build(false);
    // Both are built on the first call and live until the program ends, so a returned reference
    // stays valid, but it keeps naming the same theme after a switch.
    static const ErpThemeData darkTheme = build(true);
    // Without an application object, or before the property is set, this is false and the light
    // theme applies.
    const bool dark = qApp && qApp->property(darkProperty).toBool();
    return dark ? darkTheme : lightTheme;
}

void ErpTheme::apply(QApplication &app, const ErpThemeData &theme)
{
    // Set first, so that whatever asks current() during the steps below already gets the new
    // theme. Only the flag is kept, not the theme passed in.
    app.setProperty(darkProperty, theme.dark);
    // A later switch keeps the style already installed. QApplication takes ownership of the new
    // one, so it is not deleted here.
    if (!qobject_cast<ErpStyle *>(app.style()))
        QApplication::setStyle(new ErpStyle);
    QApplication::setPalette(theme.palette);
    // Tooltips use a palette of their own, which the application's palette does not replace.
    QToolTip::setPalette(theme.palette);
    QApplication::setFont(ErpText::body().font());
    // Widgets with a palette of their own (set before) do not follow setPalette: repaint what is there.
    for (QWidget *w : QApplication::allWidgets())
        w->update();
}
