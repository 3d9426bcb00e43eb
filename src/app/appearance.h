// How the program looks: its name and version, its font, its themed look. Apart from the start-up
// so that something can show the window as the program does without the program's work around it.
#pragma once

#include <QIcon>

namespace qinglan {

// Name, version and font of the application, once the QApplication exists and before any window.
void SetUpApplication();

// The program's own icon (data/icons, compiled in): blue-green peaks in a drift of haze.
QIcon ProgramIcon();

// The themed look (Fusion). Nothing depends on it: without it the window keeps the platform's look.
void SwitchThemedLookOn();

}  // namespace qinglan
