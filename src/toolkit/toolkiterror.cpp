/*
 * Pairs fixed error numbers with Italian descriptions; the named functions return the error and
 * leave the throw to the caller.
 */
#include "toolkit/toolkiterror.h"

// what() gives the description as UTF-8.
ToolkitError::ToolkitError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
{
}

ToolkitError ToolkitError::DeviceUnavailable()
{
    return ToolkitError(68, QStringLiteral("Dispositivo non disponibile"));
}

ToolkitError ToolkitError::PathNotFound()
{
    return ToolkitError(76, QStringLiteral("Percorso non trovato"));
}

ToolkitError ToolkitError::InvalidPropertyValue()
{
    return ToolkitError(380, QStringLiteral("Valore di proprietà non valido"));
}
