#include "toolkit/toolkiterror.h"

ToolkitError::ToolkitError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
{
}
