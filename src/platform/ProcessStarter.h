#pragma once
#include <QString>
#include <QStringList>

namespace varnix {

// Starts other programs; tests record what would have been started.
class TProcessStarter {
public:
    virtual ~TProcessStarter() = default;
    // Starts a program detached, with an argument list (never a shell).
    // Returns false and the reason when it cannot be started.
    virtual bool StartDetached(const QString &program, const QStringList &arguments,
                               const QString &workingFolder, QString &error) = 0;
};

} // namespace varnix
