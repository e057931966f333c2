#pragma once

#include "netstat/netstatrequest.h"
#include "services/pagecontroller.h"

namespace vork {

namespace pages {
inline constexpr Page netstat{"NS"};
} // namespace pages

class UnitServices;

// The NS page's side of the page rules: entering it asks the current unit for
// its table; its table borrows the status panels, so leaving it puts the
// current unit's connection back there.
class NetstatPageController : public PageController
{
public:
    explicit NetstatPageController(UnitServices &services) : m_services(services), m_request(services) {}

    NetstatRequest &request() { return m_request; }

    Page page() const override { return pages::netstat; }
    bool allowsChange(Page from, Page to) override;
    void entered(Page from) override;

    static QString panelText(const QString &ip) { return QStringLiteral("Netstat for ") + ip; }

private:
    UnitServices &m_services;
    NetstatRequest m_request;
};

} // namespace vork
