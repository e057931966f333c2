#pragma once

#include <QIcon>

namespace vork {

// The program's icon, drawn as the packaged SVG draws it, so no image plugin is needed.
QIcon programIcon();

} // namespace vork
