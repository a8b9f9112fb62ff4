// What a person reads on the screen, as the accessibility bus (AT-SPI) tells a screen reader:
// the windows of a program by their captions, and in each the role, exact text, visibility and
// place of every control.
#pragma once

#include <QRect>

#include <atspi/atspi.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelton::testing {

struct AccessibleNode {
    std::string role; // as AT-SPI names it: "push button", "label", "text", "menu item" ...
    std::string name; // a label's or button's text, a window's caption
    std::string text; // the contents of an edit field
    bool showing = false;
    // A toggle: a button that says it switches between two states, by its checkable state or by
    // an action named "Toggle".
    bool toggle = false;
    // Whether it says its text can be typed in.
    bool editable = false;
    // A control that holds a number in a range (a spin button): its number and its limits.
    struct Value {
        double current = 0;
        double minimum = 0;
        double maximum = 0;
        bool operator==(const Value&) const = default;
    };
    std::optional<Value> value;
    QRect extents; // on the screen
};

// One window's controls, in the order of the accessibility tree (parents before children).
class AccessibleWindow {
public:
    AccessibleWindow() = default;
    explicit AccessibleWindow(std::vector<AccessibleNode> nodes) : m_nodes(std::move(nodes)) {}

    bool exists() const { return !m_nodes.empty(); }
    const std::vector<AccessibleNode>& nodes() const { return m_nodes; }
    // The first control showing with this role and text.
    std::optional<AccessibleNode> showing(const std::string& role, const std::string& name) const;
    // The first toggle showing with this text.
    std::optional<AccessibleNode> showingToggle(const std::string& name) const;
    // The contents of the edit fields that show, in tree order.
    std::vector<std::string> editTexts() const;
    // Everything, one control a line, for failure messages.
    std::string describe() const;

private:
    std::vector<AccessibleNode> m_nodes;
};

class AccessibleDesktop {
public:
    // Connects to the accessibility bus that the session bus of $DBUS_SESSION_BUS_ADDRESS names;
    // once per process.
    AccessibleDesktop();
    ~AccessibleDesktop();
    AccessibleDesktop(const AccessibleDesktop&) = delete;
    AccessibleDesktop& operator=(const AccessibleDesktop&) = delete;

    // The captions of the application's top-level windows and menus that show.
    std::vector<std::string> windowCaptions(const std::string& application);
    // The application's top-level windows that show with this caption, oldest first.
    std::vector<AccessibleWindow> windows(const std::string& application,
                                          const std::string& caption);
    // All its top-level windows, hidden and minimised ones too (a minimised window's name is
    // its icon text, not its caption).
    std::vector<AccessibleWindow> allWindows(const std::string& application);
    // The popup menus of the application that show, as one window: those of its menu bars,
    // found in its tree, and a popup menu of its own, which the tree leaves out and which is
    // known from the notice the application sends when it shows.
    AccessibleWindow popupMenus(const std::string& application);
    // Does the first action of the application's first control with this role and name, shown
    // or not (a button's press, a menu item's trigger), as a screen reader's user does: with no
    // pointer, no keyboard and no window activated. False when there is no such control.
    bool press(const std::string& application, const std::string& role, const std::string& name);

private:
    static void onShowingChanged(AtspiEvent* event, void* self);
    void takeNotices();

    AtspiEventListener* m_listener = nullptr;
    AtspiAccessible* m_shownPopup = nullptr; // referenced while it shows
    // Notices heard but not yet looked at, each source referenced: a notice arrives while
    // libatspi waits for the answer to another call, and asking about its source there would
    // wait on that same answer.
    std::vector<std::pair<AtspiAccessible*, bool>> m_heard;
};

} // namespace quelton::testing
