#include "core/ui/gridexport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace vork::gridexport {

QStringList header(const QAbstractItemModel &model, int firstColumn)
{
    QStringList cells;
    for (int c = firstColumn; c < model.columnCount(); ++c)
        cells << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return cells;
}

std::vector<QStringList> rows(const QAbstractItemModel &model, int firstColumn)
{
    std::vector<QStringList> out;
    const int n = model.rowCount();
    out.reserve(std::size_t(qMax(0, n)));
    for (int r = 0; r < n; ++r) {
        QStringList cells;
        for (int c = firstColumn; c < model.columnCount(); ++c)
            cells << model.data(model.index(r, c), Qt::DisplayRole).toString();
        out.push_back(std::move(cells));
    }
    return out;
}

QString askPath(QWidget *parent, const QString &proposal)
{
    QFileDialog dialog(parent, QStringLiteral("Save As"), proposal, QStringLiteral("CSV file  (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QFileInfo(proposal).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString folder = QDir(documents).filePath(QStringLiteral("Vork History Files"));
    return QDir().mkpath(folder) ? folder : documents;
}

void FolderMemory::remember(const QString &path)
{
    m_folder = QFileInfo(path).absolutePath();
}

} // namespace vork::gridexport
