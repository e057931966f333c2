#include "history/ui/uploadchoicedialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace vork {

UploadChoiceDialog::UploadChoiceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("uploadChoiceDialog"));
    setWindowTitle(QStringLiteral("History Data"));

    auto *group = new QGroupBox(QStringLiteral("Select option"), this);
    m_keep = new QRadioButton(QStringLiteral("DO NOT upload file to Brivella"), group);
    m_keep->setObjectName(QStringLiteral("keep"));
    m_upload = new QRadioButton(QStringLiteral("UPLOAD file to Brivella ( FTP )"), group);
    m_upload->setObjectName(QStringLiteral("upload"));
    m_uploadThenDelete = new QRadioButton(QStringLiteral("UPLOAD file to Brivella then DELETE local copy of file"), group);
    m_uploadThenDelete->setObjectName(QStringLiteral("uploadThenDelete"));
    m_keep->setChecked(true);
    auto *choices = new QVBoxLayout(group);
    choices->addWidget(m_keep);
    choices->addWidget(m_upload);
    choices->addWidget(m_uploadThenDelete);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    m_keep->setFocus();
}

UploadChoice UploadChoiceDialog::choice() const
{
    if (m_cancelled)
        return UploadChoice::Cancelled;
    if (m_upload->isChecked())
        return UploadChoice::Upload;
    if (m_uploadThenDelete->isChecked())
        return UploadChoice::UploadThenDelete;
    return UploadChoice::Keep;
}

void UploadChoiceDialog::done(int result)
{
    m_cancelled = result != QDialog::Accepted;
    QDialog::done(result);
}

UploadChoice UploadChoiceDialog::ask(QWidget *parent)
{
    UploadChoiceDialog dialog(parent);
    dialog.exec();
    return dialog.choice();
}

UploadProgressBar::UploadProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setObjectName(QStringLiteral("uploadProgress"));
    setRange(0, 0);
    hide();
}

void UploadProgressBar::begin(qint64 total)
{
    const qint64 limit = std::numeric_limits<int>::max();
    m_unit = total > limit ? total / limit + 1 : 1;
    setRange(0, int(std::max<qint64>(0, total) / m_unit));
    setValue(0);
    show();
}

void UploadProgressBar::step(qint64 done)
{
    setValue(int(std::clamp<qint64>(done / m_unit, 0, maximum())));
}

void UploadProgressBar::end()
{
    hide();
}

} // namespace vork
