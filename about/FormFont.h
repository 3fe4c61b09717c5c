#pragma once

#include <QFont>

// The font the windows were designed with, "MS Sans Serif", `pixelSize` pixels
// high; where the platform lacks it, the platform's ordinary dialog font at that
// height. Main thread only (needs the application object).
QFont FormFont(int pixelSize);
