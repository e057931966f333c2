#pragma once

#include <QCommandLineOption>
#include <QList>

namespace vork::cli {

struct CommandCall;

// Each command runs with its options parsed by its row of the command table and returns the
// exit status. Its ...Validate runs first, before any unit is contacted: every value check
// (arguments, addresses, counts, ranges, words, local files) is there, so the run trusts them.
int discover(const CommandCall &call);
int discoverValidate(const CommandCall &call);
// "vork list check FILE": what a discovery list file expands to; no unit.
int listCheck(const CommandCall &call);
int listCheckValidate(const CommandCall &call);
int ping(const CommandCall &call);
int pingValidate(const CommandCall &call);
// info, version and sync-clock take one address and nothing else.
int info(const CommandCall &call);
int version(const CommandCall &call);
int infoValidate(const CommandCall &call);
int clock(const CommandCall &call);
// The zone options and the address.
int clockValidate(const CommandCall &call);
int checksum(const CommandCall &call);
int checksumValidate(const CommandCall &call);
int reboot(const CommandCall &call);
int rebootValidate(const CommandCall &call);
int erase(const CommandCall &call);
int eraseValidate(const CommandCall &call);
// By datagram, without a TCP connection.
int ram(const CommandCall &call);
int ramValidate(const CommandCall &call);
int archive(const CommandCall &call);
int archiveValidate(const CommandCall &call);
int restartService(const CommandCall &call);
int restartServiceValidate(const CommandCall &call);
int rebootUdp(const CommandCall &call);
int rebootUdpValidate(const CommandCall &call);
int syncClock(const CommandCall &call);
int netstatValidate(const CommandCall &call);
int netstatTable(const CommandCall &call);
// A new address by MAC; a unit's factory defaults by address (TCP) or MAC (datagram).
int setIp(const CommandCall &call);
int setIpValidate(const CommandCall &call);
int factoryReset(const CommandCall &call);
int factoryResetValidate(const CommandCall &call);
// The datagram options set-ip and factory-reset share.
QList<QCommandLineOption> setIpTransportOptions();
// Local, no unit: "events decode HEX...".
int events(const CommandCall &call);
int eventsValidate(const CommandCall &call);
// Live records from units in monitor mode, until interrupted.
int monitor(const CommandCall &call);
int monitorValidate(const CommandCall &call);
// A unit's photo eyes, once or watched; a forced read on one of its readers.
int photoEyes(const CommandCall &call);
int photoEyesValidate(const CommandCall &call);
int forceRead(const CommandCall &call);
int forceReadValidate(const CommandCall &call);
// "vork setup get": args after the word get.
int setupGet(const CommandCall &call);
int setupGetValidate(const CommandCall &call);
// "vork setup put/set/diff": args after the word.
int setupPut(const CommandCall &call);
int setupPutValidate(const CommandCall &call);
int setupSet(const CommandCall &call);
int setupSetValidate(const CommandCall &call);
int setupDiff(const CommandCall &call);
int setupDiffValidate(const CommandCall &call);
// "vork history get": args after the word get.
int historyGet(const CommandCall &call);
int historyExportValidate(const CommandCall &call);
int historyExport(const CommandCall &call);
int historyGetValidate(const CommandCall &call);
// "vork history import FILE": a history export or a text dump read back; no unit.
int historyImport(const CommandCall &call);
int historyImportValidate(const CommandCall &call);
// "vork history upload FILE": a history export to the FTP account; no unit.
int historyUpload(const CommandCall &call);
int historyUploadValidate(const CommandCall &call);
// "vork report errors|alarms|reads": the history reports of a unit or a history file.
int report(const CommandCall &call);
int reportValidate(const CommandCall &call);
// Whether the command line asks for a chart picture (the program then needs a painting application).
bool drawsCharts(const QStringList &args);
// "vork flash FILE ADDRESS...": an image to units, each checked first.
int flash(const CommandCall &call);
int flashValidate(const CommandCall &call);
// "vork hex info FILE": args after the word info; no unit.
int hexInfo(const CommandCall &call);
int hexInfoValidate(const CommandCall &call);
// "vork telnet ADDRESS [COMMAND...]": log in to a unit's telnet console and run commands.
int telnet(const CommandCall &call);
int telnetValidate(const CommandCall &call);

} // namespace vork::cli
