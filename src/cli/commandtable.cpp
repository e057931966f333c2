#include "cli/commandtable.h"

#include "cli/cliargs.h"
#include "cli/exitcodes.h"
#include "cli/safetext.h"
#include "cli/stderrtee.h"
#include "core/address.h"
#include "core/version.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

namespace vork::cli {

namespace {

bool isHelpWord(const QString &a)
{
    return a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--help-all");
}

bool asksForHelp(const QStringList &args)
{
    for (const QString &a : args) {
        if (a == QLatin1String("--"))
            return false;
        if (isHelpWord(a))
            return true;
    }
    return false;
}

// The row whose words begin args, the longest first.
const CommandRow *findRow(const QStringList &args)
{
    const CommandRow *best = nullptr;
    for (const CommandRow &row : commandTable()) {
        if (row.words.size() > args.size() || (best && best->words.size() >= row.words.size()))
            continue;
        if (args.mid(0, row.words.size()) == row.words)
            best = &row;
    }
    return best;
}

// The second words of a group ("setup": get, put, set, diff); empty when word is no group.
QStringList groupWords(const QString &word)
{
    QStringList words;
    for (const CommandRow &row : commandTable())
        if (row.words.size() > 1 && row.words.first() == word)
            words << row.words.at(1);
    return words;
}

QString orList(const QStringList &words)
{
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.last();
}

QString listLine(const QString &left, const QString &summary)
{
    QString line = QStringLiteral("  ") + left;
    line += left.size() < 18 ? QString(18 - left.size(), QLatin1Char(' ')) : QStringLiteral("   ");
    return line + summary + QLatin1Char('\n');
}

QString rowLeft(const CommandRow &row, int fromWord = 0)
{
    QString left = row.words.mid(fromWord).join(QLatin1Char(' '));
    if (!row.synopsis.isEmpty())
        left += QLatin1Char(' ') + row.synopsis;
    return left;
}

QString groupHelp(const QString &group)
{
    const QStringList words = groupWords(group);
    QString text = QStringLiteral("Usage: vork ") + group + QLatin1Char(' ') + words.join(QLatin1Char('|'))
                   + QStringLiteral(" ...\n");
    for (const CommandRow &row : commandTable())
        if (row.words.size() > 1 && row.words.first() == group)
            text += listLine(rowLeft(row, 1), row.summary);
    return text + QStringLiteral("(vork ") + group + QStringLiteral(" WHAT --help for each)\n\n") + exitStatusHelp();
}

QString rowHelp(const CommandRow &row)
{
    QCommandLineParser p;
    declare(row, p);
    return commandHelp(p, row.name());
}

// The options every unit session takes, checked before the row's own checks.
int validateSessionOptions(const CommandCall &call)
{
    if (!call.number("wait", 1, 60000, "ms"))
        return exitUsage;
    const QString local = call.value("local-ip");
    if (!local.isEmpty() && !isValidIPv4(local))
        return call.usage(QStringLiteral("not an IPv4 address: '") + escaped(local) + QLatin1Char('\''));
    return exitOk;
}

// failure: the reason as the dispatcher itself knows it, for the --json object.
int dispatch(const QStringList &args, QString &failure)
{
    const auto fail = [&failure](const QString &text) {
        failure = text;
        QTextStream(stderr) << text << '\n';
        return exitUsage;
    };
    QTextStream out(stdout);
    if (args.isEmpty()) {
        QTextStream(stderr) << usageText();
        failure = QStringLiteral("vork: no command given (vork help)");
        return exitUsage;
    }
    const QString first = args.first();
    if (first == QLatin1String("help") || isHelpWord(first)) {
        const QStringList topic = args.mid(1);
        if (first == QLatin1String("help") && asksForHelp(topic)) {
            out << rowHelp(*findRow(QStringList{first}));
            return exitOk;
        }
        if (topic.isEmpty() || first != QLatin1String("help")) {
            out << usageText();
            return exitOk;
        }
        if (const CommandRow *row = findRow(topic)) {
            out << rowHelp(*row);
            return exitOk;
        }
        if (topic.size() == 1 && !groupWords(topic.first()).isEmpty()) {
            out << groupHelp(topic.first());
            return exitOk;
        }
        return fail(QStringLiteral("vork help: no command '") + escaped(topic.join(QLatin1Char(' ')))
                    + QStringLiteral("' (vork help)"));
    }
    const CommandRow *row = findRow(args);
    if (!row) {
        const QStringList words = groupWords(first);
        if (words.isEmpty()) {
            const int status = fail(QStringLiteral("vork: unknown command '") + escaped(first) + QLatin1Char('\''));
            QTextStream(stderr) << usageText();
            return status;
        }
        if (asksForHelp(args.mid(1))) {
            out << groupHelp(first);
            return exitOk;
        }
        if (first == QLatin1String("events"))
            return fail(QStringLiteral("vork events: expected 'decode' (vork events decode --help)"));
        return fail(QStringLiteral("vork ") + first + QStringLiteral(": WHAT must be ") + orList(words)
                    + QStringLiteral(" (vork ") + first + QStringLiteral(" --help)"));
    }
    const QString name = row->name();
    const QStringList rest = args.mid(row->words.size());
    if (asksForHelp(rest)) {
        out << rowHelp(*row);
        return exitOk;
    }
    QCommandLineParser p;
    declare(*row, p);
    if (!p.parse(QStringList{QStringLiteral("vork ") + name} + rest))
        return fail(QStringLiteral("vork ") + name + QStringLiteral(": ") + p.errorText() + QStringLiteral(" (vork ")
                    + name + QStringLiteral(" --help)"));
    const CommandCall call{name, p, p.positionalArguments()};
    if (row->sessionOptions) {
        if (const int status = validateSessionOptions(call); status != exitOk)
            return status;
    }
    if (row->validate) {
        if (const int status = row->validate(call); status != exitOk)
            return status;
    }
    return row->run(call);
}

QJsonObject optionJson(const QCommandLineOption &o)
{
    QJsonObject j;
    j[QStringLiteral("name")] = o.names().first();
    j[QStringLiteral("help")] = o.description();
    if (!o.valueName().isEmpty())
        j[QStringLiteral("value")] = o.valueName();
    if (!o.defaultValues().isEmpty())
        j[QStringLiteral("default")] = o.defaultValues().first();
    return j;
}

} // namespace

bool CommandCall::isSet(const char *option) const
{
    return parser.isSet(QString::fromLatin1(option));
}

QString CommandCall::value(const char *option) const
{
    return parser.value(QString::fromLatin1(option));
}

QStringList CommandCall::values(const char *option) const
{
    return parser.values(QString::fromLatin1(option));
}

int CommandCall::usage(const QString &why) const
{
    QTextStream(stderr) << "vork " << name << ": " << why << '\n';
    return exitUsage;
}

std::optional<qint64> CommandCall::number(const char *option, qint64 min, qint64 max, const char *unit) const
{
    bool ok = false;
    const qint64 v = value(option).toLongLong(&ok);
    if (ok && v >= min && v <= max)
        return v;
    usage(QStringLiteral("--") + QLatin1String(option) + QStringLiteral(" must be ") + QString::number(min)
          + QStringLiteral("..") + QString::number(max)
          + (unit ? QLatin1Char(' ') + QLatin1String(unit) : QString()));
    return std::nullopt;
}

int CommandCall::unitAddress(const QString &text) const
{
    if (const QString problem = unitAddressProblem(text); !problem.isEmpty())
        return usage(problem);
    return exitOk;
}

QList<QCommandLineOption> sessionOptionsOf(const CommandRow &row)
{
    QList<QCommandLineOption> options;
    if (!row.sessionOptions)
        return options;
    if (row.needs & NeedsQuestion)
        options << QCommandLineOption(QStringLiteral("yes"), QStringLiteral("Answer Yes to the question (without it and "
                                                                            "without a terminal the question is declined)."));
    options << QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Print log lines to stderr."))
            << QCommandLineOption(QStringLiteral("no-ping"), QStringLiteral("Skip the ICMP reachability check before connecting."))
            << QCommandLineOption(QStringLiteral("local-ip"), QStringLiteral("Local address to query from."),
                                  QStringLiteral("ADDRESS"))
            << QCommandLineOption(QStringLiteral("wait"),
                                  QStringLiteral("How long to wait for the unit's answer to the query (ms, default 1000)."),
                                  QStringLiteral("MS"), QStringLiteral("1000"));
    return options;
}

void declare(const CommandRow &row, QCommandLineParser &p)
{
    p.setApplicationDescription(row.description.isEmpty() ? row.summary : row.description);
    p.addHelpOption();
    p.addOptions(row.options);
    p.addOptions(sessionOptionsOf(row));
    for (const Positional &a : row.positionals)
        p.addPositionalArgument(a.name, a.help, a.syntax);
}

QString usageText()
{
    QString text = QStringLiteral("Usage: vork COMMAND [options] ARGS\n\nCommands:\n");
    for (const CommandRow &row : commandTable())
        text += listLine(rowLeft(row), row.summary);
    text += QStringLiteral(
        "\n"
        "Each unit command takes --help, --verbose, --no-ping, --local-ip, --wait; those that ask\n"
        "take --yes. Without --yes and without a terminal a question is declined. A failure always\n"
        "says why on stderr (with --json also as one object: {\"error\": ..., \"exit\": N}). Text from\n"
        "units is printed with control characters as \\xNN. vork help COMMAND or vork COMMAND --help\n"
        "shows a command's options.\n"
        "\n");
    return text + exitStatusHelp();
}

QJsonObject commandsJson()
{
    QJsonArray commands;
    for (const CommandRow &row : commandTable()) {
        QJsonObject c;
        c[QStringLiteral("words")] = QJsonArray::fromStringList(row.words);
        c[QStringLiteral("name")] = row.name();
        c[QStringLiteral("folder")] = row.folder;
        c[QStringLiteral("summary")] = row.summary;
        QJsonArray options;
        for (const QCommandLineOption &o : row.options)
            options.append(optionJson(o));
        for (const QCommandLineOption &o : sessionOptionsOf(row))
            options.append(optionJson(o));
        c[QStringLiteral("options")] = options;
        QJsonArray args;
        for (const Positional &a : row.positionals)
            args.append(QJsonObject{{QStringLiteral("name"), a.name},
                                    {QStringLiteral("help"), a.help},
                                    {QStringLiteral("syntax"), a.syntax.isEmpty() ? a.name : a.syntax}});
        c[QStringLiteral("args")] = args;
        QJsonArray needs;
        if (row.needs & NeedsUnit)
            needs.append(QStringLiteral("unit"));
        if (row.needs & NeedsTcp)
            needs.append(QStringLiteral("tcp"));
        if (row.needs & NeedsQuestion)
            needs.append(QStringLiteral("question"));
        c[QStringLiteral("needs")] = needs;
        commands.append(c);
    }
    QJsonArray exits;
    for (const ExitStatus &e : exitStatuses)
        exits.append(QJsonObject{{QStringLiteral("code"), e.code}, {QStringLiteral("meaning"), QLatin1String(e.meaning)}});
    return QJsonObject{{QStringLiteral("tool"), QStringLiteral("vork")},
                       {QStringLiteral("version"), ProgramVersion::current().fileVersion()},
                       {QStringLiteral("commands"), commands},
                       {QStringLiteral("exitCodes"), exits}};
}

namespace {

// Text as groff reads it literally: backslashes escaped, hyphens as minus signs (options are
// typed that way), and a line that would start with a control character protected.
QString roff(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    QStringList lines = out.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(QLatin1Char('\n'));
}

QString manOption(const QCommandLineOption &o)
{
    QString text = QStringLiteral(".TP\n\\fB") + roff(QStringLiteral("--") + o.names().first()) + QStringLiteral("\\fR");
    if (!o.valueName().isEmpty())
        text += QStringLiteral(" \\fI") + roff(o.valueName()) + QStringLiteral("\\fR");
    return text + QLatin1Char('\n') + roff(o.description()) + QLatin1Char('\n');
}

} // namespace

QString manualPage()
{
    const ProgramVersion version = ProgramVersion::current();
    QString page = QStringLiteral(".\\\" Made by \"vork manpage\" from the command table; edit the table, not this.\n"
                                  ".TH VORK 1 \"")
                   + version.buildDate.toString(Qt::ISODate) + QStringLiteral("\" \"vork ")
                   + version.fileVersion() + QStringLiteral("\" \"Vork Utility\"\n");
    page += QStringLiteral(".SH NAME\nvork \\- look after Vork units from the command line\n");
    page += QStringLiteral(".SH SYNOPSIS\n");
    for (const CommandRow &row : commandTable()) {
        page += QStringLiteral(".B vork ") + roff(row.name()) + QLatin1Char('\n');
        page += QStringLiteral("[\\fIoptions\\fR]");
        if (!row.synopsis.isEmpty())
            page += QStringLiteral(" \\fI") + roff(row.synopsis) + QStringLiteral("\\fR");
        page += QStringLiteral("\n.br\n");
    }
    page += QStringLiteral(
        ".SH DESCRIPTION\n"
        "\\fBvork\\fR finds Vork units on the network, reads and changes their setup records and clocks,\n"
        "retrieves their history, watches their live records and photo eyes, flashes their firmware\n"
        "and logs in to their telnet consoles: the same core as the desktop program, without a window,\n"
        "for scripts and for fleets of units.\n"
        ".PP\n"
        "Every option and argument is checked before a unit is contacted. A failure always says why on\n"
        "standard error; \\fB\\-\\-verbose\\fR adds the log lines. With \\fB\\-\\-json\\fR, a failure also ends\n"
        "standard error with one object {\"error\": ..., \"exit\": N}. Commands that ask a question take\n"
        "\\fB\\-\\-yes\\fR; without it and without a terminal on standard input the question is declined.\n"
        "Text that came from a unit is printed with control characters as \\e\\fIxNN\\fR.\n"
        "Unit passwords are read from a file or a prompt, never from the command line, and are masked\n"
        "unless \\fB\\-\\-show\\-password\\fR is given.\n"
        ".PP\n"
        "Each unit command also takes the session options \\fB\\-\\-verbose\\fR, \\fB\\-\\-no\\-ping\\fR,\n"
        "\\fB\\-\\-local\\-ip\\fR and \\fB\\-\\-wait\\fR, listed under each command below.\n"
        "\\fBvork help\\fR \\fICOMMAND\\fR or \\fBvork\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR shows the same on a terminal.\n");
    page += QStringLiteral(".SH COMMANDS\n");
    for (const CommandRow &row : commandTable()) {
        page += QStringLiteral(".SS \"vork ") + roff(row.name());
        if (!row.synopsis.isEmpty())
            page += QLatin1Char(' ') + roff(row.synopsis);
        page += QStringLiteral("\"\n");
        page += roff(row.description.isEmpty() ? row.summary : row.description) + QLatin1Char('\n');
        for (const Positional &a : row.positionals)
            page += QStringLiteral(".TP\n\\fI") + roff(a.syntax.isEmpty() ? a.name : a.syntax) + QStringLiteral("\\fR\n")
                    + roff(a.help) + QLatin1Char('\n');
        for (const QCommandLineOption &o : row.options + sessionOptionsOf(row))
            page += manOption(o);
    }
    page += QStringLiteral(".SH \"EXIT STATUS\"\n");
    for (const ExitStatus &e : exitStatuses)
        page += QStringLiteral(".TP\n.B ") + QString::number(e.code) + QLatin1Char('\n')
                + roff(QLatin1String(e.meaning)) + QLatin1Char('\n');
    page += QStringLiteral(
        ".SH FILES\n"
        ".TP\n"
        ".I /usr/share/bash\\-completion/completions/vork\n"
        "The bash completion, as \\fBvork completion bash\\fR prints it.\n"
        ".TP\n"
        ".I *.vork\n"
        "Configuration files: a unit's setup record as \\fBvork setup get \\-\\-out\\fR writes it (readable by\n"
        "its owner only) and \\fBvork setup put\\fR reads it.\n"
        ".SH \"SEE ALSO\"\n"
        ".BR Brivella_Utility (1),\n"
        ".BR vork\\-sim (1)\n");
    return page;
}

QString completionScript()
{
    QStringList top;
    QString cases;
    for (const CommandRow &row : commandTable())
        if (!top.contains(row.words.first()))
            top << row.words.first();
    QList<const CommandRow *> longestFirst;
    for (const CommandRow &row : commandTable())
        longestFirst << &row;
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const CommandRow *a, const CommandRow *b) { return a->name().size() > b->name().size(); });
    for (const CommandRow *r : longestFirst) {
        const CommandRow &row = *r;
        QStringList options{QStringLiteral("--help")};
        for (const QCommandLineOption &o : row.options + sessionOptionsOf(row))
            options << QStringLiteral("--") + o.names().first();
        cases += QStringLiteral("        \"") + row.name() + QStringLiteral("\"*) words=\"") + options.join(QLatin1Char(' '))
                 + QStringLiteral("\" ;;\n");
    }
    QString groups;
    for (const QString &word : top)
        if (const QStringList sub = groupWords(word); !sub.isEmpty())
            groups += QStringLiteral("        \"") + word + QStringLiteral("\") words=\"") + sub.join(QLatin1Char(' '))
                      + QStringLiteral("\" ;;\n");
    // Longer commands first: "setup get" before a bare "setup".
    return QStringLiteral("# bash completion for vork (vork completion bash)\n"
                          "_vork()\n"
                          "{\n"
                          "    local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
                          "    local line=\"${COMP_WORDS[*]:1:COMP_CWORD-1}\"\n"
                          "    local words=\"\"\n"
                          "    case \"$line\" in\n"
                          "        \"\") words=\"")
           + top.join(QLatin1Char(' ')) + QStringLiteral("\" ;;\n") + groups + cases
           + QStringLiteral("    esac\n"
                            "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
                            "}\n"
                            "complete -o default -F _vork vork\n");
}

int runCommandLine(const QStringList &args)
{
    QString failure;
    if (!args.contains(QStringLiteral("--json")))
        return dispatch(args, failure);
    StderrTee tee;
    const int status = dispatch(args, failure);
    const QString last = tee.finish();
    if (status != exitOk) {
        const QString why = failure.isEmpty() ? last : failure;
        const QJsonObject o{{QStringLiteral("error"), why.isEmpty() ? QStringLiteral("failed") : why},
                            {QStringLiteral("exit"), status}};
        QTextStream(stderr) << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    }
    return status;
}

} // namespace vork::cli
