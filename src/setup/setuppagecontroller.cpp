#include "setup/setuppagecontroller.h"

#include "connection/commandreplies.h"
#include "connection/connectionmanager.h"
#include "connection/unitcommands.h"
#include "services/unitservices.h"

namespace vork {

SetupPageController::SetupPageController(UnitServices &services)
    : m_services(services), m_reply(services.op(), services.connections().replies()), m_setupMode(services)
{
    // A reboot after a download that switched DHCP on cannot know the unit's new address.
    m_services.commands().addressUnknownAfterReboot = [this] { return m_setupMode.dhcpSwitched(); };
}

SetupPageController::~SetupPageController()
{
    m_services.commands().addressUnknownAfterReboot = nullptr;
}

void SetupPageController::pageChanged(Page, Page to)
{
    // After any page change a reboot asks the unit's known address again.
    m_setupMode.setDhcpSwitched(false);
    m_services.replies().setChecksumQuiet(to == pages::setup);
    if (to == pages::setup && m_opening)
        m_opening();
}

void SetupPageController::left(Page to)
{
    m_setupMode.leave(to);
    if (m_mode)
        m_mode(false);
}

void SetupPageController::entered(Page)
{
    const bool on = m_setupMode.enter();
    if (m_mode)
        m_mode(on);
}

void SetupPageController::closingUnit()
{
    m_setupMode.leave(pages::setup);
}

} // namespace vork
