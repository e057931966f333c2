#include "app/ui/mainwindow.h"

#include "discovery/unicast.h"
#include "core/boundedwait.h"

#include "core/ui/colors.h"
#include "connection/operation.h"
#include "connection/unitselection.h"
#include "core/ports.h"
#include "services/unitservices.h"
#include "app/ui/guioperator.h"
#include "app/ui/hinttiming.h"
#include "app/ui/logwindow.h"
#include "app/ui/optionsdialog.h"
#include "core/ui/pagecontrol.h"
#include "app/ui/pagelist.h"
#include "app/ui/programicon.h"
#include "app/ui/shortcuts.h"
#include "app/ui/toneplayer.h"
#include "core/version.h"
#include "connection/connectionmanager.h"
#include "connection/unitclient.h"
#include "connection/unitcommands.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/unitcolumns.h"
#include "discovery/setip.h"
#include "discovery/factoryreset.h"
#include "discovery/discoverylist.h"
#include "discovery/ui/discoverpage.h"
#include "discovery/ui/discoverylisttab.h"
#include "discovery/ui/setiptab.h"
#include "discovery/ui/discoverygrid.h"
#include "discovery/ui/discoverygridmodel.h"
#include "discovery/ui/interfaceselector.h"
#include "tools/ping.h"
#include "tools/pingtool.h"
#include "tools/telnetlogin.h"
#include "tools/ui/manualtelnetpage.h"
#include "tools/ui/pingwidget.h"
#include "tools/ui/telnetconsolewindow.h"
#include "unit/announcement.h"
#include "unit/unittable.h"

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace vork {

namespace {
const QString defaultTheme = QStringLiteral("$000000,$FFFFFF,$80FF00,$804000,$FFFFFF,1,1,1,0");
const QKeySequence logKeys(Qt::CTRL | Qt::Key_L);
const QString showLogHint = withShortcut(QStringLiteral("Show status window"), logKeys);
const QString hideLogHint = withShortcut(QStringLiteral("Hide status window"), logKeys);
} // namespace

MainWindow::MainWindow(const StartOptions &start, const QString &programDir, QWidget *parent)
    : QMainWindow(parent)
    , m_op(new GuiOperator(this, this))
    , m_tonePlayer(new TonePlayer(this))
{
    setWindowTitle(QString::fromLatin1(caption));
    setWindowIcon(programIcon());
    m_tones = std::make_unique<Tones>(m_settings.options, [this](int hz, int ms) { m_tonePlayer->play(hz, ms); });
    m_tones->raiseMute(); // start-up stays silent until the first activation
    connect(m_op, &GuiOperator::toneRequested, this, [this](Tone kind, bool force) { m_tones->play(kind, force); });
    m_op->attachStatusBar(statusBar());

    m_log = new LogWindow(QString::fromLatin1(caption), this);
    connect(m_op, &GuiOperator::logged, m_log->view(), &LogView::appendLine);
    for (const QString &note : start.notes)
        m_op->log(note);

    // Everything that talks to units, configured before anything can send.
    m_services = new UnitServices(*m_op, this);

    m_interfaces = TBroadcast::GetInterfaceList();
    if (m_interfaces.isEmpty())
        m_op->error(QStringLiteral("No Network Interfaces detected!"));

    m_targets = start.targets;

    m_pageRules = std::make_unique<PageRules>(*m_services);
    for (const ModuleRow &row : moduleRows()) {
        m_modules.push_back(row.make ? row.make(*m_services) : nullptr);
        if (PageController *controller = m_modules.back() ? m_modules.back()->controller() : nullptr)
            m_pageRules->add(*controller);
    }

    m_pinger = std::make_unique<IcmpPinger>(*m_op);
    m_pingTool = new PingTool(*m_op, *m_pinger, this);
    m_telnetLogin = new TelnetLogin(*m_op, *m_pingTool, this);
    m_telnetTools = new TelnetTools(*m_op, [this] { return options().WinTelnet; }, this);

    // The pages start from the stored choices.
    readSettings(programDir, start);
    buildPages();
    buildConnection();
    buildCorner();
    buildShortcuts();
    updateUnitActions();
    m_optionsDialog = new OptionsDialog(QString::fromLatin1(caption), *m_tones,
                                        [this](int hz, int ms) { m_tonePlayer->play(hz, ms); }, this);

    applySettings(start);
    m_op->setPanel(Panel::ProgramVersion, ProgramVersion::current().text(true));
    m_op->setPanelHint(int(Panel::ProgramVersion), windowTitle() + QStringLiteral(" version: ") + ProgramVersion::current().fileVersion());
    fitScreen();
    restoreGeometries();
}

void MainWindow::restoreGeometries()
{
    // Where the operator left the windows last time, as long as it is still on a screen.
    const QByteArray main = QByteArray::fromBase64(m_settings.windowGeometry.toLatin1());
    if (!main.isEmpty() && restoreGeometry(main)) {
        const QScreen *here = screen();
        const QRect room = here ? here->availableGeometry() : QRect();
        if (room.isValid() && !room.intersects(frameGeometry()))
            fitScreen();
        else if (room.isValid())
            resize(size().boundedTo(room.size()));
    }
    const QByteArray log = QByteArray::fromBase64(m_settings.logGeometry.toLatin1());
    if (!log.isEmpty())
        m_log->restoreGeometry(log);
}

void MainWindow::fitScreen()
{
    // Never larger than the screen it opens on, whatever the last run left.
    setMinimumSize(minimumWidth, minimumHeight);
    const QScreen *here = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = here ? here->availableGeometry().size() : QSize(1000, 640);
    resize(QSize(1000, 640).boundedTo(room));
}

MainWindow::~MainWindow()
{
    // The page rules hold the controllers by reference.
    m_pageRules.reset();
}

TBroadcast &MainWindow::transport()
{
    return m_services->transport();
}

UnitTable &MainWindow::units()
{
    return m_services->units();
}

DiscoveryCycle &MainWindow::cycle()
{
    return m_services->cycle();
}

ConnectionManager &MainWindow::connection()
{
    return m_services->connections();
}

UnitCommands &MainWindow::unitCommands()
{
    return m_services->commands();
}

void MainWindow::buildPages()
{
    m_pages = new PageControl(this);
    m_discoverPage = new DiscoverPage(*m_op, transport(), units(), cycle(), m_pages);
    m_discoverPage->setPingBar(new PingWidget(*m_pingTool, PingTool::Place::Toolbar, m_discoverPage));
    m_discoverPage->setUnitBar(buildUnitBar());
    m_discoverPage->setExportFolders(&m_exportFolders);
    PageControl *discoverTabs = m_discoverPage->tabs();
    // No tab change while a running operation holds its page (an automatic update).
    discoverTabs->setRequest([this](int, int) { return !m_pageRules->anyHeld(); });
    m_discoverTabs = discoverTabs;
    m_discoverTab = m_discoverTabs->widget(0);
    auto *listTab = new DiscoveryListTab(*m_op, m_services->discoveryList(), units(), m_settings, m_discoverTabs);
    m_listTab = listTab;
    m_discoverTabs->addTab(m_listTab, QStringLiteral("Discover List "));
    connect(&m_services->discoveryList(), &DiscoveryList::emptySearched, this, [this, listTab] {
        m_discoverTabs->setCurrentWidget(m_listTab);
        listTab->focusFirstBox();
    });
    auto *manual = new ManualTelnetPage(*m_telnetLogin, *m_pingTool, m_discoverTabs);
    m_manualTab = manual;
    m_discoverTabs->addTab(manual, QStringLiteral("Manual "));
    connect(manual, &ManualTelnetPage::connectAndRebootRequested, this,
            [this](const QString &address) { m_services->connectAndReboot().run(address); });
    SetIp &setIp = m_services->setIp();
    setIp.setTones(m_tones.get());
    m_discoverTabs->addTab(new SetIpTab(setIp, m_services->factoryReset(), m_discoverTabs),
                           QStringLiteral("Set IP Address "));
    connect(&setIp, &SetIp::showDiscoverTab, this, [this] { m_discoverTabs->setCurrentWidget(m_discoverTab); });
    connect(&setIp, &SetIp::confirmedAt, this,
            [this](const QString &address) { m_discoverPage->grid()->bringUnitIntoView(address); });
    // The factory reset's ping count shows beside the toolbar's ping field, whose address stays as typed.
    if (auto *pingBar = qobject_cast<PingWidget *>(m_discoverPage->pingBar()))
        connect(&m_services->factoryReset(), &FactoryReset::pingCountChanged, pingBar->resultLabel(),
                &QLabel::setText);
    m_autoUpdateTab = notBuiltPage(m_discoverTabs);
    m_discoverTabs->addTab(m_autoUpdateTab, QStringLiteral("Auto Update "));
    PageContext context{*m_services, m_settings, *m_settingsFile, *this};
    for (std::size_t i = 0; i < moduleRows().size(); ++i) {
        PageModule *module = m_modules.at(i).get();
        m_pages->addTab(module ? module->widget(context, m_pages) : m_discoverPage, moduleRows().at(i).page.caption());
    }
    setCentralWidget(m_pages);

    m_pages->setRequest([this](int from, int to) { return m_pageRules->requestChange(pageAt(from), pageAt(to)); });
    connect(m_pages, &QTabWidget::currentChanged, this, &MainWindow::pageChanged);
    connect(m_discoverTabs, &QTabWidget::currentChanged, this, &MainWindow::discoverTabChanged);

    connect(m_discoverPage, &DiscoverPage::useListToggled, this, [this](bool on) { setUseList(on, true); });
    connect(m_discoverPage, &DiscoverPage::discoverOnStartToggled, this, [this](bool on) {
        m_settings.discoverOnStart = on;
        m_settingsFile->writeNow(&Settings::discoverOnStart, on);
    });
    // Column widths follow the texts once a list is complete.
    connect(&cycle(), &DiscoveryCycle::listSorted, this, &MainWindow::applyColumnRule);
    connect(m_discoverPage->sortChoice(), &QComboBox::currentIndexChanged, this,
            [this](int index) { m_settings.sortType = index; });
}

QWidget *MainWindow::buildUnitBar()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 8, 4);
    m_disconnect = new QPushButton(QStringLiteral("Disconnect"), bar);
    m_reboot = new QPushButton(QStringLiteral("Reboot"), bar);
    m_checksum = new QPushButton(QStringLiteral("Checksum"), bar);
    m_checksum->setToolTip(QStringLiteral("Calculate and Display Checksum for selected unit"));
    m_disconnect->setProperty("enabledTip", QStringLiteral("Close the connection to the current unit"));
    m_reboot->setProperty("enabledTip", QStringLiteral("Reboot the current unit"));
    m_checksum->setProperty("enabledTip", m_checksum->toolTip());
    for (QPushButton *b : {m_disconnect, m_reboot, m_checksum})
        layout->addWidget(b);
    layout->addStretch(1);
    m_interfaceSelector = new InterfaceSelector(*m_op, transport(), m_interfaces, bar);
    layout->addWidget(m_interfaceSelector);
    connect(m_interfaceSelector, &InterfaceSelector::picked, this, [this](const QString &address) {
        m_settings.localInterface = address;
        m_settingsFile->writeNow(&Settings::localInterface, address);
    });
    return bar;
}

