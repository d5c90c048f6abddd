// Identifiers of the program's resources, shared by the resource script and the code.
#pragma once

// The program's icon: the window, the tray, Explorer and the record file type show it.
#define IDI_ZUVRAVIEW 1
