// The test's view of the X server through a connection of its own, so that nothing it asks
// goes through the connection of the program under test.
#include "x11/XProbe.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace quelton::testing {

namespace {

// Questions and commands the X server over a separate xcb connection, for tests that check what
// really is on screen. Queries wait for the server's reply, which Reply frees, and turn a failed
// one into an empty, zero or false result. Commands are flushed without waiting for their effect,
// some as plain requests and others as client messages that sendToRoot hands to the window
// manager, so a caller has to poll a query afterwards. Notices are gathered separately: watch
// picks the window, readNotices adds to m_seen, and seen and clearSeen read and reset it.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// xcb allocates replies and events with malloc and leaves them to the caller, hence free as the
// deleter. A null value is fine, as unique_ptr then skips the deleter.
template <class T>
Reply<T> reply(T* value)
{
    return Reply<T>(value, &std::free);
}

// Bits of the first value of _NET_MOVERESIZE_WINDOW.
constexpr std::uint32_t NorthWestGravity = 1;
// Each of these four bits says that the matching field of the message counts; fields without their
// bit are ignored.
constexpr std::uint32_t HasX = 1u << 8;
constexpr std::uint32_t HasY = 1u << 9;
constexpr std::uint32_t HasWidth = 1u << 10;
constexpr std::uint32_t HasHeight = 1u << 11;
// The source of the request sits above the field bits; 2 is the same pager value as SourcePager.
constexpr std::uint32_t FromPager = 2u << 12;

constexpr std::uint32_t SourcePager = 2;
constexpr std::uint32_t SourceApplication = 1;
constexpr std::uint32_t StateAdd = 1;
constexpr std::uint32_t StateRemove = 0;
// Serves both ways: isIconic compares WM_STATE with it, and iconify sends it as the wanted state.
constexpr std::uint32_t IconicState = 3;

} // namespace

// Connects to the display named by DISPLAY, so that must be set before a probe is made.
// xcb_connect returns an object even when it fails, so the root is looked up only after
// connected() agrees.
XProbe::XProbe() : m_connection(xcb_connect(nullptr, nullptr))
{
    if (connected())
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

XProbe::~XProbe()
{
    // A connection that failed has to be released this way too, so there is no check.
    xcb_disconnect(m_connection);
}

bool XProbe::connected() const
{
    return xcb_connection_has_error(m_connection) == 0;
}

// Asks the server once for each name and keeps the answer, since an atom stays the same while the
// server runs. The 0 lets the server create a missing atom. A failure is not stored, so the next
// call asks again.
std::uint32_t XProbe::atom(const char* name)
{
    if (const auto known = m_atoms.find(name); known != m_atoms.end())
        return known->second;
    const auto value = reply(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    if (!value)
        return XCB_ATOM_NONE;
    m_atoms.emplace(name, value->atom);
    return value->atom;
}

// Starts a fresh record for one window. An event mask belongs to a connection, so this leaves the
// program's own selection on the window alone. Notices of a window watched before may still
// arrive; readNotices drops them by comparing with m_watched.
void XProbe::watch(std::uint32_t window)
{
    m_watched = window;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    clearSeen();
}

// Takes the maximum of width and height separately: 300x100 and 200x150 give 300x150, which need
// not be a size the window ever had. With no sizes seen the result is an invalid QSize.
QSize XProbe::Seen::largest() const
{
    QSize largest;
    for (const QSize& size : clientSizes)
        largest = largest.expandedTo(size);
    return largest;
}

// False when no size was seen at all.
bool XProbe::Seen::sizeOtherThan(QSize size) const
{
    return std::any_of(clientSizes.begin(), clientSizes.end(),
                       [&](const QSize& seen) { return seen != size; });
}

// Empties the queue without blocking and adds to m_seen, so the record grows until clearSeen.
void XProbe::readNotices()
{
    // Only what the notices themselves say: a property may have changed again by now.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const auto freeEvent = reply(event);
        // Masking the top bit lets notices sent by a client, such as a window manager's own
        // configure notices, count like the server's.
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* notice = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            // Once waitForActivity watches the root, notices about other windows come in here as
            // well.
            if (notice->window == m_watched)
                m_seen.clientSizes.emplace_back(notice->width, notice->height);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* notice = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            if (notice->window == m_watched)
                m_seen.unmapped = true;
            break;
        }
        default:
            break;
        }
    }
}

