#include "monitor/monitorpagecontroller.h"

#include "core/operator.h"
#include "services/unitservices.h"
#include "unit/unittable.h"

namespace vork {

MonitorPageController::MonitorPageController(UnitServices &services)
    : m_services(services), m_session(services), m_photoEyes(services), m_forceRead(services)
{
}

QString MonitorPageController::runningWork() const
{
    UnitTable &units = m_services.units();
    for (int i = 0; i < units.count(); ++i)
        if (units.unit(i).Monitor)
            return QStringLiteral("A monitor session is running.");
    return {};
}

bool MonitorPageController::allowsChange(Page from, Page to)
{
    if (from != pages::monitor || to == pages::monitor || !m_forceRead.testRunning())
        return true;
    if (m_leaveRefused)
        m_leaveRefused();
    m_services.op().warning(ForceRead::leaveRefusalText());
    return false;
}

void MonitorPageController::entered(Page)
{
    m_session.enter();
}

void MonitorPageController::left(Page to)
{
    m_photoEyes.stop();
    m_session.leave(to);
}

void MonitorPageController::closingUnit()
{
    m_photoEyes.stop();
    m_forceRead.stopTest();
    m_session.leave(pages::monitor);
}

} // namespace vork
