// The tray balloon that tells the user a record could not be read: a Czech sentence, the reason
// with its line and column, and the file's path, shortened in its middle so that the reason
// always fits into the balloon.
#pragma once

#include "app/LoadedRecord.h"
#include "app/UnitMain.h"

#include <cstddef>
#include <string>
#include <vector>

class TKorTrayCore;

// The window's handler of OnLoadFinished: a refused record (at start, after a choice or loaded
// again after it changed) is explained in the tray's balloon, once: its text is taken back at
// once, so that a later click on the icon (whose balloon trigger shows the text again) shows
// nothing. Other outcomes show nothing.
void ShowRefusalBalloon(TKorTrayCore& tray, const TLoadFinished& finished);

// Why the indexer refused a record, in Czech, with the line and column:
// "Za hodnotou chybí „,“ nebo „}“ (řádek 3, sloupec 14)."
std::string ParseRefusalReason(const TRecordRefusal& refusal);

// The balloon's lines, together (with one CR between lines) at most kBalloonTextMax bytes:
// "Záznam se nepodařilo načíst.", reason (cut only when it would leave the path no room), and
// fileName shortened to the room that is left. separator is the one of the system's paths.
std::vector<std::string> RefusalBalloonLines(const std::string& fileName, const std::string& reason,
                                             char separator);

// path in at most maxBytes bytes, never split inside a UTF-8 character: as it is when it fits;
// else its root (a drive "C:\", a server "\\server\", or "/"), "…" and as many whole folders
// before the file name as fit ("C:\…\Včelín\poškozený.korzuv"); a file name too long even for
// that is cut in its middle as well.
std::string ShortenPathInMiddle(const std::string& path, std::size_t maxBytes, char separator);
