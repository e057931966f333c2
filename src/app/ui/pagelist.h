#pragma once

#include "core/ui/notbuilt.h"
#include "discovery/ui/discoverygrid.h"
#include "services/pagecontroller.h"

#include <QStringList>

#include <memory>
#include <type_traits>
#include <vector>

class QWidget;

namespace vork {

class SettingsFile;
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
};

const std::vector<ModuleRow> &moduleRows();

// A page whose widget takes its feature's own controller. Hook, when given, ties the
// typed widget to the window.
template <class Controller, class Widget, void (*Hook)(Widget &, WindowHooks &) = nullptr>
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
        return w;
    }

private:
    std::unique_ptr<Controller> m_controller;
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
