#pragma once
#include <QString>

namespace varnix {

// The process's current folder, read straight from the system. A check
// asks for it once per manifest entry; QDir::current() also examines the
// folder each time, which costs more than the question.
QString CurrentFolder();

} // namespace varnix
