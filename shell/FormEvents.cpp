#include "FormEvents.h"

#include "KorTrayLogic.h"
#include "UnitMain.h"

#include <exception>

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
        tray.SetBubbleText({logic.RecordRefusal});
        tray.SetBubbleIcon(VKorTrayIcon_BubbleIcon::vbiError);
        tray.ShowBubble();
    }
}
