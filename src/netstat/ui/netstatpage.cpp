#include "netstat/ui/netstatpage.h"

#include "core/operator.h"
#include "netstat/netstatpagecontroller.h"
#include "netstat/netstatrequest.h"
#include "netstat/netstattable.h"
#include "services/unitservices.h"
#include "unit/unittable.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace vork {

NetstatModel::NetstatModel(NetstatRequest &request, QObject *parent) : QAbstractTableModel(parent), m_request(request)
{
}

int NetstatModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_request.entries().size());
}

int NetstatModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : netstat::columnCount;
}

QVariant NetstatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    return netstat::cells(m_request.entries().at(std::size_t(index.row()))).value(index.column());
}

QVariant NetstatModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return netstat::headers().value(section);
}

void NetstatModel::reload()
{
    beginResetModel();
    endResetModel();
}

NetstatPage::NetstatPage(UnitServices &services, NetstatPageController &controller, Settings &, SettingsFile &,
                         QWidget *parent)
    : QWidget(parent), m_services(services), m_request(controller.request())
{
    m_model = new NetstatModel(m_request, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("netstatGrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setEnabled(false);
    m_export = new QPushButton(QStringLiteral("Export"), this);
    m_export->setToolTip(QStringLiteral("Export grid data as CSV file."));
    m_export->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    chooseSaveFile = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("CSV files (*.csv);;All files (*)"));
    };

    connect(&m_request, &NetstatRequest::cleared, this, [this] {
        m_model->reload();
        updateExport();
    });
    connect(&m_request, &NetstatRequest::finished, this, [this] {
        m_model->reload();
        updateExport();
    });
    connect(&m_request, &NetstatRequest::availableChanged, m_refresh, &QWidget::setEnabled);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        m_services.op().tone(Tone::Button);
        m_request.send();
    });
    connect(m_export, &QPushButton::clicked, this, &NetstatPage::exportClicked);
}

void NetstatPage::updateExport()
{
    m_export->setEnabled(m_request.entries().size() >= std::size_t(exportMinimumEntries));
}

void NetstatPage::exportClicked()
{
    m_services.op().tone(Tone::Button);
    const udppack *unit = m_services.units().current();
    if (!unit)
        return;
    // An installed program never writes beside itself: the proposal is in the documents folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name =
        netstat::exportFileName(*unit, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    const QString path = chooseSaveFile ? chooseSaveFile(QDir(folder).filePath(name)) : QString();
    if (!path.isEmpty())
        exportTo(path);
}

bool NetstatPage::exportTo(const QString &path)
{
    const udppack *unit = m_services.units().current();
    if (!unit)
        return false;
    QString error;
    if (!netstat::save(path, netstat::csv(*unit, m_request.entries()), error)) {
        m_services.op().error(QStringLiteral("Could not write ") + QDir::toNativeSeparators(path)
                              + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

} // namespace vork