void MainWindow::buildConnection()
{
    UnitCommands &commands = m_services->commands();
    connect(&commands, &UnitCommands::rebooted, this, [this] { m_pages->requestPage(pageIndex(pages::discover)); });
    m_pingTool->showing = [this] {
        if (m_pages->currentIndex() != pageIndex(pages::discover))
            return PingTool::Showing::Elsewhere;
        if (m_discoverTabs->currentWidget() == m_manualTab)
            return PingTool::Showing::ManualTab;
        return m_discoverTabs->currentWidget() == m_discoverTab ? PingTool::Showing::DiscoverTab
                                                                 : PingTool::Showing::Elsewhere;
    };

    ConnectionManager &connections = m_services->connections();
    connect(&connections, &ConnectionManager::unitActionsEnabled, this, [this](bool on) {
        m_anyConnected = on;
        updateUnitActions();
    });
    // While one operation runs, nothing may start another inside its waits.
    connect(&m_services->operations(), &OperationGate::busyChanged, this, &MainWindow::updateUnitActions);
    // The re-access button follows the unit last connected to.
    connect(&connections, &ConnectionManager::connected, this,
            [this](int) { m_telnetLogin->setLastConnectedIP(m_services->connections().lastConnectedIP()); });
    connect(&connections, &ConnectionManager::unitChanged, this,
            [this](int) { m_discoverPage->grid()->viewport()->update(); });
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_services->connections().closeCurrent(); });
    connect(m_reboot, &QPushButton::clicked, this, [this] { m_services->commands().reboot(); });
    connect(m_checksum, &QPushButton::clicked, this, [this] { m_services->commands().checksum(); });

    DiscoveryGrid *grid = m_discoverPage->grid();
    connect(grid, &DiscoveryGrid::connectRequested, this,
            [this](const QString &ip) { m_services->selection().clickConnect(ip); });
    for (GridCommand c : {GridCommand::Webpage, GridCommand::Telnet, GridCommand::Connect, GridCommand::Disconnect, GridCommand::Reboot,
                          GridCommand::Update, GridCommand::RestartWebpages, GridCommand::RestartTelnet,
                          GridCommand::RestartRemoteAccess, GridCommand::CreateArchive, GridCommand::RestoreArchive,
                          GridCommand::DeleteArchive, GridCommand::CompareArchive, GridCommand::RamSpeedZero,
                          GridCommand::RamSpeedOne, GridCommand::EnableSafeMode, GridCommand::DisableSafeMode})
        grid->setCommandEnabled(c, true);
    grid->setCommandEnabled(GridCommand::SyncTime, true);
    // A command that leads to a page only once the page has content: no unit mode for an empty page.
    for (const ModuleRow &row : moduleRows()) {
        for (GridCommand c : row.unitMenu)
            grid->setCommandEnabled(c, row.hasContent);
        for (GridCommand c : row.ownCommands)
            grid->setCommandEnabled(c, row.hasContent);
    }
    connect(m_discoverPage, &DiscoverPage::syncSelectedRequested, this, [this] {
        if (m_services->unicast().syncSelected(dtpackFromDateTime(QDateTime::currentDateTime())) > 0)
            cycle().start();
    });
    connect(m_discoverPage, &DiscoverPage::restartDiscoveryRequested, this,
            [this] { m_services->unicast().restartRemoteDiscovery(); });
    connect(grid, &DiscoveryGrid::commandTriggered, this,
            [this](GridCommand c, const QString &ip) { gridCommand(int(c), ip); });
}

