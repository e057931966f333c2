#pragma once

#include "services/unitmode.h"

#include <functional>
#include <utility>

namespace vork {

class UnitServices;
struct udppack;

// Setup mode on the current unit while the SETUP page shows, with what belongs to it:
// the upload of the unit's setup record, the " Setup Upload" option that runs it as
// soon as the mode is on, and whether a download switched DHCP on.
class SetupMode : public UnitMode
{
public:
    // How long the setup record may take to follow the acknowledgement of 'U'.
    static constexpr int setupRecordWaitMs = 3000;

    explicit SetupMode(UnitServices &services) : m_services(services) {}

    bool enter() override;
    bool leave(Page to) override;

    // 'U' on the connected current unit: returns once its record came (or not).
    bool uploadSetup();
    bool upload(udppack &unit);

    // Run the setup upload as soon as setup mode is on: a fixed choice, or one read each
    // time the mode is entered (the window's live option).
    void setUploadOption(bool on)
    {
        m_uploadOption = [on] { return on; };
    }
    void followUploadOption(std::function<bool()> option) { m_uploadOption = std::move(option); }
    // A setup download switched DHCP on, so a reboot must search the whole network;
    // every page change clears it.
    void setDhcpSwitched(bool on) { m_dhcpSwitched = on; }
    bool dhcpSwitched() const { return m_dhcpSwitched; }

private:
    udppack *connectedCurrent() const;

    UnitServices &m_services;
    std::function<bool()> m_uploadOption = [] { return false; };
    bool m_dhcpSwitched = false;
};

} // namespace vork