// Reads the queue before the reset; otherwise notices that had already arrived would turn up in
// the next seen().
void XProbe::clearSeen()
{
    readNotices();
    m_seen = Seen{};
}

XProbe::Seen XProbe::seen()
{
    readNotices();
    return m_seen;
}

// The geometry's own x and y are relative to the parent, which is the frame once the window
// manager has put one around the window. Translating the window's (0, 0) to the root gives its
// place on screen instead.
QRect XProbe::clientRect(std::uint32_t window)
{
    const auto origin = reply(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    const auto geometry = reply(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!origin || !geometry)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// Climbs from parent to parent until the next one is the root. A client inside a frame yields the
// frame, and a window without one yields itself. XCB_WINDOW_NONE means that the server gave no
// answer, for instance because the window is gone.
std::uint32_t XProbe::frameOf(std::uint32_t window)
{
    std::uint32_t frame = window;
    for (;;) {
        const auto tree =
            reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, frame), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE)
            return frame;
        frame = tree->parent;
    }
}

QRect XProbe::outerRect(std::uint32_t window)
{
    const std::uint32_t frame = frameOf(window);
    if (frame == XCB_WINDOW_NONE)
        return {};
    if (frame == window)
        return clientRect(window);
    const auto geometry =
        reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, frame), nullptr));
    if (!geometry)
        return {};
    // X gives the position of the border's outer corner but a size without the border. A width of
    // 398 with a border of 1 makes 400, and x and y need no correction.
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

// Viewable takes in the ancestors: a mapped client in an unmapped frame does not count.
bool XProbe::isViewable(std::uint32_t window)
{
    const auto attributes = reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XProbe::isIconic(std::uint32_t window)
{
    const std::uint32_t wmState = atom("WM_STATE");
    // Lengths are asked for in 32-bit words but reported in bytes: the 2 here allows 8 bytes, and
    // the check below wants at least 4 for the state word. WM_STATE is both the name and the type
    // of the property.
    const auto property = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, wmState, wmState, 0, 2), nullptr));
    if (!property || xcb_get_property_value_length(property.get()) < 4)
        return false;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())) ==
           IconicState;
}

// Looks for the atom among the first 64 states. A window without the property gives an empty
// reply, so the count is 0 and the answer false.
bool XProbe::hasState(std::uint32_t window, std::uint32_t state)
{
    const auto property = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr));
    if (!property)
        return false;
    const auto* states = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    const int count = xcb_get_property_value_length(property.get()) / 4;
    return std::find(states, states + count, state) != states + count;
}

// The two directions are separate states; a window maximized in just one is not maximized here.
bool XProbe::isMaximized(std::uint32_t window)
{
    return hasState(window, atom("_NET_WM_STATE_MAXIMIZED_VERT")) &&
           hasState(window, atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// The window manager writes this state when it handles setMarker's request, so seeing it change
// shows that the request got through. It concerns pagers, not the window's place or stacking.
bool XProbe::hasMarker(std::uint32_t window)
{
    return hasState(window, atom("_NET_WM_STATE_SKIP_PAGER"));
}

// Compares the frames, since stacking order exists between siblings and framed clients have
// different parents. With root children {panel, owner frame, modal frame}, the modal form is at 2
// and the owner at 1, so it is above. Two windows in the same frame give false.
bool XProbe::isStackedAbove(std::uint32_t window, std::uint32_t other)
{
    const std::uint32_t frame = frameOf(window);
    const std::uint32_t otherFrame = frameOf(other);
    const auto tree =
        reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree || frame == XCB_WINDOW_NONE || otherFrame == XCB_WINDOW_NONE)
        return false;
    // The root's children come bottom first.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const xcb_window_t* end = children + xcb_query_tree_children_length(tree.get());
    const xcb_window_t* at = std::find(children, end, frame);
    const xcb_window_t* otherAt = std::find(children, end, otherFrame);
    return at != end && otherAt != end && at > otherAt;
}

// Returns 0 both when the property is absent and when the query fails.
std::uint32_t XProbe::transientFor(std::uint32_t window)
{
    const auto property = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!property || xcb_get_property_value_length(property.get()) < 4)
        return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
}