void MainWindow::updateUnitActions()
{
    const bool busy = m_services->operations().busy();
    const bool on = m_anyConnected && !busy;
    // A greyed button says what it waits for.
    const QString why = busy ? QStringLiteral("Wait: ") + m_services->operations().running() + QStringLiteral(" is running")
                             : QStringLiteral("Connect to a unit first: click its description in the list");
    for (QPushButton *b : {m_disconnect, m_reboot, m_checksum}) {
        b->setEnabled(on);
        b->setToolTip(on ? b->property("enabledTip").toString() : why);
    }
}

void MainWindow::gridCommand(int command, const QString &ip)
{
    const auto c = GridCommand(command);
    if (datagramCommand(command, ip))
        return;
    // The console is a connection of its own: the current unit stays as it is.
    if (c == GridCommand::Telnet) {
        m_telnetTools->openTelnet(ip);
        return;
    }
    // The page the command leads to, if any.
    int target = -1;
    for (std::size_t i = 0; i < moduleRows().size(); ++i) {
        const std::vector<GridCommand> &menu = moduleRows().at(i).unitMenu;
        if (std::find(menu.begin(), menu.end(), c) != menu.end())
            target = int(i);
    }
    // The commands that need the unit's connection; the others only make it current.
    static const QList<GridCommand> needConnection = {GridCommand::Configure, GridCommand::ShowInfo,
                                                      GridCommand::Monitor,   GridCommand::History,
                                                      GridCommand::GotoTimeSetup, GridCommand::Connect};
    UnitSelection &selection = m_services->selection();
    if (!selection.prepareMenuUnit(ip, c == GridCommand::Disconnect, needConnection.contains(c)))
        return;
    // A feature's own command runs first; one that leads to no page ends there, with no mode change.
    for (std::size_t i = 0; i < moduleRows().size(); ++i) {
        const std::vector<GridCommand> &own = moduleRows().at(i).ownCommands;
        if (std::find(own.begin(), own.end(), c) == own.end() || !m_modules.at(i))
            continue;
        const bool done = m_modules.at(i)->unitCommand(c, ip);
        if (!done || target < 0)
            return;
    }
    if (c == GridCommand::SyncTime) {
        const int index = units().findByIP(ip);
        if (index >= 0) {
            m_services->unicast().syncClock(units().unit(index), dtpackFromDateTime(QDateTime::currentDateTime()));
            wait::delay(100);
            m_services->unicast().query(ip);
        }
    }
    if (target >= 0) {
        m_pages->requestPage(target);
        return;
    }
    switch (c) {
    case GridCommand::Webpage:
        QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + ip + QLatin1Char('/')));
        break;
    case GridCommand::Disconnect:
        selection.disconnectUnit(ip);
        return;
    default:
        break;
    }
    // The page that is showing takes the new current unit into its mode.
    const Page page = m_pageRules->current();
    m_pageRules->changed(page, page);
}

