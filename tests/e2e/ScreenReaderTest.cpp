// The clock as a screen reader presents it over the accessibility bus: every control of the
// alarm panel, the help viewer and the alarm message dialog tells what it is, and the panel's
// arrows work as spin buttons.
#include "e2e/ClockScenario.h"
#include "e2e/Waiting.h"

#include <string>

namespace quelton::testing {
namespace {

const char* const ApplicationName = "quelton";

class ScreenReader : public ClockScenario {
protected:
    void SetUp() override
    {
        StartClockFromAnEarlierRun("2026-12-18 09:15:00");
    }

    // The control, once it shows in the main window with this role and name.
    AccessibleNode WaitForControl(const std::string& role, const std::string& name)
    {
        const AccessibleWindow window = WaitForMainWindowWhere(
            [&](const AccessibleWindow& w) { return w.showing(role, name).has_value(); },
            "a " + role + " \"" + name + "\" shows");
        return *window.showing(role, name);
    }
};

TEST_F(ScreenReader, ThePanelsFieldsAreNamedReadOnlyAndItsArrowsAreSpinButtons)
{
    ChooseFromMenu("File", "Set Alarm");
    struct Field {
        const char* name;
        const char* shown; // the prefilled text: the current time plus one minute
        double maximum;
    };
    for (const Field& field : {Field{"Hour", "09", 12}, Field{"Minute", "16", 59}}) {
        SCOPED_TRACE(field.name);
        const AccessibleNode text = WaitForControl("text", field.name);
        EXPECT_EQ(text.text, field.shown);
        EXPECT_FALSE(text.editable) << "the field says it can be typed in";
        const AccessibleNode spin = WaitForControl("spin button", field.name);
        ASSERT_TRUE(spin.value) << Describe();
        EXPECT_EQ(*spin.value, (AccessibleNode::Value{std::stod(field.shown), 0, field.maximum}))
            << Describe();
    }
    // The arrows themselves are named too.
    for (const char* arrow : {"Up", "Down"})
        EXPECT_TRUE(MainWindowNow().showing("push button", arrow)) << Describe();

    // The spin button's first action steps it up, as its up arrow does; the field follows.
    ASSERT_TRUE(Screen->press(ApplicationName, "spin button", "Minute"));
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) {
            const auto minute = w.showing("text", "Minute");
            const auto spin = w.showing("spin button", "Minute");
            return minute && minute->text == "17" && spin && spin->value && spin->value->current == 17;
        },
        "the minute reads 17 in its field and its spin button");
}

TEST_F(ScreenReader, TheHelpListIsNamedByItsHeaderAndItsTopicsByTheirText)
{
    ChooseFromMenu("Help", "Help");
    const AccessibleWindow viewer = WaitForMainWindowWhere(
        [](const AccessibleWindow& w) { return w.showing("list", "Help topics").has_value(); },
        "a list \"Help topics\" shows");
    EXPECT_TRUE(viewer.showing("list item", "Setting the alarm")) << Describe();
}

TEST_F(ScreenReader, TheReminderFieldIsNamedByItsPrompt)
{
    ChooseFromMenu("File", "Alarm Message");
    const AccessibleWindow dialog = WaitForMessageDialog();
    EXPECT_TRUE(dialog.showing("text", "Enter alarm text.  Eg. \"Switch off stove\""))
        << dialog.describe();
}

} // namespace
} // namespace quelton::testing
