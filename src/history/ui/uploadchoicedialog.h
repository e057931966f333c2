#pragma once

#include "history/historyupload.h"

#include <QDialog>
#include <QProgressBar>

class QRadioButton;

namespace vork {

// "History Data": what happens to a history export once it is written. The first choice
// (keep the file, no upload) is preselected; the arrow keys move between the choices,
// Return takes the one chosen, Escape cancels.
class UploadChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UploadChoiceDialog(QWidget *parent = nullptr);

    // The choice marked now; Cancelled once the dialog was cancelled.
    UploadChoice choice() const;

    // Shows the dialog modally and returns what the operator chose.
    static UploadChoice ask(QWidget *parent);

protected:
    void done(int result) override;

private:
    bool m_cancelled = false;
    QRadioButton *m_keep;
    QRadioButton *m_upload;
    QRadioButton *m_uploadThenDelete;
};

// The second progress bar: shown with the transfer's size as its maximum while an upload
// runs, hidden again at its end.
class UploadProgressBar : public QProgressBar, public TransferProgress
{
    Q_OBJECT
public:
    explicit UploadProgressBar(QWidget *parent = nullptr);

    void begin(qint64 total) override;
    void step(qint64 done) override;
    void end() override;

private:
    // A file past the bar's int range moves it in steps of this many bytes.
    qint64 m_unit = 1;
};

} // namespace vork
