// The running time display: a label that shows the time of day, refreshed by its own timer.
#pragma once

#include "platform/widgets/DigitLayoutLabel.h"

namespace quelton {

class TTimelabel : public DigitLayoutLabel {
    Q_OBJECT
public:
    explicit TTimelabel(QWidget* owner);

    // After the design has set the label up: starts its timer (not in design state), whose first
    // tick comes 450 ms later and every later one just after the shown text changes.
    void Loaded() override;

private:
    void TimerTick();
    void AimAtNextChange();
};

} // namespace quelton
