#pragma once

#include "services/pagecontroller.h"

namespace vork {

// A unit mode a feature asks for while its page shows (setup, history, monitor):
// entered when the page opens, left when it is left or the unit's link closes.
class UnitMode
{
public:
    virtual ~UnitMode() = default;
    // True when the unit took the mode.
    virtual bool enter() = 0;
    // to: the page the operator goes to (the page itself when the link closes under it).
    virtual bool leave(Page to) = 0;
};

} // namespace vork
