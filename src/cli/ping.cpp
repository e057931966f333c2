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

int ping(const CommandCall &call)
{
    const QCommandLineParser &p = call.parser;
    const QString timeout = QStringLiteral("timeout");
    const QString count = QStringLiteral("count");
    const QString interval = QStringLiteral("interval");
    const QString verbose = QStringLiteral("verbose");

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList positional = p.positionalArguments();
    if (positional.size() != 1) {
        err << "vork ping: expected one ADDRESS\n";
        return exitUsage;
    }
    const QString address = positional.first();
    if (!isValidIPv4(address)) {
        err << PingTool::invalidAddressText() << ": '" << escaped(address) << "'\n";
        return exitUsage;
    }
    if (const QString problem = unitAddressProblem(address); !problem.isEmpty()) {
        err << problem << '\n';
        return exitUsage;
    }
    bool ok1 = false, ok2 = false, ok3 = false;
    const int ms = p.value(timeout).toInt(&ok1);
    const int n = p.value(count).toInt(&ok2);
    const int pause = p.value(interval).toInt(&ok3);
    if (!ok1 || ms <= 0 || ms > 60000) {
        err << "vork ping: --timeout must be 1..60000 ms\n";
        return exitUsage;
    }
    if (!ok2 || n <= 0 || n > maxCount) {
        err << "vork ping: --count must be 1.." << maxCount << '\n';
        return exitUsage;
    }
    if (!ok3 || pause < 0 || pause > 60000) {
        err << "vork ping: --interval must be 0..60000 ms\n";
        return exitUsage;
    }

    ConsoleOperator op;
    op.verbose = p.isSet(verbose);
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
