#include "services/pagerules.h"

#include "connection/connectionmanager.h"
#include "connection/operation.h"
#include "core/operator.h"
#include "services/unitservices.h"
#include "unit/unittable.h"

namespace vork {

PageRules::PageRules(UnitServices &services, QObject *parent) : QObject(parent), m_services(services)
{
    connect(&services.connections(), &ConnectionManager::closingCurrent, this, &PageRules::closingUnit);
}

void PageRules::add(PageController &controller)
{
    if (!m_controllers.contains(&controller))
        m_controllers.append(&controller);
}

void PageRules::remove(PageController &controller)
{
    m_controllers.removeAll(&controller);
}

PageController *PageRules::controller(Page page) const
{
    for (PageController *c : m_controllers)
        if (c->page() == page)
            return c;
    return nullptr;
}

bool PageRules::anyHeld() const
{
    for (const PageController *c : m_controllers)
        if (c->holdsPage())
            return true;
    return false;
}

QString PageRules::closeRefusal() const
{
    for (const PageController *c : m_controllers)
        if (const QString why = c->closeRefusal(); !why.isEmpty())
            return why;
    return {};
}

QString PageRules::runningWork() const
{
    for (const PageController *c : m_controllers)
        if (const QString what = c->runningWork(); !what.isEmpty())
            return what;
    return {};
}

void PageRules::closingUnit()
{
    if (PageController *c = controller(m_current))
        c->closingUnit();
}

bool PageRules::requestChange(Page from, Page to)
{
    if (from == to)
        return true;
    Operator &op = m_services.op();
    // The unit actions of a running operation would go out nested inside it.
    if (m_services.operations().busy()) {
        op.log(OperationGate::refusalText(QStringLiteral("Page change"), m_services.operations().running()));
        return false;
    }

    for (PageController *c : std::as_const(m_controllers))
        if (!c->allowsChange(from, to))
            return false;
    return !anyHeld();
}

Page PageRules::changed(Page from, Page to)
{
    const auto controllers = m_controllers;
    for (PageController *c : controllers)
        c->pageChanged(from, to);

    for (PageController *c : controllers)
        if (c->holdsPage() && c->page() != to)
            return c->page();

    if (from != to && m_services.units().current()) {
        if (PageController *c = controller(from))
            c->left(to);
    }

    m_current = to;
    if (to == pages::discover)
        m_services.units().rebuildLists(true);
    if (PageController *c = controller(to))
        c->entered(from);
    return to;
}

} // namespace vork
