#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vork {

class MainWindow;

// A walk through the window that leaves a picture of each page and of the main
// dialogs in a folder: proof, made without anyone at the screen, that the window
// shows what it should. Every picture comes from the widget itself (QWidget::grab),
// so it needs no screen grabber and shows the same under any display.
class ScreenshotTour
{
public:
    ScreenshotTour(MainWindow &window, const QString &folder);

    // Waits for the start-up search, connects the first unit found, shows every page
    // and the dialogs in turn and saves each. Bounded: each step waits at most a few
    // seconds. Returns the exit status: 0 when every picture was saved.
    int run();
    // The files written, in order, and what went wrong (one line each).
    const QStringList &saved() const { return m_saved; }
    const QStringList &problems() const { return m_problems; }

    // The file name of a page's picture: its caption in lower case.
    static QString fileName(const QString &caption);

private:
    bool save(QWidget &widget, const QString &name);
    void note(const QString &line);

    MainWindow &m_window;
    QString m_folder;
    QStringList m_saved;
    QStringList m_problems;
};

} // namespace vork
