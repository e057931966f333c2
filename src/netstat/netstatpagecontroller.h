#pragma once

#include "services/pagecontroller.h"

namespace vork {

namespace pages {
inline constexpr Page netstat{"NS"};
} // namespace pages

class UnitServices;

// The NS page's side of the page rules: its table borrows the status panels,
// so leaving it puts the current unit's connection back there.
class NetstatPageController : public PageController
{
public:
    explicit NetstatPageController(UnitServices &services) : m_services(services) {}

    Page page() const override { return pages::netstat; }
    bool allowsChange(Page from, Page to) override;

private:
    UnitServices &m_services;
};

} // namespace vork
