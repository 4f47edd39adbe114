#pragma once
#include <QString>
#include <stdexcept>

namespace varnix {

// The one error type the program raises; its text is what the user sees.
class TError : public std::runtime_error {
public:
    explicit TError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// Text of any caught exception, for the top-level error display.
inline QString ErrorMessage(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const TError *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace varnix
