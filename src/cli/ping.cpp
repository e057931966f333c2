#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/exitcodes.h"
#include "cli/safetext.h"

#include "core/boundedwait.h"
#include "cli/consoleoperator.h"
#include "tools/ping.h"
#include "tools/pingtool.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace vork::cli {

namespace {
constexpr int exitFound = exitOk;
constexpr int exitNone = exitFailed;
constexpr int maxCount = 1000;
} // namespace

int pingValidate(const CommandCall &call)
{
    if (call.args.size() != 1)
        return call.usage(QStringLiteral("expected one ADDRESS"));
    const QString address = call.args.first();
    if (!isValidIPv4(address)) {
        QTextStream(stderr) << PingTool::invalidAddressText() << ": '" << escaped(address) << "'\n";
        return exitUsage;
    }
    if (const QString problem = unitAddressProblem(address); !problem.isEmpty()) {
        QTextStream(stderr) << problem << '\n';
        return exitUsage;
    }
    if (!call.number("timeout", 1, 60000, "ms") || !call.number("count", 1, maxCount)
        || !call.number("interval", 0, 60000, "ms"))
        return exitUsage;
    return exitOk;
}

int ping(const CommandCall &call)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString address = call.args.first();
    const int ms = call.value("timeout").toInt();
    const int n = call.value("count").toInt();
    const int pause = call.value("interval").toInt();

    ConsoleOperator op;
    op.verbose = call.isSet("verbose");
    IcmpPinger pinger(op);
    int answered = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            wait::delay(pause);
        const bool found = pinger.ping(address, ms, false);
        if (!pinger.deniedReason().isEmpty()) {
            // Every further echo would fail the same way.
            err << pinger.deniedReason() << '\n';
            out << PingTool::resultText(PingTool::Result::NotFound) << '\n';
            return exitLocal;
        }
        answered += found ? 1 : 0;
        out << PingTool::resultText(found ? PingTool::Result::Found : PingTool::Result::NotFound) << '\n';
        out.flush();
    }
    out.flush();
    if (answered == 0)
        err << "vork ping: no echo reply from " << address << " within " << ms << " ms\n";
    return answered > 0 ? exitFound : exitNone;
}

} // namespace vork::cli
