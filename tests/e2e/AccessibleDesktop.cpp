// The accessibility bus through libatspi, read fresh at every look (nothing cached), so a test
// sees what the program shows now.
#include "e2e/AccessibleDesktop.h"

#include <memory>
#include <sstream>
#include <stdexcept>

namespace quelton::testing {

namespace {

// Drops one reference. Taking void* lets a single deleter serve every GObject type that Ref is
// used with.
struct GObjectUnref {
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
// A Ref owns exactly one reference. A pointer that is only borrowed must go through g_object_ref
// before it is put in one, or the object is released once too often.
template <class T>
using Ref = std::unique_ptr<T, GObjectUnref>;

// Text handed out by GLib comes from its own allocator and has to go back through g_free, not
// delete.
struct GFree {
    void operator()(void* memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFree>;

// Takes over the text: it is copied and then freed, so the caller must not use the pointer again.
// Null, as a failed call returns it, becomes an empty string.
std::string take(gchar* text)
{
    const GText owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

// Calls fail quietly when a window goes away while it is read: it then reads as gone.
std::string nameOf(AtspiAccessible* object)
{
    // GLib wants the error pointer to be null before each call. Clearing it afterwards frees the
    // error and resets the pointer, which is why every call here is followed by a clear.
    GError* error = nullptr;
    std::string name = take(atspi_accessible_get_name(object, &error));
    g_clear_error(&error);
    return name;
}

// The role comes as text such as "push button", and the rest of the code compares those words. A
// failed read gives an empty role, which matches none of them.
std::string roleOf(AtspiAccessible* object)
{
    GError* error = nullptr;
    std::string role = take(atspi_accessible_get_role_name(object, &error));
    g_clear_error(&error);
    return role;
}

bool hasState(AtspiAccessible* object, AtspiStateType state)
{
    // The state set belongs to the caller and is released by the Ref. An object that gives no set
    // counts as not having the state.
    const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

bool hasAction(AtspiAccessible* object, const std::string& name)
{
    // An object without the action interface has no actions, which is an ordinary answer and not
    // an error.
    const Ref<AtspiAction> actions{atspi_accessible_get_action_iface(object)};
    if (!actions)
        return false;
    GError* error = nullptr;
    const gint count = atspi_action_get_n_actions(actions.get(), &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        const std::string action = take(atspi_action_get_action_name(actions.get(), i, &error));
        g_clear_error(&error);
        if (action == name)
            return true;
    }
    return false;
}

bool isShowing(AtspiAccessible* object)
{
    return hasState(object, ATSPI_STATE_SHOWING);
}

// Takes a snapshot of one object without its children. Each property is a separate question to the
// bus, so an object that changes or goes away midway can give a mixture of old, new and empty
// values.
AccessibleNode read(AtspiAccessible* object)
{
    AccessibleNode node;
    node.role = roleOf(object);
    node.name = nameOf(object);
    node.showing = isShowing(object);
    // A button counts as a toggle if it has the checkable state or offers an action named exactly
    // "Toggle". Other roles are not examined and keep the default.
    if (node.role == "push button" || node.role == "toggle button")
        node.toggle = hasState(object, ATSPI_STATE_CHECKABLE) || hasAction(object, "Toggle");
    // Text is fetched for these input roles alone. Any other object keeps an empty text even if it
    // has a text interface.
    if (node.role == "text" || node.role == "password text" || node.role == "spin button" ||
        node.role == "combo box") {
        if (const Ref<AtspiText> text{atspi_accessible_get_text_iface(object)}) {
            GError* error = nullptr;
            // The range from 0 to -1 means the whole text.
            node.text = take(atspi_text_get_text(text.get(), 0, -1, &error));
            g_clear_error(&error);
        }
    }
    node.editable = hasState(object, ATSPI_STATE_EDITABLE);
    // The value stays empty for objects without the interface, which sets them apart from a
    // control whose value is 0. describe() relies on this.
    if (const Ref<AtspiValue> value{atspi_accessible_get_value_iface(object)}) {
        GError* error = nullptr;
        AccessibleNode::Value read;
        read.current = atspi_value_get_current_value(value.get(), &error);
        g_clear_error(&error);
        read.minimum = atspi_value_get_minimum_value(value.get(), &error);
        g_clear_error(&error);
        read.maximum = atspi_value_get_maximum_value(value.get(), &error);
        g_clear_error(&error);
        node.value = read;
    }
    if (const Ref<AtspiComponent> component{atspi_accessible_get_component_iface(object)}) {
        GError* error = nullptr;
        // The rectangle is in screen coordinates and is allocated for the caller, so it is copied
        // into the node and freed. When the call fails, the extents keep their default.
        if (AtspiRect* box = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN,
                                                         &error)) {
            node.extents = QRect(box->x, box->y, box->width, box->height);
            g_free(box);
        }
        g_clear_error(&error);
    }
    return node;
}

// The child passed to visit is borrowed: its reference is dropped as soon as visit returns. A
// visitor that wants to keep the object must take a reference of its own.
template <class Visit>
void forEachChild(AtspiAccessible* parent, Visit visit)
{
    GError* error = nullptr;
    // The count is taken once. Children can go away during the loop; the index then gives null,
    // and that child is skipped.
    const int count = atspi_accessible_get_child_count(parent, &error);
    g_clear_error(&error);
    for (int i = 0; i < count; ++i) {
        const Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(parent, i, &error));
        g_clear_error(&error);
        if (child)
            visit(child.get());
    }
}

// Depth first, each object before its children. The searches in AccessibleWindow return the first
// match, so this order decides which of several equal controls they find.
void collect(AtspiAccessible* object, std::vector<AccessibleNode>& nodes)
{
    nodes.push_back(read(object));
    forEachChild(object, [&](AtspiAccessible* child) { collect(child, nodes); });
}

Ref<AtspiAccessible> findApplication(const std::string& application)
{
    const Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    Ref<AtspiAccessible> found;
    if (!desktop)
        return found;
    // The program changes its texts all the time; a cache could show an old one.
    atspi_accessible_set_cache_mask(desktop.get(), ATSPI_CACHE_NONE);
    // The loop goes on after a match, so if several applications have the name, the last one on
    // the desktop is returned.
    forEachChild(desktop.get(), [&](AtspiAccessible* candidate) {
        if (nameOf(candidate) == application) {
            atspi_accessible_set_cache_mask(candidate, ATSPI_CACHE_NONE);
            // forEachChild releases the candidate after this visit, so the result needs its own
            // reference.
            found.reset(static_cast<AtspiAccessible*>(g_object_ref(candidate)));
        }
    });
    return found;
}

// Popup menus are not in this list, so the window functions pass over them and popupMenus() looks
// for them separately.
bool isTopLevelWindow(const std::string& role)
{
    return role == "frame" || role == "dialog" || role == "alert" || role == "window" ||
           role == "file chooser" || role == "font chooser";
}

void collectMenus(AtspiAccessible* object, std::vector<AccessibleNode>& nodes)
{
    if (roleOf(object) == "popup menu" && isShowing(object)) {
        // collect() already takes everything below the menu. Searching further down as well would
        // list its showing submenus a second time.
        collect(object, nodes);
        return;
    }
    forEachChild(object, [&](AtspiAccessible* child) { collectMenus(child, nodes); });
}

// The first control with the role and name in the tree below the object, the object included.
Ref<AtspiAccessible> findControl(AtspiAccessible* object, const std::string& role,
                                 const std::string& name)
{
    if (roleOf(object) == role && nameOf(object) == name)
        return Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(object)));
    Ref<AtspiAccessible> found;
    // forEachChild cannot be stopped early. The check keeps the first match and saves searching
    // the remaining subtrees, though the other children are still fetched.
    forEachChild(object, [&](AtspiAccessible* child) {
        if (!found)
            found = findControl(child, role, name);
    });
    return found;
}

} // namespace

std::optional<AccessibleNode> AccessibleWindow::showingToggle(const std::string& name) const
{
    for (const AccessibleNode& node : m_nodes) {
        if (node.showing && node.toggle && node.name == name)
            return node;
    }
    return std::nullopt;
}

std::optional<AccessibleNode> AccessibleWindow::showing(const std::string& role,
                                                        const std::string& name) const
{
    for (const AccessibleNode& node : m_nodes) {
        if (node.showing && node.role == role && node.name == name)
            return node;
    }
    return std::nullopt;
}

// Only the role "text" counts here. Password fields, spin buttons and combo boxes are left out,
// although read() fills in their text too.
std::vector<std::string> AccessibleWindow::editTexts() const
{
    std::vector<std::string> texts;
    for (const AccessibleNode& node : m_nodes) {
        if (node.showing && node.role == "text")
            texts.push_back(node.text);
    }
    return texts;
}

// Gives one line per node, hidden ones included, for example: push button "OK" at 10,20 80x24. The
// text, the value and the marks for toggle, editable and hidden appear only where they apply.
std::string AccessibleWindow::describe() const
{
    std::ostringstream out;
    for (const AccessibleNode& node : m_nodes) {
        out << "  " << node.role << " \"" << node.name << "\"";
        if (!node.text.empty())
            out << " text \"" << node.text << "\"";
        out << (node.toggle ? " (toggle)" : "");
        out << (node.editable ? " (editable)" : "");
        if (node.value)
            out << " value " << node.value->current << " in " << node.value->minimum << ".."
                << node.value->maximum;
        out << (node.showing ? "" : " (hidden)") << " at " << node.extents.x() << ","
            << node.extents.y() << " " << node.extents.width() << "x" << node.extents.height()
            << "\n";
    }
    return out.str();
}

AccessibleDesktop::AccessibleDesktop()
{
    // libatspi keeps its connection to the accessibility bus for the life of the process and
    // cannot start over on another bus: one desktop per process, as CTest runs each scenario.
    static bool connectedBefore = false;
    if (connectedBefore)
        throw std::logic_error("the accessibility bus can be read by one desktop per process: "
                               "run one scenario per process (as CTest does)");
    // The flag is set before anything can fail and is never reset. A desktop whose construction
    // threw, or that has been destroyed, still uses up the process's one chance.
    connectedBefore = true;
    atspi_init();
    // The listener keeps the address of this object as its user data, so the object must stay
    // where it is until the destructor has deregistered the listener.
    m_listener = atspi_event_listener_new(&AccessibleDesktop::onShowingChanged, this, nullptr);
    GError* error = nullptr;
    if (!atspi_event_listener_register(m_listener, "object:state-changed:showing", &error)) {
        // The message is part of the error and is freed with it, so it is copied before the clear.
        const std::string reason = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("cannot listen to the accessibility bus: " + reason);
    }
}

// Listening ends first, so that no further notice is queued while the held references are dropped.
// The library is shut down last, because the objects released before it belong to it.
AccessibleDesktop::~AccessibleDesktop()
{
    atspi_event_listener_deregister(m_listener, "object:state-changed:showing", nullptr);
    g_object_unref(m_listener);
    if (m_shownPopup)
        g_object_unref(m_shownPopup);
    for (const auto& notice : m_heard)
        g_object_unref(notice.first);
    atspi_exit();
}

void AccessibleDesktop::onShowingChanged(AtspiEvent* event, void* self)
{
    auto& desktop = *static_cast<AccessibleDesktop*>(self);
    // The event is freed below and its source with it, so the queue takes its own reference, which
    // takeNotices() gives back. A detail1 other than 0 means the object began to show, 0 that it
    // stopped.
    if (event->source)
        desktop.m_heard.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(event->source)),
                                     event->detail1 != 0);
    // The callback receives its own copy of the event and has to free it.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Brings m_shownPopup up to date from the queued notices. The callback only queues them; asking
// for the role means calling the bus, and that is left to this function.
void AccessibleDesktop::takeNotices()
{
    // The notices wait on the bus connection until the main context hands them over.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::vector<std::pair<AtspiAccessible*, bool>> heard;
    // The queue is emptied into a local list first. If a call inside the loop lets in another
    // notice, it goes to m_heard for the next round and does not disturb the list being walked.
    heard.swap(m_heard);
    for (const auto& [source, shows] : heard) {
        if (roleOf(source) == "popup menu") {
            if (shows) {
                // If the same popup is announced twice, the queue's reference keeps it alive
                // between this release and the new reference below.
                if (m_shownPopup)
                    g_object_unref(m_shownPopup);
                // A popup that hides clears the member only if it is the one remembered. When A
                // shows, then B shows, then A hides, B stays.
                m_shownPopup = static_cast<AtspiAccessible*>(g_object_ref(source));
            } else if (source == m_shownPopup) {
                g_object_unref(m_shownPopup);
                m_shownPopup = nullptr;
            }
        }
        g_object_unref(source);
    }
}

std::vector<std::string> AccessibleDesktop::windowCaptions(const std::string& application)
{
    std::vector<std::string> captions;
    const Ref<AtspiAccessible> app = findApplication(application);
    if (!app)
        return captions;
    forEachChild(app.get(), [&](AtspiAccessible* window) {
        // Only direct children of the application are looked at, and hidden windows are left out.
        if (isShowing(window) && isTopLevelWindow(roleOf(window)))
            captions.push_back(nameOf(window));
    });
    return captions;
}

// Captions need not be unique: each showing window with exactly this caption gets an entry of its
// own, and no match gives an empty list. The nodes of a window include its hidden controls.
std::vector<AccessibleWindow> AccessibleDesktop::windows(const std::string& application,
                                                         const std::string& caption)
{
    std::vector<AccessibleWindow> found;
    const Ref<AtspiAccessible> app = findApplication(application);
    if (!app)
        return found;
    forEachChild(app.get(), [&](AtspiAccessible* window) {
        if (isShowing(window) && isTopLevelWindow(roleOf(window)) && nameOf(window) == caption) {
            std::vector<AccessibleNode> nodes;
            collect(window, nodes);
            found.emplace_back(std::move(nodes));
        }
    });
    return found;
}

// Unlike windows(), this takes hidden windows as well and does not look at the caption.
std::vector<AccessibleWindow> AccessibleDesktop::allWindows(const std::string& application)
{
    std::vector<AccessibleWindow> found;
    if (const Ref<AtspiAccessible> app = findApplication(application)) {
        forEachChild(app.get(), [&](AtspiAccessible* window) {
            if (isTopLevelWindow(roleOf(window))) {
                std::vector<AccessibleNode> nodes;
                collect(window, nodes);
                found.emplace_back(std::move(nodes));
            }
        });
    }
    return found;
}

// All menus found go into one AccessibleWindow, which has no nodes when no menu is open. The
// notices are taken first, so that a popup opened just now is already known.
AccessibleWindow AccessibleDesktop::popupMenus(const std::string& application)
{
    takeNotices();
    std::vector<AccessibleNode> nodes;
    if (const Ref<AtspiAccessible> app = findApplication(application))
        collectMenus(app.get(), nodes);
    // The popup may have closed since its notice was heard, so its state is asked again before it
    // is read.
    if (m_shownPopup && isShowing(m_shownPopup))
        collect(m_shownPopup, nodes);
    return AccessibleWindow(std::move(nodes));
}

// Returns false if the application, the control or its action interface is not found, as well as
// when the action itself fails.
bool AccessibleDesktop::press(const std::string& application, const std::string& role,
                              const std::string& name)
{
    const Ref<AtspiAccessible> app = findApplication(application);
    if (!app)
        return false;
    const Ref<AtspiAccessible> control = findControl(app.get(), role, name);
    if (!control)
        return false;
    const Ref<AtspiAction> action{atspi_accessible_get_action_iface(control.get())};
    if (!action)
        return false;
    GError* error = nullptr;
    // Index 0 is the control's first action, whatever its name is.
    const bool done = atspi_action_do_action(action.get(), 0, &error);
    g_clear_error(&error);
    return done;
}

} // namespace quelton::testing
