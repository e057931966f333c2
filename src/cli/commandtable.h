#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vork::cli {

// What a command needs before its run; flags, nothing = 0.
enum Need : unsigned {
    NeedsNothing = 0,
    NeedsUnit = 1,     // a unit answers on the network
    NeedsTcp = 2,      // its command port
    NeedsQuestion = 4, // a question, answered by --yes
};

struct Positional
{
    Positional(const QString &n, const QString &h, const QString &s = {}) : name(n), help(h), syntax(s) {}
    QString name;
    QString help;
    QString syntax; // in the usage line; the name when empty
};

// One command as parsed: its words ("setup get"), the parser holding its options, the
// positional arguments.
struct CommandCall
{
    QString name;
    const QCommandLineParser &parser;
    QStringList args;
};

using CommandStep = std::function<int(const CommandCall &)>;

// One row per command: everything the usage, the help, the completion and
// "vork commands --json" say comes from here.
struct CommandRow
{
    QStringList words;
    QString folder;   // the feature the command belongs to
    QString synopsis; // the usage line after the words ("ADDRESS", "setup|history|persistent ADDRESS")
    QString summary;  // one line, for the command list
    QString description; // the command's --help
    QList<QCommandLineOption> options;
    QList<Positional> positionals;
    unsigned needs = NeedsNothing;
    bool sessionOptions = false; // --verbose, --no-ping, --local-ip, --wait (--yes with a question)
    // Runs before any unit is contacted: exitOk to go on, else the status (the reason printed).
    CommandStep validate;
    CommandStep run;

    QString name() const { return words.join(QLatin1Char(' ')); }
};

const QList<CommandRow> &commandTable();

// The options every unit session takes; --yes only where the command asks.
QList<QCommandLineOption> sessionOptionsOf(const CommandRow &row);
// The row's parser: help option, its options, the session options, its positionals.
void declare(const CommandRow &row, QCommandLineParser &p);

// "vork ARGS": finds the row, answers --help, parses, validates, runs.
int runCommandLine(const QStringList &args);

QString usageText();
QString completionScript();
QJsonObject commandsJson();

} // namespace vork::cli
