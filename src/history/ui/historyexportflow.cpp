#include "history/ui/historyexportflow.h"

#include "connection/connectionmanager.h"
#include "connection/operation.h"
#include "core/filesave.h"
#include "core/operator.h"
#include "history/historyexport.h"
#include "history/historymode.h"
#include "history/ui/historygridmodel.h"
#include "services/unitservices.h"
#include "setup/setupexport.h"
#include "setup/setuprecord.h"
#include "unit/unittable.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QWidget>

#include <optional>

namespace vork {

HistoryExportFlow::HistoryExportFlow(UnitServices &services, HistoryMode &mode, HistoryGridModel &model,
                                     QWidget *parent)
    : QObject(parent), m_services(services), m_mode(mode), m_model(model), m_parent(parent)
{
    choosePath = [this](const QString &proposal) { return gridexport::askPath(m_parent, proposal); };
    afterWrite = [this](const QString &) { m_services.op().information(completeText()); };
}

QString HistoryExportFlow::completeText()
{
    return QStringLiteral("History export complete");
}

HistoryExportFlow::Outcome HistoryExportFlow::run(bool modeOn)
{
    Operator &op = m_services.op();
    if (m_running)
        return Outcome::Busy;
    op.tone(Tone::Button);
    if (m_model.shown().empty())
        return Outcome::Nothing;

    UnitTable &units = m_services.units();
    ConnectionManager &connections = m_services.connections();
    auto operation = std::make_optional<ScopedOperation>(m_services.operations(), op, QStringLiteral("History export"));
    if (!operation->admitted())
        return Outcome::Busy;
    m_running = true;
    Q_EMIT runningChanged(true);
    // The grid shows readers as their index while the file is made, whatever happens.
    const bool readerAddress = m_model.readerAddress();
    m_model.setReaderAddress(false);
    struct Restore
    {
        HistoryExportFlow *flow;
        bool readerAddress;
        ~Restore()
        {
            flow->m_model.setReaderAddress(readerAddress);
            flow->m_running = false;
            Q_EMIT flow->runningChanged(false);
        }
    } restore{this, readerAddress};

    const udppack *current = units.current();
    const QString name = historyexport::defaultName(historyexport::Grid::History, current ? current->mac : QString(),
                                                    QDate::currentDate(), QLocale().dateFormat(QLocale::ShortFormat));
    const QString proposal = QDir(m_folders->folder()).filePath(name);
    QString path = choosePath ? choosePath(proposal) : QString();
    if (path.isEmpty())
        return Outcome::Cancelled;
    m_folders->remember(path);

    // The configuration comes from the unit itself when it is connected.
    QByteArray block;
    udppack *unit = units.current();
    if (unit && connections.existingClient(*unit)) {
        operation->hold(*unit, connections);
        block = setupexport::forExport(
                    m_services, [&] { return operation->unit(units, connections); }, modeOn ? &m_mode : nullptr)
                    .block;
    } else {
        op.log(QStringLiteral("History export: no unit connected, the configuration block is empty"));
        block = setupexport::blockWithoutPassword(setuppack().bytes());
    }

    HistoryCellContext context = m_model.context();
    context.readerAddress = false;
    context.exporting = true;
    const udppack &described = units.current() ? *units.current() : units.mansvrk();
    const QByteArray bytes =
        historyexport::historyFile(block, described, m_model.shown(), context, historyHeaderCells(readerAddress));
    if (!saveExport(op, QStringLiteral("History"), path, bytes))
        return Outcome::WriteFailed;
    m_lastPath = path;
    // What follows talks to no unit: the units' actions are free again.
    operation.reset();
    if (afterWrite)
        afterWrite(path);
    return Outcome::Written;
}

} // namespace vork
