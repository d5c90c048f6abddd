// zuvraview [-h | --help] [--headless] [--] [FILE | CLOSE]
//
// On Windows this is a window program (no console of its own): it shows its window and tray icon
// unless asked for --headless, whose output goes where its standard output already leads (a pipe
// or a file), else to the console it was started from.
#include "app/CommandLine.h"
#include "app/HeadlessProgram.h"
#include "platform/Console.h"
#include "platform/Display.h"
#include "platform/Shell.h"

#include <cstdio>
#include <string>
#include <vector>
#ifdef _WIN32
#include "shell/win32/DesktopMain_win32.h"
#endif

namespace {

const char* const kHelp =
    "\n"
    "Shows a beehive scale's record file (*.korzuv) in your browser. Zuvraview indexes the\n"
    "record, serves it on http://localhost:PORT (127.0.0.1, a port the system chooses) and opens\n"
    "the browser there.\n"
    "\n"
    "  FILE        show this record and remember it (by its full path) for the next start\n"
    "  CLOSE       end at once (nothing is started)\n"
    "  --headless  no window even when a display is available: print the address and run\n"
    "              until Ctrl+C (this is also what happens without a display)\n"
    "  -h, --help  this text\n"
    "  --          ends the options: what follows is FILE even when it starts with \"-\"\n"
    "\n"
    "Options are taken only before FILE or CLOSE: an option after them, or after --, is an\n"
    "argument like any other (and two arguments are ignored, as is a FILE that does not exist).\n"
    "\n"
    "Without FILE the last record is shown, or else the demonstration record\n"
    "<documents folder>/KOR/Zuvraview/Demo.korzuv.\n"
    "\n"
#ifdef _WIN32
    "Settings: the last record is remembered in the registry, value LastFile of\n"
    "HKEY_CURRENT_USER\\Software\\KOR s.r.o.\\Zuvraview\\Settings. The documents folder is\n"
    "the user's Documents.\n";
#else
    "Settings: the last record is remembered in the file\n"
    "$XDG_CONFIG_HOME/Software/KOR s.r.o./Zuvraview/Settings.conf (XDG_CONFIG_HOME defaults to\n"
    "~/.config). The documents folder is XDG_DOCUMENTS_DIR of ~/.config/user-dirs.dirs,\n"
    "else ~/Documents.\n";
#endif

} // namespace

int main(int argc, char** argv) {
    ConnectParentConsole();
    const TCommandLine line = ParseCommandLine(ProgramArguments(argc, argv));
    if (line.Help) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    if (!line.Headless && DisplayAvailable()) {
#ifdef _WIN32
        return RunWindowProgram(line.Arguments);
#else
        // The window lives in the program beside this one; without it, or when it cannot be
        // loaded (its toolkit's libraries missing), run headless.
        const std::string desktop = ExecutableFolder() + "zuvraview-desktop";
        std::string why;
        if (!ProgramExists(desktop)) {
            std::fputs("zuvraview: no desktop program beside this one, running headless\n", stderr);
        } else if (!ProgramLoads(desktop, why)) {
            std::fprintf(stderr,
                         "zuvraview: the desktop program cannot be loaded (%s); running headless\n",
                         why.c_str());
        } else {
            RunInPlace(desktop, argv, why);
            std::fprintf(stderr,
                         "zuvraview: the desktop program cannot be started; running headless: %s\n",
                         why.c_str());
        }
#endif
    }
    return RunHeadless(line.Arguments);
}
