// A form in its modal loop under a real window manager (openbox on Xvfb): it opens at its
// designed place in its frame, as a dialog of the window it opens over, and stays above that
// window while the user raises or clicks it.
#include "platform/widgets/Form.h"
#include "x11/WindowManagerSteps.h"
#include "x11/XProbe.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace quelton::testing {
namespace {

const QRect OwnerBounds(100, 100, 400, 300);
// Over the owner, but not over all of it: part of the owner stays there to click.
const QRect ModalBounds(250, 180, 220, 150);
const QPoint OnTheOwnerOnly(130, 200);

std::uint32_t NativeWindow(TForm& form)
{
    return static_cast<std::uint32_t>(form.winId());
}

class ModalFormUnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Probe.connected());
        Owner.SetBounds(OwnerBounds.x(), OwnerBounds.y(), OwnerBounds.width(),
                        OwnerBounds.height());
        Owner.show();
        ASSERT_TRUE(RunUntil([&] { return Settled(Owner, OwnerBounds); }))
            << "the owner did not open at its place; " << Describe();
        Modal.SetBorderIcons(Qt::WindowCloseButtonHint);
        Modal.SetBounds(ModalBounds.x(), ModalBounds.y(), ModalBounds.width(),
                        ModalBounds.height());
    }

    // On screen at the bounds, the form agreeing, and nothing left for it to act on.
    bool Settled(TForm& form, const QRect& outer)
    {
        const std::uint32_t window = NativeWindow(form);
        return Probe.isViewable(window) && Probe.outerRect(window) == outer &&
               form.frameGeometry() == outer && !WindowSystemChangePending(form);
    }

    std::string Describe()
    {
        const std::uint32_t owner = NativeWindow(Owner);
        const std::uint32_t modal = NativeWindow(Modal);
        std::ostringstream out;
        out << "owner: frame " << Text(Probe.outerRect(owner))
            << (Probe.isViewable(owner) ? "" : ", unmapped") << "; modal: frame "
            << Text(Probe.outerRect(modal)) << (Probe.isViewable(modal) ? "" : ", unmapped")
            << ", transient for " << (Probe.transientFor(modal) == owner ? "the owner" : "another")
            << (Probe.isStackedAbove(modal, owner) ? ", above" : ", below") << " the owner";
        return out.str();
    }

    // Runs while the modal loop is up: the modal form at its place, above the owner, whatever
    // the user does to the owner.
    void ExpectStaysAboveTheOwner()
    {
        const std::uint32_t owner = NativeWindow(Owner);
        const std::uint32_t modal = NativeWindow(Modal);
        ASSERT_TRUE(RunUntil([&] { return Settled(Modal, ModalBounds); }))
            << "the modal form did not open at its place; " << Describe();
        WindowManagerRoundTrip roundTrip(Probe, modal);
        const auto handled = [&] {
            const std::string failure =
                roundTrip.run([&] { return !WindowSystemChangePending(Modal); });
            ASSERT_EQ(failure, "") << Describe();
        };
        handled();
        EXPECT_EQ(Probe.transientFor(modal), owner) << Describe();
        EXPECT_TRUE(Probe.isStackedAbove(modal, owner)) << Describe();

        struct Case {
            const char* name;
            std::function<void()> raiseOwner;
        };
        const Case cases[] = {
            {"the owner raised by another program", [&] { Probe.raise(owner); }},
            {"the owner activated, as from the taskbar", [&] { Probe.activate(owner); }},
            {"the owner clicked", [&] { PointerTo(OnTheOwnerOnly, "click"); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.raiseOwner();
            handled();
            EXPECT_TRUE(Probe.isStackedAbove(modal, owner)) << Describe();
            EXPECT_TRUE(Settled(Modal, ModalBounds)) << Describe();
        }
    }

    XProbe Probe;
    TForm Owner;
    TForm Modal;
};

TEST_F(ModalFormUnderWindowManager, StaysAtItsPlaceAboveTheWindowItOpensOver)
{
    // A dialog the program shows again and again (at each ringing) is the same each time.
    for (const char* showing : {"first showing", "second showing"}) {
        SCOPED_TRACE(showing);
        QTimer::singleShot(0, &Modal, [&] {
            ExpectStaysAboveTheOwner();
            Modal.SetModalResult(mrOk);
        });
        EXPECT_EQ(Modal.ExecModalLoop(), mrOk);
        EXPECT_FALSE(Modal.isVisible());
    }
    // Shown again without the loop, it is a window of its own again, at its place.
    Modal.show();
    EXPECT_TRUE(RunUntil([&] { return Settled(Modal, ModalBounds); })) << Describe();
    EXPECT_EQ(Probe.transientFor(NativeWindow(Modal)), 0u) << Describe();
}

} // namespace
} // namespace quelton::testing