std::vector<QSize> XProbe::iconSizes(std::uint32_t window)
{
    // Each image is its width and height followed by width x height pixels, all CARDINALs.
    constexpr std::uint32_t MaxWords = 1u << 20;
    const auto property = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, MaxWords),
        nullptr));
    // An absent property comes back with format 0 and ends here.
    if (!property || property->format != 32)
        return {};
    const auto* words = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    const std::size_t count = static_cast<std::size_t>(xcb_get_property_value_length(property.get())) / 4;
    std::vector<QSize> sizes;
    // For a 16x16 image followed by a 32x32 one, `at` goes from 0 to 258 (2 + 256) and then to
    // 1284 (258 + 2 + 1024), the end.
    for (std::size_t at = 0; at + 2 <= count;) {
        const std::uint64_t width = words[at];
        const std::uint64_t height = words[at + 1];
        // The product is taken in 64 bits, so large sizes cannot wrap round to a small one, and
        // the loop condition keeps count - at - 2 from going below zero. One malformed or cut-off
        // image discards the whole list, not just itself.
        if (width == 0 || height == 0 || width * height > count - at - 2)
            return {};
        sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
        at += 2 + static_cast<std::size_t>(width * height);
    }
    return sizes;
}

// The window manager holds the redirect on the root's children, and the event mask makes the
// server deliver the message to it. The window concerned travels inside the message, while the
// root is the destination. The meaning of the five words depends on the type.
void XProbe::sendToRoot(std::uint32_t window, std::uint32_t type, const std::uint32_t (&data)[5])
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(std::begin(data), std::end(data), message.data.data32);
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

void XProbe::configure(std::uint32_t window, const QRect& client)
{
    // The server reads the values in the order of the mask bits, lowest first: x, y, width,
    // height.
    const std::uint32_t values[] = {
        static_cast<std::uint32_t>(client.x()), static_cast<std::uint32_t>(client.y()),
        static_cast<std::uint32_t>(client.width()), static_cast<std::uint32_t>(client.height())};
    xcb_configure_window(m_connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(m_connection);
}

// Either part may be left out; its fields stay 0 with their bits clear, so the window manager
// keeps the present values. With northwest gravity the position is that of the frame's corner,
// while the size is the client's. A position alone gives the flags 0x2301, and position and size
// together give 0x2f01.
void XProbe::moveResize(std::uint32_t window, std::optional<QPoint> frameTopLeft,
                        std::optional<QSize> clientSize)
{
    std::uint32_t flags = NorthWestGravity | FromPager;
    std::uint32_t data[5] = {};
    if (frameTopLeft) {
        flags |= HasX | HasY;
        data[1] = static_cast<std::uint32_t>(frameTopLeft->x());
        data[2] = static_cast<std::uint32_t>(frameTopLeft->y());
    }
    if (clientSize) {
        flags |= HasWidth | HasHeight;
        data[3] = static_cast<std::uint32_t>(clientSize->width());
        data[4] = static_cast<std::uint32_t>(clientSize->height());
    }
    data[0] = flags;
    sendToRoot(window, atom("_NET_MOVERESIZE_WINDOW"), data);
}

// The action goes out as its enum value, so PointerAction has to keep the protocol's direction
// numbers. The 1 after it is the pointer button.
void XProbe::startPointerAction(std::uint32_t window, QPoint rootPoint, PointerAction action)
{
    sendToRoot(window, atom("_NET_WM_MOVERESIZE"),
               {static_cast<std::uint32_t>(rootPoint.x()),
                static_cast<std::uint32_t>(rootPoint.y()), static_cast<std::uint32_t>(action), 1,
                SourceApplication});
}

// Names no sibling, so it asks for a place above all of them. Unlike activate, this is an ordinary
// configure request, which a window manager holding the redirect receives and decides on.
void XProbe::raise(std::uint32_t window)
{
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_connection);
}