bool MainWindow::datagramCommand(int command, const QString &ip)
{
    // Commands by datagram need no connection; they act on the right-clicked unit.
    UnicastCommands &unicast = m_services->unicast();
    const auto c = GridCommand(command);
    static const QHash<int, char> ram = {{int(GridCommand::RamSpeedZero), '0'},
                                         {int(GridCommand::RamSpeedOne), '1'},
                                         {int(GridCommand::EnableSafeMode), 'e'},
                                         {int(GridCommand::DisableSafeMode), 'd'}};
    static const QHash<int, char> archive = {{int(GridCommand::CreateArchive), 'a'},
                                             {int(GridCommand::RestoreArchive), 'r'},
                                             {int(GridCommand::DeleteArchive), 'd'},
                                             {int(GridCommand::CompareArchive), 'c'}};
    static const QHash<int, char> services = {{int(GridCommand::RestartWebpages), 'w'},
                                              {int(GridCommand::RestartTelnet), 't'},
                                              {int(GridCommand::RestartRemoteAccess), 'r'}};
    if (ram.contains(command)) {
        unicast.ramRequest(ip, ram.value(command));
        return true;
    }
    if (archive.contains(command)) {
        unicast.archiveRequest(ip, archive.value(command));
        return true;
    }
    if (services.contains(command)) {
        unicast.restartService(ip, services.value(command));
        return true;
    }
    if (c == GridCommand::Update) {
        // The row refreshes from the unit's answer to a query of its own.
        m_tones->raiseMute();
        m_services->cycle().expectUnicastAnswer(ip);
        transport().sendTo(ip, unicast::query());
        QTimer::singleShot(1500, this, [this] { m_tones->lowerMute(); });
        return true;
    }
    if (c == GridCommand::Reboot) {
        const int index = units().findByIP(ip);
        if (index < 0 || m_op->ask(QStringLiteral("Are you sure you want to reboot unit ") + ip + QLatin1Char('?'))
                             != Answer::Yes)
            return true;
        const int again = units().findByIP(ip);
        if (again >= 0)
            unicast.reboot(units().unit(again));
        return true;
    }
    return false;
}

