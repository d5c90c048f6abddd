// Goes through an installer's or uninstaller's wizard as a user would, for installer_test.sh:
//
//   wizard_driver LOG SHOTS ANSWER...
//
// It watches the dialogs that other programs show, for at most three minutes. A wizard page: its
// texts go to LOG as "page: TEXT | TEXT | ...", a picture of it to SHOTS\page-N.bmp, and its
// default button (Next, Install, Finish) is pressed once it can be. A message box: its texts go to
// LOG as "box: TEXT | ..." and it is answered with the next ANSWER (yes, no, ok, cancel, retry).
// It ends three seconds after the last dialog went, with 0; with 1 when time ran out or an answer
// was missing.
#include "platform/WideText.h"
#include "tests/shell/win32/Win32TestSupport.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct TDialog {
    HWND window;
    HWND page; // the wizard's page (a dialog inside it); none for a message box
};

BOOL CALLBACK AddDialog(HWND window, LPARAM list) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() && IsWindowVisible(window) &&
        ClassName(window) == L"#32770") {
        HWND page = FindWindowExW(window, nullptr, L"#32770", nullptr);
        reinterpret_cast<std::vector<TDialog>*>(list)->push_back({window, page});
    }
    return TRUE;
}

std::vector<TDialog> Dialogs() {
    std::vector<TDialog> found;
    EnumWindows(AddDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A window's text as the window itself gives it (GetWindowTextW does not ask the controls of
// another process, such as an edit field).
std::wstring TextOf(HWND window) {
    wchar_t text[1024] = L"";
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &length);
    return text;
}

BOOL CALLBACK AddText(HWND child, LPARAM texts) {
    const std::wstring text = TextOf(child);
    if (IsWindowVisible(child) && !text.empty())
        *reinterpret_cast<std::wstring*>(texts) += L" | " + text;
    return TRUE;
}

// The visible texts of a window and of everything inside it, in the order of the window tree.
std::string Texts(HWND window) {
    std::wstring texts = TextOf(window);
    EnumChildWindows(window, AddText, reinterpret_cast<LPARAM>(&texts));
    std::string line = Utf8FromWide(texts);
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

const std::map<std::string, int> kAnswers{
    {"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}, {"retry", IDRETRY}};

void Press(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: wizard_driver LOG SHOTS ANSWER...\n", stderr);
        return 2;
    }
    FILE* log = _wfopen(argv[1], L"wb");
    if (!log)
        return 2;
    const std::wstring shots = argv[2];
    std::vector<std::string> answers;
    for (int i = 3; i < argc; ++i)
        answers.push_back(Utf8FromWide(argv[i]));
    std::size_t nextAnswer = 0;
    // A page is told by its window and its default button's text: the last pages may share one
    // window (the progress page turns into the finish page).
    std::set<std::pair<HWND, std::wstring>> pagesSeen, pagesPressed;
    std::set<HWND> boxesAnswered;
    int pageNumber = 0;
    bool seenAny = false;
    auto lastSeen = std::chrono::steady_clock::now();
    const auto deadline = lastSeen + 180s;
    int status = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<TDialog> dialogs = Dialogs();
        if (!dialogs.empty()) {
            seenAny = true;
            lastSeen = std::chrono::steady_clock::now();
        } else if (seenAny && std::chrono::steady_clock::now() - lastSeen > 3s) {
            status = nextAnswer == answers.size() ? 0 : 1;
            std::fprintf(log, "end: %zu of %zu answers given\n", nextAnswer, answers.size());
            break;
        }
        // Let a window that just appeared draw itself before it is read and pictured.
        std::this_thread::sleep_for(400ms);
        for (const TDialog& d : dialogs) {
            if (!IsWindow(d.window) || !IsWindowVisible(d.window))
                continue;
            // The wizard between two pages has its Back button (id 3) but no page: not a box.
            if (!d.page && GetDlgItem(d.window, 3))
                continue;
            if (!d.page) {
                if (!boxesAnswered.insert(d.window).second)
                    continue;
                std::fprintf(log, "box: %s\n", Texts(d.window).c_str());
                if (nextAnswer == answers.size() || !kAnswers.count(answers[nextAnswer])) {
                    std::fprintf(log, "no answer for this box\n");
                    std::fclose(log);
                    return 1;
                }
                Press(d.window, kAnswers.at(answers[nextAnswer++]));
                continue;
            }
            HWND next = GetDlgItem(d.window, IDOK);
            const std::pair<HWND, std::wstring> page{d.page, next ? TextOf(next) : L""};
            if (pagesSeen.insert(page).second) {
                // A page that just turned into another draws itself anew first.
                std::this_thread::sleep_for(700ms);
                std::fprintf(log, "page: %s\n", Texts(d.window).c_str());
                RECT frame;
                GetWindowRect(d.window, &frame);
                SaveScreenRect(frame, Utf8FromWide(shots) + "\\page-" +
                                          std::to_string(++pageNumber) + ".bmp");
            }
            if (!pagesPressed.count(page) && next && IsWindowEnabled(next) &&
                IsWindowVisible(next)) {
                pagesPressed.insert(page);
                std::fprintf(log, "pressed: %s\n", Utf8FromWide(TextOf(next)).c_str());
                Press(d.window, IDOK);
            }
        }
        std::fflush(log);
    }
    std::fclose(log);
    return status;
}
