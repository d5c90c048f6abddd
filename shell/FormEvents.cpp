#include "shell/FormEvents.h"

#include "app/UnitMain.h"
#include "platform/Paths.h"
#include "shell/KorTrayLogic.h"
#include "shell/RefusalBalloon.h"

#include <exception>

namespace {

// The indexer's refusal in Czech; any other refusal ("FILE: why") without its file name, which
// the balloon shows on a line of its own.
std::string BalloonReason(const TForm1& logic) {
    if (logic.ParseRefusal)
        return ParseRefusalReason(*logic.ParseRefusal);
    const std::string prefix = logic.RecordFileName + ": ";
    return logic.RecordRefusal.rfind(prefix, 0) == 0 ? logic.RecordRefusal.substr(prefix.size())
                                                     : logic.RecordRefusal;
}

} // namespace

void Guarded(const std::function<void()>& handler, const TErrorReport& report) {
    try {
        handler();
    } catch (const std::exception& e) {
        report(e.what());
    }
}

void Timer1Tick(TForm1& logic, TKorTrayCore& tray, const TErrorReport& report) {
    const TLoadState before = logic.LoadState;
    Guarded([&logic] { logic.Timer1Timer(); }, report);
    if (before == TLoadState::lsLoadRecord && logic.LoadState == TLoadState::lsIdle &&
        !logic.RecordRefusal.empty()) {
        tray.SetBubbleTitle("Zuvraview");
        tray.SetBubbleText(
            RefusalBalloonLines(logic.RecordFileName, BalloonReason(logic), kPathDelim));
        tray.SetBubbleIcon(VKorTrayIcon_BubbleIcon::vbiError);
        tray.ShowBubble();
        // The balloon belongs to this refusal alone: a later click on the icon (whose balloon
        // trigger shows the text again) finds no text and shows nothing.
        tray.SetBubbleText({});
    }
}