void MainWindow::setPinger(std::unique_ptr<Pinger> pinger)
{
    m_services->setPinger(std::move(pinger));
}

int MainWindow::pageIndex(Page page) const
{
    const std::vector<ModuleRow> &rows = moduleRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows.at(i).page == page)
            return int(i);
    return -1;
}

Page MainWindow::pageAt(int index) const
{
    const std::vector<ModuleRow> &rows = moduleRows();
    return index >= 0 && std::size_t(index) < rows.size() ? rows.at(std::size_t(index)).page : Page();
}

void MainWindow::showInLog(const QStringList &lines)
{
    m_log->view()->clear();
    for (const QString &line : lines)
        m_log->view()->appendLine(line);
}

void MainWindow::offerOnly(QWidget *page, bool on)
{
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, !on || m_pages->widget(i) == page);
}

void MainWindow::buildCorner()
{
    auto *corner = new QWidget(m_pages);
    auto *layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 4, 0);
    m_optionsButton = new QToolButton(corner);
    m_optionsButton->setText(QStringLiteral("Options"));
    m_optionsButton->setObjectName(QStringLiteral("optionsButton"));
    m_beep = new QToolButton(corner);
    m_beep->setText(QStringLiteral("Beep"));
    m_beep->setCheckable(true);
    m_beep->setToolTip(QStringLiteral("Event feedback beep on/off toggle"));
    m_beep->setObjectName(QStringLiteral("beepToggle"));
    m_logButton = new QToolButton(corner);
    m_logButton->setText(QStringLiteral("Log"));
    m_logButton->setCheckable(true);
    m_logButton->setToolTip(showLogHint);
    m_logButton->setObjectName(QStringLiteral("logButton"));
    layout->addWidget(m_optionsButton);
    layout->addWidget(m_beep);
    layout->addWidget(m_logButton);
    m_pages->setCornerWidget(corner, Qt::TopRightCorner);

    connect(m_optionsButton, &QToolButton::clicked, this, &MainWindow::openOptions);
    connect(m_beep, &QToolButton::toggled, this, [this](bool on) { setBeep(on, true); });
    connect(m_logButton, &QToolButton::toggled, this, [this](bool on) { m_log->setVisible(on); });
    connect(m_log, &LogWindow::visibilityChanged, this, [this](bool visible) {
        const QSignalBlocker block(m_logButton);
        m_logButton->setChecked(visible);
        m_logButton->setToolTip(visible ? hideLogHint : withShortcut(QStringLiteral("Show Status window"), logKeys));
        if (visible)
            setLogUnread(false);
    });
    connect(m_op, &GuiOperator::attentionNeeded, this, [this] { setLogUnread(!m_log->isVisible()); });
}

