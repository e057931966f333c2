#include "netstat/netstatpagecontroller.h"

#include "connection/connectionmanager.h"
#include "core/operator.h"
#include "services/unitservices.h"
#include "unit/unitrules.h"
#include "unit/unittable.h"

namespace vork {

bool NetstatPageController::allowsChange(Page from, Page to)
{
    Q_UNUSED(to);
    if (from != pages::netstat)
        return true;
    Operator &op = m_services.op();
    udppack *unit = m_services.units().current();
    if (unit && m_services.connections().isOpen(unit)) {
        op.setPanel(Panel::Connection, QStringLiteral("Connected to ") + unit->ip);
    } else {
        for (Panel panel : {Panel::Connection, Panel::Version, Panel::Description, Panel::Idle})
            op.setPanel(panel, QString());
    }
    return true;
}

void NetstatPageController::entered(Page from)
{
    Q_UNUSED(from);
    Operator &op = m_services.op();
    const udppack *unit = m_services.units().current();
    m_request.setAvailable(unit != nullptr);
    if (!unit) {
        m_request.send(); // empties the table; nothing goes out
        return;
    }
    op.setPanel(Panel::Connection, panelText(unit->ip));
    op.setPanel(Panel::Version, unit->vnumber);
    op.setPanel(Panel::Description, unit->desc);
    op.setPanel(Panel::Idle, idleText(*unit));
    m_request.send();
}

} // namespace vork
