#include "app/ui/pagelist.h"

#include "app/ui/helppage.h"
#include "app/ui/shortcuts.h"
#include "discovery/ui/discoverpage.h"
#include "flash/flashpagecontroller.h"
#include "flash/flashrun.h"
#include "flash/ui/flashpage.h"
#include "history/historypagecontroller.h"
#include "history/ui/historyexportflow.h"
#include "history/ui/historypage.h"
#include "monitor/monitorpagecontroller.h"
#include "monitor/ui/monitorpage.h"
#include "netstat/netstatpagecontroller.h"
#include "netstat/ui/netstatpage.h"
#include "setup/setuppagecontroller.h"
#include "setup/ui/setuppage.h"

#include <QWidget>

namespace vork {

namespace {

// Rows a history search found go to the log window; the DISCOVER page's "Export History
// Records" is carried out here.
void historyHooks(HistoryPage &page, WindowHooks &window)
{
    QObject::connect(&page, &HistoryPage::foundRowsWritten, &page,
                     [&window](const QStringList &lines) { window.showInLog(lines); });
    page.exportFlow().setFolders(&window.exportFolders());
    DiscoverPage &home = window.homePage();
    QObject::connect(&home, &DiscoverPage::exportHistoryToggled, &page, &HistoryPage::exportAll);
    QObject::connect(&page, &HistoryPage::exportAllEnded, &home, &DiscoverPage::releaseExportHistory);
}

void monitorHooks(MonitorPage &page, WindowHooks &window)
{
    page.setExportFolders(&window.exportFolders());
}

// While a flash run goes on, its page is the only one offered.
void flashHooks(FlashPage &page, WindowHooks &window)
{
    QObject::connect(&page.run(), &FlashRun::runningChanged, &page,
                     [&window, &page](bool running) { window.offerOnly(&page, running); });
}

// "Show Info": the unit's reader details while it is in monitor mode.
bool monitorCommands(MonitorPage &page, GridCommand command, const QString &ip)
{
    return command == GridCommand::ShowInfo && page.showUnitInfo(ip);
}

// "Goto Time Setup Tab": the unit's clock read, then the page opens on its time tab.
bool setupCommands(SetupPage &page, GridCommand command, const QString &ip)
{
    Q_UNUSED(ip);
    if (command != GridCommand::GotoTimeSetup)
        return false;
    page.gotoTimeTab();
    return true;
}

constexpr Page helpPage{"HELP"};

// The HELP page: so far the keys of the window.
class HelpModule final : public PageModule
{
public:
    explicit HelpModule(UnitServices &) {}
    QWidget *widget(PageContext &, QWidget *parent) override
    {
        QStringList captions;
        for (const ModuleRow &row : moduleRows())
            captions << row.page.caption();
        return new HelpPage(shortcutRows(int(captions.size())), captions, parent);
    }
};

} // namespace

const std::vector<ModuleRow> &moduleRows()
{
    static const std::vector<ModuleRow> rows = {
        {"discovery", pages::discover, nullptr, {}, true},
        {"monitor", pages::monitor, make<TypedPage<MonitorPageController, MonitorPage, monitorHooks, monitorCommands>>,
         {GridCommand::Monitor}, true, {GridCommand::ShowInfo}},
        {"history", pages::history, make<TypedPage<HistoryPageController, HistoryPage, historyHooks>>,
         {GridCommand::History}, true},
        {"flash", pages::flash, make<TypedPage<FlashPageController, FlashPage, flashHooks>>, {}, true},
        {"setup", pages::setup, make<TypedPage<SetupPageController, SetupPage, nullptr, setupCommands>>,
         {GridCommand::Configure, GridCommand::GotoTimeSetup}, true, {GridCommand::GotoTimeSetup}},
        {"netstat", pages::netstat, make<TypedPage<NetstatPageController, NetstatPage>>, {GridCommand::Netstat}, true},
        {"app", helpPage, make<HelpModule>, {}, false},
    };
    return rows;
}

} // namespace vork
