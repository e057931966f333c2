#pragma once

#include "connection/unitlink.h"

#include <QDateTime>
#include <QString>

namespace vork {

class UnitServices;

// The unit's clock from the SETUP page: 'T' asks for it (the 'T' reply
// brings it), 't' with 8 bytes and a second acknowledgement sets it.
class SetupClock
{
public:
    static constexpr int ackSeconds = 3;

    explicit SetupClock(UnitServices &services) : m_services(services) {}

    // 'T' acknowledged; the clock follows as a reply.
    bool read();
    // How a clock setting went: where it stopped, and the unit's answer there.
    struct SetOutcome
    {
        enum class Step { NotSent, Command, Block, Done };
        Step step = Step::NotSent; // NotSent: invalid time, no connected unit, or another operation runs
        AckResult answer = AckResult::Closed;
        bool ok() const { return step == Step::Done; }
    };

    // The clock set to t and confirmed by the unit. An invalid time sends nothing.
    bool set(const QDateTime &t) { return setClock(t).ok(); }
    SetOutcome setClock(const QDateTime &t);

private:
    UnitServices &m_services;
};

} // namespace vork
