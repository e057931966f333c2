#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QAbstractItemModel;
class QWidget;

namespace vork {

// What the grid exports share: the cells as the grid shows them, the save dialog and the folder.
namespace gridexport {

// The horizontal header cells from firstColumn on.
QStringList header(const QAbstractItemModel &model, int firstColumn = 0);
// Every row's display texts from firstColumn on.
std::vector<QStringList> rows(const QAbstractItemModel &model, int firstColumn = 0);

// The save dialog: a CSV filter, "csv" added to a name without it, overwriting asked first.
// proposal is the folder and name it starts with; empty when cancelled.
QString askPath(QWidget *parent, const QString &proposal);

// Where exports start when none was made this run: "Vork History Files" in the documents
// folder, created when missing (an installed program never writes beside itself).
QString defaultFolder();

// The folder of the last export of this run, shared by every grid's export.
class FolderMemory
{
public:
    QString folder() const { return m_folder.isEmpty() ? defaultFolder() : m_folder; }
    void remember(const QString &path);

private:
    QString m_folder;
};

} // namespace gridexport
} // namespace vork
