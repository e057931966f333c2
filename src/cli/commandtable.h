#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

    // The row's options by name, so a command body names each option once, where it uses it.
    bool isSet(const char *option) const;
    QString value(const char *option) const;
    QStringList values(const char *option) const;

    // "vork NAME: why" on stderr; returns exitUsage.
    int usage(const QString &why) const;
    // The option's value (or its default) as a whole number in [min, max]; otherwise
    // nullopt with "vork NAME: --OPTION must be MIN..MAX[ unit]" printed.
    std::optional<qint64> number(const char *option, qint64 min, qint64 max, const char *unit = nullptr) const;
    // exitOk when text names one unit (no broadcast); else exitUsage with the reason printed.
    int unitAddress(const QString &text) const;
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
    // Runs before any unit is contacted, and before anything is sent or bound: every value
    // check of the command lives here. exitOk to go on, else the status (the reason printed).
    // The session options are checked ahead of it.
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
// The manual page of vork in groff man format.
QString manualPage();
QString completionScript();
QJsonObject commandsJson();

} // namespace vork::cli
