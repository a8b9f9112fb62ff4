// The reminder text: a label that blinks by showing and hiding itself at its own period.
#pragma once

#include "platform/widgets/Label.h"

namespace quelton {

class TBlinklabel : public TLabel {
    Q_OBJECT
public:
    explicit TBlinklabel(QWidget* owner);

    // The blink period in ms; taken once, when the timer starts in Loaded.
    int Blinkinterval() const { return FBlinkinterval; }
    void SetBlinkinterval(int interval) { FBlinkinterval = interval; }

    // While true, the timer runs and each tick flips the label's visibility, the first one a
    // period after blinking was switched on; false stops it with the label left as it is.
    bool Blink() const { return FBlink; }
    void SetBlink(bool blink);

    // After the design has set the label up: makes its timer (not in design state), running
    // while Blink is true.
    void Loaded() override;

private:
    void TimerTick();
    int FBlinkinterval = 450;
    bool FBlink = true;
};

} // namespace quelton