// One message can carry two states, so both directions change together, as isMaximized expects.
void XProbe::maximize(std::uint32_t window)
{
    sendToRoot(window, atom("_NET_WM_STATE"),
               {StateAdd, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                atom("_NET_WM_STATE_MAXIMIZED_HORZ"), SourcePager, 0});
}

void XProbe::iconify(std::uint32_t window)
{
    sendToRoot(window, atom("WM_CHANGE_STATE"), {IconicState, 0, 0, 0, 0});
}

// Speaks as a pager, which stands for a direct wish of the user; window managers may turn down the
// same request from an application.
void XProbe::activate(std::uint32_t window)
{
    sendToRoot(window, atom("_NET_ACTIVE_WINDOW"), {SourcePager, XCB_CURRENT_TIME, 0, 0, 0});
}

// Goes straight to the server, without the window manager. The server notifies whoever selected
// property changes on the window, which is what WindowManagerRoundTrip counts.
void XProbe::touch(std::uint32_t window)
{
    ++m_touches;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(TouchProperty),
                        XCB_ATOM_CARDINAL, 32, 1, &m_touches);
    xcb_flush(m_connection);
}

// Add and remove are explicit rather than a toggle, so the outcome does not depend on the present
// state.
void XProbe::setMarker(std::uint32_t window, bool on)
{
    sendToRoot(window, atom("_NET_WM_STATE"),
               {on ? StateAdd : StateRemove, atom("_NET_WM_STATE_SKIP_PAGER"), 0, SourcePager, 0});
}

// Reads the list the window manager keeps on the root, up to 1024 windows; it is not limited to
// the program's own.
std::vector<std::uint32_t> XProbe::managedWindows()
{
    const auto property = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0,
                         1024),
        nullptr));
    if (!property)
        return {};
    const auto* windows = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    const int count = xcb_get_property_value_length(property.get()) / 4;
    return std::vector<std::uint32_t>(windows, windows + count);
}

std::string XProbe::caption(std::uint32_t window)
{
    const auto text = [&](std::uint32_t name, std::uint32_t type) {
        const auto property = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 4096), nullptr));
        // When the type differs, the server still replies, with the real type and no data. Such a
        // property is treated as absent, so that the fallback gets its turn.
        if (!property || property->type != type)
            return std::optional<std::string>();
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(property.get()));
        return std::optional<std::string>(
            std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(property.get()))));
    };
    // A UTF-8 name that is present but empty still wins over WM_NAME, because the optional holds a
    // value.
    if (const auto name = text(atom("_NET_WM_NAME"), atom("UTF8_STRING")))
        return *name;
    return text(XCB_ATOM_WM_NAME, XCB_ATOM_STRING).value_or(std::string());
}

// The window's own program writes this property, so 0 can simply mean that it did not.
std::uint32_t XProbe::processId(std::uint32_t window)
{
    const auto property = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!property || xcb_get_property_value_length(property.get()) < 4)
        return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
}

QImage XProbe::grab(std::uint32_t window)
{
    const auto geometry = reply(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!geometry)
        return {};
    // The server refuses this for a window that is not viewable or reaches off the screen; the
    // reply is then null and the result a null image.
    const auto image = reply(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                      geometry->height, ~0u),
        nullptr));
    // Xvfb's 24-bit screens hold one pixel in 32 bits, blue first: QImage's RGB32 in memory.
    if (!image || image->depth != 24 ||
        xcb_get_image_data_length(image.get()) < geometry->width * geometry->height * 4)
        return {};
    const QImage view(xcb_get_image_data(image.get()), geometry->width, geometry->height,
                      geometry->width * 4, QImage::Format_RGB32);
    // The view merely points into the reply, which is freed on return, so the pixels have to be
    // copied out.
    return view.copy();
}

// Sleeps until the server sends something or the time is up. It returns the same way in both
// cases, so the caller has to test its condition again.
void XProbe::waitForActivity(int msecs)
{
    // The root is watched from the first call on, so that changes to top-level windows and to the
    // root's properties wake the wait too.
    if (!m_watchingRoot) {
        const std::uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_watchingRoot = true;
    }
    pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    // Reading the notices also empties the socket, so that the next wait does not end at once on
    // the same data.
    if (::poll(&ready, 1, msecs) > 0)
        readNotices();
}

} // namespace quelton::testing
