#pragma once

#include <QString>
#include <stdexcept>

// The toolkit's error: a number and a description, thrown by a control and caught by the
// handler that wrote to it. No handler lets one escape into Qt's event delivery.
class ToolkitError : public std::runtime_error
{
public:
    ToolkitError(int number, const QString &description);

    int number() const { return m_number; }
    QString description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};
