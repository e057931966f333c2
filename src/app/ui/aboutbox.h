#pragma once

#include <QString>

class QWidget;

namespace vork {

// The About box's text: the program's version and build date, its licence and the libraries
// it runs on with their versions.
QString aboutText();
void showAbout(QWidget *parent);

} // namespace vork
