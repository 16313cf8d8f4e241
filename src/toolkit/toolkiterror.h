#pragma once

#include <QString>
#include <stdexcept>

// The toolkit's error: a number and a description, thrown by a control and caught by the
// handler that wrote to it. No handler lets one escape into Qt's event delivery.
class ToolkitError : public std::runtime_error
{
public:
    ToolkitError(int number, const QString &description);

    // The errors the controls raise, each with its number and text.
    static ToolkitError DeviceUnavailable();    // 68: a drive that cannot be read
    static ToolkitError PathNotFound();         // 76: a folder that cannot be read
    static ToolkitError InvalidPropertyValue(); // 380: an entry that is not in the list

    int Number() const { return m_number; }
    QString Description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};
