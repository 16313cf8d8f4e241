#include "toolkit/platform.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef Q_OS_LINUX
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace Platform {

#ifdef Q_OS_LINUX
namespace {

bool IsX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name)
{
    auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

xcb_window_t RootOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    free(tree);
    return root;
}

bool HasAtom(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
             xcb_atom_t atom)
{
    auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        found = std::find(atoms, atoms + reply->value_len, atom) != atoms + reply->value_len;
    }
    free(reply);
    return found;
}

// EWMH: before the window is mapped the state lives in the window's own property, which Qt
// merges into when it maps the window; once mapped, the window manager is asked through the
// root window. Both are sent, since a show event comes just before the mapping.
void SkipTaskbarX11(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    if (!HasAtom(connection, id, state, skip))
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1,
                            &skip);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = state;
    event.data.data32[0] = 1; // _NET_WM_STATE_ADD
    event.data.data32[1] = skip;
    event.data.data32[3] = 1; // from a normal application
    xcb_send_event(connection, 0, RootOf(connection, id),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

constexpr uint32_t BorderWidthX11 = 1;

// The Motif hints ask for the border alone: no title, no resize handles, no buttons; the
// window can be moved and closed, nothing else. Qt writes these hints only when the window is
// made or its flags change, so they hold from here on.
void ThinBorderX11(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t hints = InternAtom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    enum : uint32_t { Functions = 1, Decorations = 2 };
    enum : uint32_t { Move = 4, Close = 32 };
    enum : uint32_t { Border = 2 };
    const uint32_t motif[5] = {Functions | Decorations, Move | Close, Border, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, hints, 32, 5, motif);
    // A window manager that frames the window sets this to 0 and draws its own border.
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_BORDER_WIDTH, &BorderWidthX11);
    xcb_flush(connection);
}

} // namespace
#endif

void KeepOutOfTaskbar(QWidget *window)
{
#ifdef Q_OS_LINUX
    if (IsX11())
        SkipTaskbarX11(window);
#else
    Q_UNUSED(window);
#endif
}

void TakeFocus(QWidget *window)
{
    window->window()->activateWindow();
}

int SetThinBorder(QWidget *window)
{
#ifdef Q_OS_LINUX
    if (IsX11()) {
        ThinBorderX11(window);
        return BorderWidthX11;
    }
#endif
    window->winId();
    return qRound(window->windowHandle()->frameMargins().left() * window->devicePixelRatioF());
}

} // namespace Platform
