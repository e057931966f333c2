#pragma once

#include <QString>

#include <functional>

namespace vork {
class HistoryRetrieval;
}

namespace vork::cli {

class UnitSession;

// View rows [first, first + count) arrived.
using RecordsArrived = std::function<void(int first, int count)>;

// A unit's history retrieval from the command line, shared by the commands that read it.
// work runs with the unit in history mode, which is left again afterwards; its status is
// returned unless leaving fails after it succeeded.
int withHistoryMode(UnitSession &s, const std::function<int(HistoryRetrieval &)> &work);
// Sends the request of a retrieval set up by the caller and waits, bounded, for its end;
// a progress bar on stderr when it is a terminal. Why it ended short goes to stderr under
// "vork NAME:". exitOk when the unit said it had no more; sayShortfall: then too the last
// line says how many of those asked for came.
int runRetrieval(UnitSession &s, HistoryRetrieval &r, const QString &name, const RecordsArrived &arrived,
                 bool sayShortfall = true);

} // namespace vork::cli
