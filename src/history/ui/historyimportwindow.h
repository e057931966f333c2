#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vork {

// "Import": the progress of a history import, on top of the window, with its "Abort" button
// (Escape and closing the window abort too).
class HistoryImportWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HistoryImportWindow(QWidget *parent = nullptr);

    void setProgress(int value, int maximum);
    QPushButton *abortButton() const { return m_abort; }
    QProgressBar *progressBar() const { return m_bar; }
    QString text() const;

Q_SIGNALS:
    void abortRequested();

protected:
    void reject() override;

private:
    QLabel *m_text;
    QProgressBar *m_bar;
    QPushButton *m_abort;
};

} // namespace vork
