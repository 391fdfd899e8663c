/*
 * Decides whether windows may be translucent from a forced value, then the platform name, then, on
 * X11, the compositor selections. Nothing is cached, so a compositor that starts or stops changes
 * the next answer. On X11 each call therefore waits for server replies.
 */
#include "erp_window_shape.h"

#include <QGuiApplication>
#include <QString>

#ifdef ERP_HAVE_XCB
#include <QByteArray>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {
std::optional<bool> g_forced;

#ifdef ERP_HAVE_XCB
// A compositing manager owns the selection "_NET_WM_CM_S<n>" of the screens it composites.
bool x11Composited()
{
    // Without an application or an X11 connection the answer is no.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const int screens = xcb_setup_roots_length(xcb_get_setup(c));
    for (int n = 0; n < screens; ++n) {
        const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(n);
        // The argument 1 asks for an existing atom only; a name nobody has interned yields
        // XCB_ATOM_NONE, and the screen is skipped.
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr);
        if (!atom)
            continue;
        const xcb_atom_t selection = atom->atom;
        std::free(atom);
        if (selection == XCB_ATOM_NONE)
            continue;
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        // The reply is ours to free, and free() accepts the null of a failed request.
        std::free(owner);
        // One composited screen is enough.
        if (owned)
            return true;
    }
    return false;
}
#endif
} // namespace

bool erpWindowsComposited()
{
    // A forced false counts too: the test is whether a value is set.
    if (g_forced)
        return *g_forced;
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("windows") ||
        platform == QLatin1String("cocoa") || platform == QLatin1String("offscreen"))
        return true;
#ifdef ERP_HAVE_XCB
    if (platform == QLatin1String("xcb"))
        return x11Composited();
#endif
    return false;
}

void erpSetWindowsCompositedForTesting(std::optional<bool> composited)
{
    g_forced = composited;
}
