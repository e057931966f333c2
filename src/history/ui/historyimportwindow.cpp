#include "history/ui/historyimportwindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vork {

HistoryImportWindow::HistoryImportWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Import"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("Importing Data - Please wait..."), this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(300);
    m_abort = new QPushButton(QStringLiteral("Abort"), this);
    m_abort->setToolTip(QStringLiteral("Click to abort the import"));
    m_abort->setDefault(true);
    m_abort->setAutoDefault(true);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_abort, 0, Qt::AlignHCenter);
    setFocusProxy(m_abort);
    connect(m_abort, &QPushButton::clicked, this, &HistoryImportWindow::abortRequested);
}

void HistoryImportWindow::setProgress(int value, int maximum)
{
    m_bar->setRange(0, qMax(1, maximum));
    m_bar->setValue(qBound(0, value, qMax(1, maximum)));
}

QString HistoryImportWindow::text() const
{
    return m_text->text();
}

void HistoryImportWindow::reject()
{
    // Escape and the window's close button: the import is aborted, which hides the window.
    Q_EMIT abortRequested();
}

} // namespace vork
