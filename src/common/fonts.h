#pragma once

#include <QFont>

// The bold font that the windows set control by control: "MS Sans Serif" 8.25 pt, weight 700,
// or the platform's sans font where that one is missing.
QFont BoldFont();