void MainWindow::readSettings(const QString &programDir, const StartOptions &start)
{
    QString why;
    const QString path = SettingsFile::locate(programDir, start.settingsPath, &why);
    m_settingsFile = std::make_unique<SettingsFile>(*m_op, path);
    m_settingsFile->read(m_settings);
    m_op->log(why + path);
}

void MainWindow::applySettings(const StartOptions &start)
{
    // The interface last chosen, while it is still there (the selector bound the first one).
    m_interfaceSelector->applyStored(m_settings.localInterface);
    transport().setLocalPort(m_settings.localPort);
    transport().setTimeOut(m_settings.wait);
    m_discoverPage->markTransportChoices();

    // The stored list, unless the command line names this run's list; a list that cannot be read
    // clears the start-up mark.
    DiscoveryList &list = m_services->discoveryList();
    if (m_settings.loadOnStart && m_targets.isEmpty()
        && !list.load(DiscoveryList::resolve(m_settings.loadOnStartFile))) {
        m_settings.loadOnStart = false;
        m_settings.options.LoadListOnStart = false;
        qobject_cast<DiscoveryListTab *>(m_listTab)->loadOnStartAction()->setChecked(false);
    }
    if (!m_targets.isEmpty())
        list.setEntries(m_targets);
    // Addresses named on the command line are this run's search, whatever the stored toggle says;
    // the stored choice stays as it was unless the operator changes it.
    const bool storedUseList = m_settings.useList;
    setUseList(storedUseList || !m_targets.isEmpty(), false);
    m_settings.useList = storedUseList;
    setBeep(m_settings.beep, false);
    m_discoverPage->setDiscoverOnStart(m_settings.discoverOnStart);
    m_discoverPage->setSearchHintVisible(!m_settings.discoverOnStart);
    m_discoverPage->setSortChoice(m_settings.sortType);

    DiscoveryGridModel &model = m_discoverPage->gridModel();
    if (start.eipColor)
        model.setModel1Color(toQColor(*start.eipColor));
    if (start.stdColor)
        model.setModel0Color(toQColor(*start.stdColor));
    model.setColors(m_settings.colors);
    model.setOptions(m_settings.options);
}

