#pragma once

#include "core/ui/notbuilt.h"
#include "discovery/ui/discoverygrid.h"
#include "services/pagecontroller.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <type_traits>
#include <vector>

class QWidget;

namespace vork {

class DiscoverPage;
class SettingsFile;
namespace gridexport {
class FolderMemory;
}
class UnitServices;
struct Settings;

// What the window does for a page beyond the page's own feature.
class WindowHooks
{
public:
    virtual ~WindowHooks() = default;
    // The log window shows these lines in place of what it held.
    virtual void showInLog(const QStringList &lines) = 0;
    // While on, the page's tab is the only one offered.
    virtual void offerOnly(QWidget *page, bool on) = 0;
    // The DISCOVER page, which carries buttons other features answer (the export of all history).
    virtual DiscoverPage &homePage() = 0;
    // The folder of the last export of this run, whichever grid it was.
    virtual gridexport::FolderMemory &exportFolders() = 0;
};

// What a page's widget is built from.
struct PageContext
{
    UnitServices &services;
    Settings &settings;
    SettingsFile &settingsFile;
    WindowHooks &window;
};

// One page made from its row: the controller it gives the page rules (or none) and its widget.
class PageModule
{
public:
    virtual ~PageModule() = default;
    virtual PageController *controller() { return nullptr; }
    virtual QWidget *widget(PageContext &context, QWidget *parent) = 0;
    // A unit-menu command of the row's own (the unit at ip is current by then); false when not carried out.
    virtual bool unitCommand(GridCommand command, const QString &ip)
    {
        Q_UNUSED(command);
        Q_UNUSED(ip);
        return false;
    }
};

// One row per feature, in tab order. A new page is its feature folder, a row here
// and a line in src/modules.txt.
struct ModuleRow
{
    const char *folder; // its folder under src/
    Page page;          // the tab's caption
    std::unique_ptr<PageModule> (*make)(UnitServices &services); // null: the window builds the page itself
    // The unit menu's commands that lead to this page; offered only while the page has content.
    std::vector<GridCommand> unitMenu;
    bool hasContent;
    // Unit-menu commands the page's feature carries out itself, before any page change.
    std::vector<GridCommand> ownCommands = {};
};

const std::vector<ModuleRow> &moduleRows();

// A page whose widget takes its feature's own controller. Hook, when given, ties the
// typed widget to the window; Command carries out the row's own unit-menu commands.
template <class Controller, class Widget, void (*Hook)(Widget &, WindowHooks &) = nullptr,
          bool (*Command)(Widget &, GridCommand, const QString &) = nullptr>
class TypedPage final : public PageModule
{
public:
    explicit TypedPage(UnitServices &services) : m_controller(std::make_unique<Controller>(services)) {}
    PageController *controller() override { return m_controller.get(); }
    QWidget *widget(PageContext &c, QWidget *parent) override
    {
        auto *w = new Widget(c.services, *m_controller, c.settings, c.settingsFile, parent);
        if constexpr (Hook != nullptr)
            Hook(*w, c.window);
        m_widget = w;
        return w;
    }
    bool unitCommand(GridCommand command, const QString &ip) override
    {
        if constexpr (Command != nullptr)
            return m_widget && Command(*m_widget, command, ip);
        Q_UNUSED(command);
        Q_UNUSED(ip);
        return false;
    }

private:
    std::unique_ptr<Controller> m_controller;
    QPointer<Widget> m_widget;
};

// A page with its rules but not built yet (or none at all: Controller void).
template <class Controller = void>
class PlaceholderPage final : public PageModule
{
public:
    explicit PlaceholderPage(UnitServices &services)
    {
        if constexpr (!std::is_void_v<Controller>)
            m_controller = std::make_unique<Controller>(services);
        else
            Q_UNUSED(services);
    }
    PageController *controller() override { return m_controller.get(); }
    QWidget *widget(PageContext &, QWidget *parent) override { return notBuiltPage(parent); }

private:
    std::unique_ptr<PageController> m_controller;
};

template <class Module>
std::unique_ptr<PageModule> make(UnitServices &services)
{
    return std::make_unique<Module>(services);
}

} // namespace vork
