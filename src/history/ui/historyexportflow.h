#pragma once

#include "core/ui/gridexport.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace vork {

class HistoryGridModel;
class HistoryMode;
class UnitServices;

// The history grid leaving the program as a file: the unit asked for its configuration, the
// configuration and unit blocks, the rows as the grid shows them (readers as their index,
// errors as their bare code), written whole or not at all, then what the operator chose to
// do with it.
class HistoryExportFlow : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Nothing,     // nothing in the grid to export
        Cancelled,   // the save dialog was cancelled
        Busy,        // another unit action runs
        WriteFailed, // told "Failed to write ..."; nothing offered after it
        Written,
    };
    Q_ENUM(Outcome)

    HistoryExportFlow(UnitServices &services, HistoryMode &mode, HistoryGridModel &model, QWidget *parent);

    // modeOn: the unit is in history mode (the page shows); it is left for the setup request
    // and entered again.
    Outcome run(bool modeOn);
    bool running() const { return m_running; }
    QString lastPath() const { return m_lastPath; }

    // The save dialog (tests answer it); gets the proposed folder and name.
    std::function<QString(const QString &proposal)> choosePath;
    // What follows a written file (the upload choice); by default "History export complete".
    std::function<void(const QString &path)> afterWrite;

    void setFolders(gridexport::FolderMemory *folders) { m_folders = folders ? folders : &m_ownFolders; }
    gridexport::FolderMemory &folders() const { return *m_folders; }

    static QString completeText(); // "History export complete"

Q_SIGNALS:
    void runningChanged(bool running);

private:
    UnitServices &m_services;
    HistoryMode &m_mode;
    HistoryGridModel &m_model;
    QPointer<QWidget> m_parent;
    gridexport::FolderMemory m_ownFolders;
    gridexport::FolderMemory *m_folders = &m_ownFolders;
    bool m_running = false;
    QString m_lastPath;
};

} // namespace vork