void MainWindow::setUseList(bool on, bool write)
{
    m_settings.useList = on;
    m_settings.options.UseList = on;
    cycle().setUseList(on);
    m_discoverPage->setUseList(on);
    m_discoverTabs->setTabVisible(m_discoverTabs->indexOf(m_listTab), on);
    if (write) {
        m_tones->play(Tone::Button);
        m_settingsFile->writeNow(&Settings::useList, on);
        // Nothing to search yet: the list's tab, ready for the first entry.
        if (on && m_services->discoveryList().isEmpty()) {
            m_discoverTabs->setCurrentWidget(m_listTab);
            qobject_cast<DiscoveryListTab *>(m_listTab)->focusFirstBox();
        }
    }
}

void MainWindow::setBeep(bool on, bool write)
{
    m_settings.beep = on;
    m_settings.options.Feedback = on;
    m_tones->setBeep(on);
    {
        const QSignalBlocker block(m_beep);
        m_beep->setChecked(on);
    }
    if (write)
        m_settingsFile->writeNow(&Settings::beep, on);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    m_discoverPage->gridModel().setColors(m_settings.colors);
    if (!m_activated)
        QTimer::singleShot(0, this, &MainWindow::firstActivation);
}

void MainWindow::firstActivation()
{
    if (m_activated)
        return;
    m_activated = true;
    HintTiming::install(*qApp);
    m_tones->lowerMute();
    if (!m_settingsFile->existed()) {
        GridColors colors;
        parseTheme(defaultTheme, colors);
        m_settings.colors = colors;
        m_discoverPage->gridModel().setColors(colors);
    }
    if (m_pages->currentIndex() == pageIndex(pages::discover) && units().isEmpty() && m_settings.discoverOnStart)
        cycle().start();
}

void MainWindow::openOptions()
{
    m_tones->play(Tone::Button);
    MainToggles toggles;
    toggles.beep = m_settings.beep;
    toggles.autoDiscover = m_settings.discoverOnStart;
    toggles.useList = m_settings.useList;
    toggles.loadListOnStart = m_settings.loadOnStart;
    toggles.listFile = m_settings.loadOnStartFile;
    if (m_optionsDialog->run(m_settings.options, toggles) == QDialog::Accepted) {
        const MainToggles back = MainToggles::fromOptions(m_settings.options);
        if (back.beep != m_settings.beep)
            setBeep(back.beep, true);
        if (back.autoDiscover != m_settings.discoverOnStart) {
            m_settings.discoverOnStart = back.autoDiscover;
            m_discoverPage->setDiscoverOnStart(back.autoDiscover);
            m_settingsFile->writeNow(&Settings::discoverOnStart, back.autoDiscover);
        }
        if (back.useList != m_settings.useList)
            setUseList(back.useList, true);
        m_settings.loadOnStart = back.loadListOnStart;
        m_settings.loadOnStartFile = back.listFile;
    }
    m_discoverPage->gridModel().setOptions(m_settings.options);
    m_discoverPage->grid()->viewport()->update();
}

void MainWindow::pageChanged(int index)
{
    if (m_forcingPage)
        return;
    const int from = m_currentPage;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    const int shown = pageIndex(m_pageRules->changed(pageAt(from), pageAt(index)));
    statusBar()->update();
    m_currentPage = shown;
    if (shown != index) {
        m_forcingPage = true;
        m_pages->setCurrentIndex(shown);
        m_forcingPage = false;
    }
}

