#pragma once
#include <QString>

namespace varnix {

// The process's current folder, read straight from the system;
// QDir::current() also examines the folder, which costs more than the
// question.
QString CurrentFolder();

} // namespace varnix
