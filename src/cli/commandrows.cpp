#include "cli/commandtable.h"

#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/unitpassword.h"
#include "core/ports.h"
#include "discovery/broadcast.h"
#include "discovery/discoverylist.h"
#include "history/historyretrieval.h"
#include "tools/pingtool.h"

#include <QJsonDocument>
#include <QTextStream>

// The rows of the command table, one per command, in the order "vork help" lists them.

namespace vork::cli {

namespace {

int noArguments(const CommandCall &call)
{
    return call.args.isEmpty() ? exitOk : call.usage(QStringLiteral("takes no arguments"));
}

int interfaces(const CommandCall &)
{
    const QStringList list = TBroadcast::GetInterfaceList();
    if (list.isEmpty()) {
        QTextStream(stderr) << "vork interfaces: no IPv4 interface is up\n";
        return exitLocal;
    }
    QTextStream out(stdout);
    for (const QString &a : list)
        out << a << '\n';
    return exitOk;
}

int listCommandsValidate(const CommandCall &call)
{
    if (!call.args.isEmpty() || !call.isSet("json")) {
        QTextStream(stderr) << "usage: vork commands --json (vork commands --help)\n";
        return exitUsage;
    }
    return exitOk;
}

int listCommands(const CommandCall &)
{
    QTextStream(stdout) << QJsonDocument(commandsJson()).toJson(QJsonDocument::Indented);
    return exitOk;
}

int completionValidate(const CommandCall &call)
{
    if (call.args != QStringList{QStringLiteral("bash")}) {
        QTextStream(stderr) << "vork completion: SHELL must be bash (vork completion --help)\n";
        return exitUsage;
    }
    return exitOk;
}

int completion(const CommandCall &)
{
    QTextStream(stdout) << completionScript();
    return exitOk;
}

int manpage(const CommandCall &)
{
    QTextStream(stdout) << manualPage();
    return exitOk;
}

QList<CommandRow> buildRows()
{
    QList<CommandRow> rows;
    rows.append(CommandRow{
        {QStringLiteral("discover")},
        QStringLiteral("discovery"),
        QStringLiteral(""),
        QStringLiteral("run one discovery cycle and list the units"),
        QStringLiteral("Runs one discovery cycle and prints one line per unit with the discovery list's columns\n"
                       "(tab-separated: description, version, build date, IP, MAC, readers, flash, date, time,\n"
                       "run time, boot loader, connections). Text from units is printed with control characters\n"
                       "escaped (\\xNN). Units that answer with a deficient announcement, or that do not fit the\n"
                       "table, are reported on stderr. Exit status 0 when a unit answered, 1 when none did."),
        {QCommandLineOption(QStringLiteral("to"),
                            QStringLiteral("Send the query to ENTRY instead of the limited broadcast: an address, a\n"
                                           "wildcard (10.1.2.*: .1 to .254) or a range (10.1.2.10:40). Repeatable,\n"
                                           "comma-separated; further arguments are entries too."),
                            QStringLiteral("ENTRY")),
         QCommandLineOption(QStringLiteral("list"),
                            QStringLiteral("Send the query to every entry of a discovery list FILE (one entry a line)."),
                            QStringLiteral("FILE")),
         QCommandLineOption(QStringLiteral("scan"),
                            QStringLiteral("Query the addresses of --to and --list one at a time, paced (--pace).")),
         QCommandLineOption(QStringLiteral("pace"), QStringLiteral("Pause between the queries of --scan in ms (default 100)."),
                            QStringLiteral("MS"), QString::number(DiscoveryList::scanIntervalMs)),
         QCommandLineOption(QStringLiteral("wait"), QStringLiteral("Listening window in ms (default 500)."),
                            QStringLiteral("MS"), QStringLiteral("500")),
         QCommandLineOption(QStringLiteral("local-ip"), QStringLiteral("Local interface address to bind."),
                            QStringLiteral("ADDRESS")),
         QCommandLineOption(QStringLiteral("local-port"),
                            QStringLiteral("Local UDP port (default 0: chosen by the system)."), QStringLiteral("PORT"),
                            QStringLiteral("0")),
         QCommandLineOption(QStringLiteral("port"), QStringLiteral("Units' UDP port (default 3010)."),
                            QStringLiteral("PORT"), QString::number(unitUdpPort)),
         QCommandLineOption(QStringLiteral("sort"),
                            QStringLiteral("Order: none, ip, mac, description, readers, model, runtime, version."),
                            QStringLiteral("KEY"), QStringLiteral("none")),
         QCommandLineOption(
             QStringLiteral("sync-clock"),
             QStringLiteral("Set every answering unit's clock to this computer's clock (asks unless --yes).")),
         QCommandLineOption(QStringLiteral("yes"), QStringLiteral("Answer Yes to the --sync-clock question.")),
         QCommandLineOption(QStringLiteral("json"), QStringLiteral("Print a JSON array with every decoded field.")),
         QCommandLineOption(QStringLiteral("header"), QStringLiteral("Print the column headers first.")),
         QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Print log lines to stderr."))},
        {},
        NeedsUnit | NeedsQuestion,
        false,
        discoverValidate,
        discover});
    rows.append(CommandRow{
        {QStringLiteral("list"), QStringLiteral("check")},
        QStringLiteral("discovery"),
        QStringLiteral("FILE"),
        QStringLiteral("print the addresses a discovery list file expands to"),
        QStringLiteral("Reads a discovery list file (one entry a line: an address, a wildcard such as 10.1.2.* or a\n"
                       "range such as 10.1.2.10:40) and prints every address it expands to, in order, one a line.\n"
                       "A file with a line that is no entry, a reversed range or a repeated entry is refused\n"
                       "(status 2), each such line named on stderr; nothing is sent."),
        {},
        {{QStringLiteral("FILE"), QStringLiteral("The discovery list file.")}},
        NeedsNothing,
        false,
        listCheckValidate,
        listCheck});
    rows.append(CommandRow{
        {QStringLiteral("ping")},
        QStringLiteral("tools"),
        QStringLiteral("ADDRESS"),
        QStringLiteral("ICMP echo to a unit: Found / Not Found"),
        QStringLiteral("Sends ICMP echo requests to ADDRESS and prints \"Found\" or \"Not Found\" for each.\n"
                       "Exit status 0 when any echo was answered, 1 when none was, 3 when ICMP is not permitted."),
        {QCommandLineOption(QStringLiteral("timeout"), QStringLiteral("Reply time-out per echo in ms (default 200)."),
                            QStringLiteral("MS"), QString::number(PingTool::pingTimeoutMs)),
         QCommandLineOption(QStringLiteral("count"), QStringLiteral("Number of echoes (default 1)."),
                            QStringLiteral("N"), QStringLiteral("1")),
         QCommandLineOption(QStringLiteral("interval"), QStringLiteral("Pause between echoes in ms (default 1000)."),
                            QStringLiteral("MS"), QStringLiteral("1000")),
         QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Print log lines to stderr."))},
        {{QStringLiteral("ADDRESS"), QStringLiteral("Dotted IPv4 address of the unit.")}},
        NeedsUnit,
        false,
        pingValidate,
        ping});
    rows.append(CommandRow{{QStringLiteral("info")},
                           QStringLiteral("discovery"),
                           QStringLiteral("ADDRESS"),
                           QStringLiteral("ask one unit who it is and print every field"),
                           QStringLiteral("Asks one unit who it is and prints every field of its answer."),
                           {},
                           {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                           NeedsUnit,
                           true,
                           infoValidate,
                           info});
    rows.append(CommandRow{{QStringLiteral("version")},
                           QStringLiteral("discovery"),
                           QStringLiteral("ADDRESS"),
                           QStringLiteral("a unit's firmware version and build date"),
                           QStringLiteral("Prints a unit's firmware version, build date and readers."),
                           {},
                           {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                           NeedsUnit,
                           true,
                           infoValidate,
                           version});
    rows.append(CommandRow{
        {QStringLiteral("clock")},
        QStringLiteral("connection"),
        QStringLiteral("ADDRESS"),
        QStringLiteral("read a unit's clock (--set sets it to this computer's clock)"),
        QStringLiteral("Reads (and with --set, sets) a unit's clock. --zone, --custom and --dst change the unit's\n"
                       "time zone in its setup record first (downloaded after the editor's checks)."),
        {QCommandLineOption(QStringLiteral("set"),
                            QStringLiteral("Set the unit's clock to this computer's clock first.")),
         QCommandLineOption(QStringLiteral("zone"), QStringLiteral("Give the unit standard time zone N (0-84)."),
                            QStringLiteral("N")),
         QCommandLineOption(QStringLiteral("custom"),
                            QStringLiteral("Give the unit a custom zone definition (26 hexadecimal digits)."),
                            QStringLiteral("CODE")),
         QCommandLineOption(QStringLiteral("dst"), QStringLiteral("Daylight saving time on or off."),
                            QStringLiteral("on|off")),
         QCommandLineOption(QStringLiteral("list-zones"), QStringLiteral("Print the standard zones and end.")),
         passwordFileOption()},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
        NeedsUnit | NeedsTcp,
        true,
        clockValidate,
        clock});
    rows.append(CommandRow{
        {QStringLiteral("checksum")},
        QStringLiteral("connection"),
        QStringLiteral("ADDRESS"),
        QStringLiteral("have a unit compute its program checksum (asks unless --yes)"),
        QStringLiteral("Has a unit compute its program checksum (up to a minute) and prints it (asks unless --yes)."),
        {},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
        NeedsUnit | NeedsTcp | NeedsQuestion,
        true,
        checksumValidate,
        checksum});
    rows.append(CommandRow{{QStringLiteral("reboot")},
                           QStringLiteral("connection"),
                           QStringLiteral("ADDRESS"),
                           QStringLiteral("restart a unit (asks unless --yes)"),
                           QStringLiteral("Restarts a unit (asks unless --yes)."),
                           {},
                           {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                           NeedsUnit | NeedsTcp | NeedsQuestion,
                           true,
                           rebootValidate,
                           reboot});
    rows.append(CommandRow{{QStringLiteral("erase")},
                           QStringLiteral("connection"),
                           QStringLiteral("setup|history|persistent ADDRESS"),
                           QStringLiteral("erase on a unit (asks unless --yes)"),
                           QStringLiteral("Erases a unit's setup, history or persistent data (asks unless --yes).\n"
                                          "WHAT is setup, history or persistent."),
                           {},
                           {{QStringLiteral("WHAT"), QStringLiteral("What the command acts on.")},
                            {QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                           NeedsUnit | NeedsTcp | NeedsQuestion,
                           true,
                           eraseValidate,
                           erase});
    rows.append(CommandRow{{QStringLiteral("ram")},
                           QStringLiteral("discovery"),
                           QStringLiteral("zero|one|safe-on|safe-off ADDRESS"),
                           QStringLiteral("RAM speed or safe mode by datagram (asks unless --yes)"),
                           QStringLiteral("Sets a unit's RAM speed or safe mode by datagram (asks unless --yes).\n"
                                          "WHAT is zero, one, safe-on or safe-off."),
                           {},
                           {{QStringLiteral("WHAT"), QStringLiteral("What the command acts on.")},
                            {QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                           NeedsUnit | NeedsQuestion,
                           true,
                           ramValidate,
                           ram});
    rows.append(
        CommandRow{{QStringLiteral("archive")},
                   QStringLiteral("discovery"),
                   QStringLiteral("create|restore|delete|compare ADDRESS"),
                   QStringLiteral("the unit's setup archive (asks unless --yes)"),
                   QStringLiteral("Creates, restores, deletes or compares a unit's setup archive (asks unless --yes).\n"
                                  "WHAT is create, restore, delete or compare. Status 0 only for the unit's \"done\"."),
                   {},
                   {{QStringLiteral("WHAT"), QStringLiteral("What the command acts on.")},
                    {QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                   NeedsUnit | NeedsQuestion,
                   true,
                   archiveValidate,
                   archive});
    rows.append(CommandRow{{QStringLiteral("restart-service")},
                           QStringLiteral("discovery"),
                           QStringLiteral("web|discovery|telnet ADDRESS"),
                           QStringLiteral("restart a service by datagram (asks unless --yes)"),
                           QStringLiteral("Restarts one of a unit's network services by datagram (asks unless --yes).\n"
                                          "WHAT is web, discovery or telnet. The unit does not answer."),
                           {},
                           {{QStringLiteral("WHAT"), QStringLiteral("What the command acts on.")},
                            {QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                           NeedsUnit | NeedsQuestion,
                           true,
                           restartServiceValidate,
                           restartService});
    rows.append(CommandRow{
        {QStringLiteral("reboot-udp")},
        QStringLiteral("discovery"),
        QStringLiteral("ADDRESS"),
        QStringLiteral("restart a unit by datagram, by its MAC (asks unless --yes)"),
        QStringLiteral(
            "Restarts a unit by datagram, addressed by its MAC, without a TCP connection (asks unless --yes)."),
        {},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
        NeedsUnit | NeedsQuestion,
        true,
        rebootUdpValidate,
        rebootUdp});
    rows.append(CommandRow{{QStringLiteral("netstat")},
                           QStringLiteral("netstat"),
                           QStringLiteral("ADDRESS"),
                           QStringLiteral("print a unit's connection table (by datagram)"),
                           QStringLiteral("Asks a unit for its connection table by datagram and prints one line per "
                                          "entry: index, type, port, TCP state, source and destination ports and "
                                          "addresses, tab-separated under a header line. Exits 1 when the unit "
                                          "gives no table within 2 s."),
                           {QCommandLineOption(QStringLiteral("json"),
                                               QStringLiteral("Print one JSON object with every entry."))},
                           {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                           NeedsUnit,
                           true,
                           netstatValidate,
                           netstatTable});
    rows.append(CommandRow{{QStringLiteral("sync-clock")},
                           QStringLiteral("discovery"),
                           QStringLiteral("ADDRESS"),
                           QStringLiteral("set a unit's clock to this computer's by datagram"),
                           QStringLiteral("Sets a unit's clock to this computer's by datagram and prints the "
                                          "clock its answer carries."),
                           {},
                           {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
                           NeedsUnit,
                           true,
                           infoValidate,
                           syncClock});
    rows.append(CommandRow{
        {QStringLiteral("set-ip")},
        QStringLiteral("discovery"),
        QStringLiteral("MAC IP"),
        QStringLiteral("give the unit with MAC a new address (--mask, --gateway, --to LIST); waits for it"),
        QStringLiteral(
            "Gives the unit with MAC its new address IP by datagram, then runs a discovery and waits for the unit\n"
            "to answer from IP with its MAC. Exit 0 only then; 6 when IP already answers a ping (nothing sent);\n"
            "1 when the unit did not confirm. With --to the request and the discovery go to those addresses."),
        {QCommandLineOption(QStringLiteral("mask"), QStringLiteral("Subnet mask (default 255.255.255.0)."),
                            QStringLiteral("M"), QStringLiteral("255.255.255.0")),
         QCommandLineOption(QStringLiteral("gateway"), QStringLiteral("Default gateway (default 0.0.0.0)."),
                            QStringLiteral("G"), QStringLiteral("0.0.0.0"))},
        {{QStringLiteral("MAC"), QStringLiteral("12 hex digits, pairs may be joined by - or :")},
         {QStringLiteral("IP"), QStringLiteral("the unit's new address")}},
        NeedsUnit,
        false,
        setIpValidate,
        setIp});
    rows.last().options += setIpTransportOptions();
    rows.append(CommandRow{
        {QStringLiteral("factory-reset")},
        QStringLiteral("discovery"),
        QStringLiteral("(--mac MAC | ADDRESS)"),
        QStringLiteral("restore a unit's factory defaults (asks unless --yes)"),
        QStringLiteral(
            "Restores a unit's factory defaults: by ADDRESS over its TCP command port (setup mode, erase the setup,\n"
            "reboot), or with --mac by datagram to the limited broadcast (or --to), then a discovery there for that\n"
            "MAC: exit 0 once the unit answers it. Asks unless --yes."),
        {QCommandLineOption(QStringLiteral("mac"), QStringLiteral("The unit's MAC, 12 hex digits (UDP path)."),
                            QStringLiteral("MAC")),
         QCommandLineOption(QStringLiteral("yes"), QStringLiteral("Answer Yes to the question.")),
         QCommandLineOption(QStringLiteral("tcp-port"), QStringLiteral("Units' TCP port (default 3011)."),
                            QStringLiteral("PORT"), QString::number(commandPort))},
        {{QStringLiteral("ADDRESS"), QStringLiteral("the unit's address (TCP path)")}},
        NeedsUnit | NeedsQuestion,
        false,
        factoryResetValidate,
        factoryReset});
    rows.last().options += setIpTransportOptions();
    rows.append(CommandRow{
        {QStringLiteral("monitor")},
        QStringLiteral("monitor"),
        QStringLiteral("ADDRESS..."),
        QStringLiteral("print live records of units in monitor mode until interrupted"),
        QStringLiteral("Puts the units into monitor mode and prints one line per live record until interrupted\n"
                       "(Ctrl+C, SIGTERM), --count records or --seconds; then takes each unit out of monitor mode\n"
                       "and closes its connection."),
        {QCommandLineOption(QStringLiteral("json"), QStringLiteral("One JSON object per record and line.")),
         QCommandLineOption(QStringLiteral("count"), QStringLiteral("Stop after N records."), QStringLiteral("N")),
         QCommandLineOption(
             QStringLiteral("seconds"),
             QStringLiteral("Stop S seconds after the start (finding and switching on the units included)."),
             QStringLiteral("S")),
         QCommandLineOption(QStringLiteral("no-ping"),
                            QStringLiteral("Skip the ICMP reachability check before connecting.")),
         QCommandLineOption(QStringLiteral("wait"),
                            QStringLiteral("How long the units have to answer the query (ms, default 1000)."),
                            QStringLiteral("MS"), QStringLiteral("1000")),
         QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Print log lines to stderr."))},
        {{QStringLiteral("ADDRESS"), QStringLiteral("A unit's IPv4 address (one or more).")}},
        NeedsUnit | NeedsTcp,
        false,
        monitorValidate,
        monitor});
    rows.append(CommandRow{
        {QStringLiteral("photoeyes")},
        QStringLiteral("monitor"),
        QStringLiteral("ADDRESS"),
        QStringLiteral("read a unit's photo eyes once (--watch: until interrupted)"),
        QStringLiteral(
            "Puts a unit into monitor mode and reads its photo eyes (A, B, C of each reader) once, one line\n"
            "per reader; with --watch continuously, one line per reply until interrupted (Ctrl+C, SIGTERM),\n"
            "--count replies or --seconds. Then the unit leaves monitor mode and the connection is closed."),
        {QCommandLineOption(QStringLiteral("watch"), QStringLiteral("Read continuously.")),
         QCommandLineOption(QStringLiteral("json"), QStringLiteral("One JSON object per reply and line.")),
         QCommandLineOption(QStringLiteral("count"), QStringLiteral("With --watch: stop after N replies."),
                            QStringLiteral("N")),
         QCommandLineOption(QStringLiteral("seconds"), QStringLiteral("With --watch: stop after S seconds."),
                            QStringLiteral("S"))},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
        NeedsUnit | NeedsTcp,
        true,
        photoEyesValidate,
        photoEyes});
    rows.append(CommandRow{
        {QStringLiteral("force-read")},
        QStringLiteral("monitor"),
        QStringLiteral("ADDRESS --reader R --label L"),
        QStringLiteral("make a reader read a label (asks unless --yes)"),
        QStringLiteral("Makes a reader of a unit behave as if it had read a label (asks unless --yes): monitor mode,\n"
                       "the force read, out of monitor mode again."),
        {QCommandLineOption(QStringLiteral("reader"), QStringLiteral("The reader, 0-7."), QStringLiteral("R")),
         QCommandLineOption(QStringLiteral("label"), QStringLiteral("The label number, 1-16383."),
                            QStringLiteral("L"))},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
        NeedsUnit | NeedsTcp | NeedsQuestion,
        true,
        forceReadValidate,
        forceRead});
    rows.append(CommandRow{
        {QStringLiteral("events"), QStringLiteral("decode")},
        QStringLiteral("monitor"),
        QStringLiteral("HEX..."),
        QStringLiteral("decode 19-byte event records given as hex (no unit needed)"),
        QStringLiteral("Decodes 19-byte event records given as hex, one record per argument (blanks between digits\n"
                       "allowed), and prints one line per record: kind, reader, date and time, payload fields, text.\n"
                       "A record shorter than 19 bytes reads its missing bytes as zero; bytes past 19 are ignored;\n"
                       "either is noted on stderr."),
        {QCommandLineOption(QStringLiteral("firmware"),
                            QStringLiteral("Alarm texts as a unit of this version gives them (e.g. 5.0.1)."),
                            QStringLiteral("X.Y.Z")),
         QCommandLineOption(QStringLiteral("alarm30-alternative"),
                            QStringLiteral("Alarm 30 details in their second reading (EtherNet/IP unit files).")),
         QCommandLineOption(QStringLiteral("json"), QStringLiteral("Print one JSON object per line."))},
        {{QStringLiteral("HEX"), QStringLiteral("One record as hexadecimal digits."), QStringLiteral("HEX...")}},
        NeedsNothing,
        false,
        eventsValidate,
        events});
    rows.append(CommandRow{
        {QStringLiteral("setup"), QStringLiteral("get")},
        QStringLiteral("setup"),
        QStringLiteral("ADDRESS"),
        QStringLiteral("read a unit's setup record, one field a line (--json: one object)"),
        QStringLiteral("Reads a unit's setup record and prints each field it holds as \"name: value\"\n"
                       "(booleans 0/1, numbers in decimal, tzo in hex, texts escaped)."),
        {QCommandLineOption(QStringLiteral("json"),
                            QStringLiteral("Print one JSON object: the fields, and length (bytes received).")),
         QCommandLineOption(QStringLiteral("out"),
                            QStringLiteral("Also save the record as a configuration file (.vork), at the "
                                           "length the unit's version keeps."),
                            QStringLiteral("FILE")),
         showPasswordOption()},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
        NeedsUnit | NeedsTcp,
        true,
        setupGetValidate,
        setupGet});
    rows.append(CommandRow{
        {QStringLiteral("setup"), QStringLiteral("put")},
        QStringLiteral("setup"),
        QStringLiteral("ADDRESS FILE.vork"),
        QStringLiteral("write a configuration file to a unit (asks unless --yes)"),
        QStringLiteral("Writes a configuration file (.vork, or a .txt dump) to a unit: the file's bytes go over the\n"
                       "unit's own record, the record is checked as the editor checks it, then downloaded; the unit's\n"
                       "second acknowledgement confirms it. Asks first unless --yes."),
        {passwordFileOption()},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")},
         {QStringLiteral("FILE"), QStringLiteral("The configuration file.")}},
        NeedsUnit | NeedsTcp | NeedsQuestion,
        true,
        setupPutValidate,
        setupPut});
    rows.append(CommandRow{
        {QStringLiteral("setup"), QStringLiteral("set")},
        QStringLiteral("setup"),
        QStringLiteral("ADDRESS FIELD=VALUE..."),
        QStringLiteral("change setup fields by name (asks unless --yes)"),
        QStringLiteral("Changes fields of a unit's setup record by name (as vork setup get prints them) and downloads\n"
                       "the record after the editor's checks. Asks first unless --yes."),
        {passwordFileOption()},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")},
         {QStringLiteral("FIELD=VALUE"), QStringLiteral("One or more fields."), QStringLiteral("FIELD=VALUE...")}},
        NeedsUnit | NeedsTcp | NeedsQuestion,
        true,
        setupSetValidate,
        setupSet});
    rows.append(CommandRow{
        {QStringLiteral("setup"), QStringLiteral("diff")},
        QStringLiteral("setup"),
        QStringLiteral("A B"),
        QStringLiteral("compare two setup records (units or .vork files), field by field"),
        QStringLiteral("Compares two setup records field by field and prints each field that differs as\n"
                       "\"name: A -> B\", and the fields a shorter side lacks. Each side is a unit's address or a\n"
                       "configuration file. Exit status as diff(1): 0 equal, 1 different, 2 trouble."),
        {showPasswordOption()},
        {{QStringLiteral("A"), QStringLiteral("An address or a .vork file.")},
         {QStringLiteral("B"), QStringLiteral("An address or a .vork file.")}},
        NeedsUnit | NeedsTcp,
        true,
        setupDiffValidate,
        setupDiff});
    rows.append(CommandRow{
        {QStringLiteral("history"), QStringLiteral("get")},
        QStringLiteral("history"),
        QStringLiteral("ADDRESS"),
        QStringLiteral("retrieve a unit's history records, newest first (--count, --kinds, --json)"),
        QStringLiteral(
            "Retrieves a unit's stored history records, newest first, and prints one line per record\n"
            "(number, reader, kind, date and time, fields, text) or, with --json, one JSON object per line.\n"
            "A progress bar goes to stderr when it is a terminal. If the link drops, the records that\n"
            "arrived are printed and stderr says how many are missing (exit status 1)."),
        {QCommandLineOption(QStringLiteral("json"), QStringLiteral("One JSON object per record and line.")),
         QCommandLineOption(QStringLiteral("count"), QStringLiteral("Records to retrieve, 1-32768 (default 17)."),
                            QStringLiteral("N"), QString::number(HistoryRetrieval::defaultWanted)),
         QCommandLineOption(
             QStringLiteral("kinds"),
             QStringLiteral("Record kinds, comma-separated: errors,labels,diagnostics,alarms (default all)."),
             QStringLiteral("LIST")),
         QCommandLineOption(QStringLiteral("reader"),
                            QStringLiteral("One reader's records, 0-7 (default all readers)."), QStringLiteral("R")),
         QCommandLineOption(QStringLiteral("since"),
                            QStringLiteral("Records from this moment and older: \"YYYY-MM-DD HH:MM\" or YYYY-MM-DD."),
                            QStringLiteral("TIME")),
         QCommandLineOption(QStringLiteral("boot"),
                            QStringLiteral("Boot records too (with --kinds; a first request carries no bit "
                                           "for them, so units send them with a Next request only)."))},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
        NeedsUnit | NeedsTcp,
        true,
        historyGetValidate,
        historyGet});
    {
        const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object (numbers as numbers)."));
        const QCommandLineOption chart(QStringLiteral("chart"),
                                       QStringLiteral("Also draws the report's chart into F (.png or .svg)."),
                                       QStringLiteral("F"));
        const QList<Positional> source{
            {QStringLiteral("ADDRESS|FILE"),
             QStringLiteral("A unit's IPv4 address (all its records are retrieved) or a history file.")}};
        const QString how = QStringLiteral(
            "\nFrom a unit, every record it holds (up to 32767) is retrieved first. Text output: the\n"
            "caption, the column headers and one line per row, tab-separated; --json one object.");
        rows.append(CommandRow{{QStringLiteral("report"), QStringLiteral("errors")},
                               QStringLiteral("history"),
                               QStringLiteral("ADDRESS|FILE"),
                               QStringLiteral("count a unit's error records per code and reader (--json, --chart)"),
                               QStringLiteral("The error report: per error code, the records of each reader, "
                                              "the total and its share.")
                                   + how,
                               {json, chart},
                               source,
                               NeedsUnit | NeedsTcp,
                               true,
                               reportValidate,
                               report});
        rows.append(CommandRow{{QStringLiteral("report"), QStringLiteral("alarms")},
                               QStringLiteral("history"),
                               QStringLiteral("ADDRESS|FILE"),
                               QStringLiteral("count a unit's alarm records per code (--json, --chart)"),
                               QStringLiteral("The alarm report: per alarm code, the records and their share.") + how,
                               {json, chart},
                               source,
                               NeedsUnit | NeedsTcp,
                               true,
                               reportValidate,
                               report});
        rows.append(CommandRow{
            {QStringLiteral("report"), QStringLiteral("reads")},
            QStringLiteral("history"),
            QStringLiteral("ADDRESS|FILE"),
            QStringLiteral("how far apart each reader's label reads are, in groups of N minutes (--interval)"),
            QStringLiteral("The read analysis: the gaps below 100 seconds between consecutive label reads of\n"
                           "each reader, counted in ten groups of N minutes, with the average gap of the fullest\n"
                           "group (ATBR) and its share of the reader's gaps (POAT).")
                + how,
            {json, chart,
             QCommandLineOption(QStringLiteral("interval"), QStringLiteral("Group width in minutes, 1-10 (default 2)."),
                                QStringLiteral("N"), QStringLiteral("2"))},
            source,
            NeedsUnit | NeedsTcp,
            true,
            reportValidate,
            report});
    }
    rows.append(CommandRow{
        {QStringLiteral("history"), QStringLiteral("export")},
        QStringLiteral("history"),
        QStringLiteral("--out FILE.csv ADDRESS"),
        QStringLiteral("retrieve a unit's history and write it as a history export file (--kinds, --count)"),
        QStringLiteral(
            "Asks the unit for its setup, retrieves its history records (all it holds, up to 32767, unless\n"
            "--count says fewer) and writes the history export file: the configuration block (password\n"
            "bytes as zeros), the unit block, the header, a line of empty fields and one line per record,\n"
            "lines ending in CR LF. The file is written whole or not at all. When the retrieval falls short\n"
            "or the setup did not come, the records that came are still written and stderr says what is\n"
            "missing (exit status 1)."),
        {QCommandLineOption(QStringLiteral("out"), QStringLiteral("The file to write."), QStringLiteral("FILE.csv")),
         QCommandLineOption(QStringLiteral("json"), QStringLiteral("One JSON object describing the file written.")),
         QCommandLineOption(QStringLiteral("count"), QStringLiteral("Records to retrieve, 1-32768 (default 32767)."),
                            QStringLiteral("N"), QString::number(HistoryRetrieval::bufferSize - 1)),
         QCommandLineOption(
             QStringLiteral("kinds"),
             QStringLiteral("Record kinds, comma-separated: errors,labels,diagnostics,alarms (default all)."),
             QStringLiteral("LIST"))},
        {{QStringLiteral("ADDRESS"), QStringLiteral("The unit's IPv4 address.")}},
        NeedsUnit | NeedsTcp,
        true,
        historyExportValidate,
        historyExport});
    rows.append(CommandRow{
        {QStringLiteral("history"), QStringLiteral("import")},
        QStringLiteral("history"),
        QStringLiteral("FILE"),
        QStringLiteral("read a history export (.csv) or a unit's text dump (.txt) back (no unit needed)"),
        QStringLiteral(
            "Reads a history export or, for a name holding \".txt\", a unit's text dump, as the window's\n"
            "import does, and prints the unit the file describes (one line, texts escaped), then one line\n"
            "per record as history get prints them; with --json one object per line, the unit first.\n"
            "Fields that are no number read as 0 (--verbose names their lines); at most 32768 records are\n"
            "read. Exit status 3 when the file cannot be read, 1 when a date or time cannot be read (the\n"
            "records before it are printed)."),
        {QCommandLineOption(QStringLiteral("json"), QStringLiteral("One JSON object per line: the unit, then each record.")),
         QCommandLineOption(QStringLiteral("verbose"),
                            QStringLiteral("Print the import's log lines to stderr (fields read as 0, truncation)."))},
        {{QStringLiteral("FILE"), QStringLiteral("The history export or text dump.")}},
        NeedsNothing,
        false,
        historyImportValidate,
        historyImport});
    rows.append(CommandRow{
        {QStringLiteral("history"), QStringLiteral("upload")},
        QStringLiteral("history"),
        QStringLiteral("FILE"),
        QStringLiteral("upload a history export to the FTP account of the settings (no unit needed)"),
        QStringLiteral(
            "Uploads FILE under its own name to the history FTP account: Server, User and Password of\n"
            "the [FTP] section of the desktop program's Vork.ini (or --settings FILE). IPv4, passive\n"
            "mode, TLS when the server offers it. A server given with --server gets no stored user or\n"
            "password. The password is never taken from the command line nor printed. A progress bar\n"
            "goes to stderr when it is a terminal; a failure says why on stderr (exit status 7)."),
        {QCommandLineOption(QStringLiteral("settings"), QStringLiteral("The settings file to read the account from."),
                            QStringLiteral("FILE")),
         QCommandLineOption(QStringLiteral("server"),
                            QStringLiteral("The FTP server: host, host:port or ftp://host[:port]/folder/."),
                            QStringLiteral("URL")),
         QCommandLineOption(QStringLiteral("user"), QStringLiteral("The FTP user name."), QStringLiteral("U")),
         QCommandLineOption(QStringLiteral("password-file"),
                            QStringLiteral("Read the FTP password from the first line of FILE."), QStringLiteral("F")),
         QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Print log lines to stderr."))},
        {{QStringLiteral("FILE"), QStringLiteral("The history export to upload.")}},
        NeedsNothing,
        false,
        historyUploadValidate,
        historyUpload});
    rows.append(CommandRow{
        {QStringLiteral("flash")},
        QStringLiteral("flash"),
        QStringLiteral("FILE ADDRESS..."),
        QStringLiteral(
            "flash an Intel HEX image to units, each checked first (asks unless --yes)"),
        QStringLiteral("Flashes the Intel HEX image FILE to the units at ADDRESS..., one after another. The file is\n"
                       "verified first (a bad record refuses it; a bad checksum asks). Each unit is asked who it is\n"
                       "and checked against the image before anything is sent; an unfit unit is refused with the\n"
                       "reason and the others are flashed. The summary log goes to stdout, a progress bar per unit\n"
                       "to stderr when it is a terminal. Ctrl+C aborts after the line in flight ('x').\n"
                       "Exit status 0 only when every unit passed."),
        {QCommandLineOption(
             QStringLiteral("dont-reboot"),
             QStringLiteral("Don't Reboot after Flashing (the unit takes the image on its next start).")),
         QCommandLineOption(
             QStringLiteral("speed"),
             QStringLiteral("Pause after each line: full (none), fast, medium or slow (100, 200, 300 ms)."),
             QStringLiteral("SPEED"), QStringLiteral("full")),
         QCommandLineOption(
             QStringLiteral("boot-loader"),
             QStringLiteral("Flash a boot loader instead of the program: manager, a, b, a-primary or b-primary."),
             QStringLiteral("REGION"))},
        {{QStringLiteral("FILE"), QStringLiteral("The Intel HEX image.")},
         {QStringLiteral("ADDRESS"), QStringLiteral("The units' IPv4 addresses."), QStringLiteral("ADDRESS...")}},
        NeedsUnit | NeedsTcp | NeedsQuestion,
        true,
        flashValidate,
        flash});
    rows.append(CommandRow{
        {QStringLiteral("hex"), QStringLiteral("info")},
        QStringLiteral("flash"),
        QStringLiteral("FILE"),
        QStringLiteral("an image's build string, line count and validity (no unit needed)"),
        QStringLiteral("Reads an Intel HEX image and prints its build string (-1 without a build block), its line\n"
                       "count and whether every record is valid (else the first bad line and why).\n"
                       "Exit status 0 for a valid file, 5 for a file that is not."),
        {QCommandLineOption(QStringLiteral("json"), QStringLiteral("One JSON object."))},
        {{QStringLiteral("FILE"), QStringLiteral("The Intel HEX file.")}},
        NeedsNothing,
        false,
        hexInfoValidate,
        hexInfo});
    rows.append(CommandRow{
        {QStringLiteral("telnet")},
        QStringLiteral("tools"),
        QStringLiteral("ADDRESS [COMMAND...]"),
        QStringLiteral(
            "log in to a unit's telnet console and run commands (none: interactive)"),
        QStringLiteral("Logs in to a unit's telnet console and runs each COMMAND, printing the unit's answer.\n"
                       "Without COMMAND and with a terminal on stdin: an interactive console (each line typed is\n"
                       "sent; end with exit or end of input). Without --user, --password-file and --ask-password:\n"
                       "the built-in maintenance login. The password is never taken from the command line."),
        {QCommandLineOption(QStringLiteral("user"),
                            QStringLiteral("User name (default: the built-in maintenance user)."), QStringLiteral("U")),
         QCommandLineOption(QStringLiteral("password-file"),
                            QStringLiteral("Read the password from the first line of FILE."), QStringLiteral("FILE")),
         QCommandLineOption(QStringLiteral("ask-password"),
                            QStringLiteral("Ask for the password on the terminal (not echoed).")),
         QCommandLineOption(QStringLiteral("port"), QStringLiteral("Telnet port (default 23)."), QStringLiteral("N"),
                            QString::number(telnetPort)),
         QCommandLineOption(QStringLiteral("timeout"),
                            QStringLiteral("Longest wait for the connection, each prompt and each answer in "
                                           "ms (default 5000)."),
                            QStringLiteral("MS"), QStringLiteral("5000")),
         QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Print log lines to stderr."))},
        {{QStringLiteral("ADDRESS"), QStringLiteral("Dotted IPv4 address of the unit.")},
         {QStringLiteral("COMMAND"), QStringLiteral("Console commands to run, in order."),
          QStringLiteral("[COMMAND...]")}},
        NeedsUnit,
        false,
        telnetValidate,
        telnet});

    rows.append(CommandRow{{QStringLiteral("interfaces")},
                           QStringLiteral("discovery"),
                           QString(),
                           QStringLiteral("list the local IPv4 interface addresses (loopback last)"),
                           QStringLiteral("Lists the local IPv4 interface addresses, loopback last."),
                           {},
                           {},
                           NeedsNothing,
                           false,
                           noArguments,
                           interfaces});
    rows.append(CommandRow{
        {QStringLiteral("commands")},
        QStringLiteral("cli"),
        QStringLiteral("--json"),
        QStringLiteral("every command, its options and arguments, and the exit codes, as one JSON object"),
        QStringLiteral("Prints every command of this tool (words, summary, options, arguments, what it needs) and\n"
                       "the exit codes with their meaning, as one JSON object."),
        {QCommandLineOption(QStringLiteral("json"), QStringLiteral("One JSON object (the only form)."))},
        {},
        NeedsNothing,
        false,
        listCommandsValidate,
        listCommands});
    rows.append(
        CommandRow{{QStringLiteral("completion")},
                   QStringLiteral("cli"),
                   QStringLiteral("bash"),
                   QStringLiteral("print a bash completion script (source it, or put it in bash-completion's folder)"),
                   QStringLiteral("Prints a completion script for SHELL (bash) naming every command and its options."),
                   {},
                   {{QStringLiteral("SHELL"), QStringLiteral("bash")}},
                   NeedsNothing,
                   false,
                   completionValidate,
                   completion});
    rows.append(CommandRow{{QStringLiteral("manpage")},
                           QStringLiteral("cli"),
                           QString(),
                           QStringLiteral("print this tool's manual page (groff man format)"),
                           QStringLiteral("Prints the manual page of vork, made from this command table, in groff man\n"
                                          "format (man -l - reads it; the package installs it as vork(1))."),
                           {},
                           {},
                           NeedsNothing,
                           false,
                           noArguments,
                           manpage});
    rows.append(
        CommandRow{{QStringLiteral("help")},
                   QStringLiteral("cli"),
                   QStringLiteral("[COMMAND]"),
                   QStringLiteral("show this text, or a command's help"),
                   QString(),
                   {},
                   {{QStringLiteral("COMMAND"), QStringLiteral("A command's words."), QStringLiteral("[COMMAND...]")}},
                   NeedsNothing,
                   false,
                   {},
                   [](const CommandCall &) { return exitOk; }});
    return rows;
}

} // namespace

const QList<CommandRow> &commandTable()
{
    static const QList<CommandRow> rows = buildRows();
    return rows;
}

} // namespace vork::cli
