#pragma once

#include <QString>

#include <memory>

namespace vork::cli {

// Passes everything written to stderr on as it comes, and keeps its last line: with --json,
// a failure's reason is repeated as one object. The copying runs on a thread of its own
// that only moves bytes, because the command's waits own the main thread.
class StderrTee
{
public:
    StderrTee();
    ~StderrTee();
    // Stops copying (stderr is the old one again) and gives the reason: the last line the
    // tool began with "vork ", else the last non-empty line.
    QString finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vork::cli
