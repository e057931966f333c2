#pragma once

#include "connection/unitlink.h"
#include "services/unitmode.h"

namespace vork {

class UnitServices;
struct udppack;

// History mode on the current unit while the HISTORY page shows.
class HistoryMode : public UnitMode
{
public:
    explicit HistoryMode(UnitServices &services) : m_services(services) {}

    // A short pause first, as the page change gives the unit.
    bool enter() override;
    bool leave(Page to) override;
    // 'H' on this unit, without the pause (a retrieval asking for the mode again).
    AckResult enterOn(udppack &unit);
    // The history quit on this unit.
    AckResult leaveOn(udppack &unit);

private:
    udppack *connectedCurrent() const;

    UnitServices &m_services;
};

} // namespace vork
