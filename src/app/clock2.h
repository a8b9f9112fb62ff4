// The alarm message dialog: a second form, created hidden at start-up, in which the user
// types the reminder that blinks when the alarm rings.
#pragma once

#include "platform/Form.h"

namespace quelton {

class TForm2 : public TForm {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

protected:
    void CreateComponents() override;
};

} // namespace quelton