void MainWindow::discoverTabChanged(int index)
{
    // The automatic update keeps its selection through a rediscovery and a disconnect.
    QWidget *tab = m_discoverTabs->widget(index);
    if (tab == m_listTab)
        qobject_cast<DiscoveryListTab *>(m_listTab)->focusFirstBox();
    if (tab == m_manualTab)
        m_telnetLogin->setLastConnectedIP(m_services->connections().lastConnectedIP());
    const bool autoUpdate = tab == m_autoUpdateTab;
    units().setSelectionHeld(autoUpdate);
    m_discoverPage->setPanelTall(autoUpdate);
    if (autoUpdate)
        m_discoverPage->grid()->setColumnWidth(unitcolumns::Ver, 55);
}

Settings MainWindow::collectExitSettings() const
{
    Settings s = m_settings;
    s.localPort = m_services->transport().LocalPort();
    s.wait = m_services->transport().TimeOut();
    s.sortType = static_cast<int>(m_services->cycle().sortOrder());
    s.windowGeometry = QString::fromLatin1(saveGeometry().toBase64());
    s.logGeometry = QString::fromLatin1(m_log->saveGeometry().toBase64());
    return s;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    const bool connected = m_services->connections().isOpen(units().current());
    if (connected) {
        const QString refusal = m_pageRules->closeRefusal();
        if (!refusal.isEmpty()) {
            m_op->actionFailed(refusal);
            event->ignore();
            return;
        }
    }
    // Work a close would cut short is the operator's call, unless the system asked for the close.
    if (const QString running = m_pageRules->runningWork(); !running.isEmpty() && !m_closingForSignal) {
        if (m_op->ask(running + QStringLiteral(" Close the program anyway?")) != Answer::Yes) {
            event->ignore();
            return;
        }
    }
    m_op->setBusy(true);
    m_services->connections().closeCurrent();
    m_settingsFile->writeAtExit(collectExitSettings());
    // The operator's list is kept for the next run; a list from --targets belongs to this run only.
    if (m_targets.isEmpty() && !m_services->discoveryList().isEmpty()
        && QDir().mkpath(DiscoveryList::dataFolder()))
        m_services->discoveryList().save(DiscoveryList::defaultFile(), false);
    m_op->setBusy(false);
    m_log->close();
    event->accept();
}

bool MainWindow::closeForSignal()
{
    m_closingForSignal = true;
    const bool closed = close();
    m_closingForSignal = false;
    return closed;
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    applyColumnRule();
}

void MainWindow::applyColumnRule()
{
    DiscoveryGrid *grid = m_discoverPage->grid();
    QAbstractItemModel *model = grid->model();
    const int columns = model->columnCount();
    if (width() < narrowWidth) {
        grid->applyInitialWidths();
        return;
    }
    // Descriptions may be drawn bold (the connected unit, the row under the pointer); headers are bold.
    QFont bold = grid->font();
    bold.setBold(true);
    const QFontMetrics plain(grid->font());
    const QFontMetrics strong(bold);
    int used = 0;
    QList<int> widths;
    for (int c = 0; c < columns; ++c) {
        const QFontMetrics &cells = c == unitcolumns::Description ? strong : plain;
        // Texts are shortened when wider than the cell less 10 px; two columns also hold a 7 px mark.
        const int room = 12 + ((c == unitcolumns::Ver || c == unitcolumns::RunTime) ? 8 : 0);
        int w = strong.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + room;
        for (int r = 0; r < model->rowCount(); ++r)
            w = qMax(w, cells.horizontalAdvance(model->index(r, c).data().toString()) + room);
        w = qMax(w, 10);
        widths << w;
        used += w;
    }
    const int left = grid->width() - used - 20 - 2 * columns;
    const int share = columns > 0 && left >= columns ? left / columns : 0;
    for (int c = 0; c < columns; ++c)
        grid->setColumnWidth(c, widths.at(c) + share);
}

} // namespace vork
