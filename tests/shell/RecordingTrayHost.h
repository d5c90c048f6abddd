// A tray host for tests: records what the tray logic asks for, as short texts, and every call to
// the notification area.
#pragma once

#include "shell/KorTrayLogic.h"

#include <string>
#include <utility>
#include <vector>

// Records what the tray logic asks for, as short texts.
class TRecordingHost : public TTrayHost {
public:
    std::vector<std::string> log;
    std::vector<std::pair<TShellCommand, TShellRecord>> calls;
    bool hasMouseExit = true;

    void ShellCall(TShellCommand command, const TShellRecord& record) override {
        calls.emplace_back(command, record);
        if (record.withBalloon)
            log.push_back(record.info.empty() ? "balloon-off" : "balloon");
    }
    void RestoreApplication() override { log.push_back("restore"); }
    void ShowPopup() override { log.push_back("popup"); }
    void MouseEnter() override { log.push_back("enter"); }
    void MouseExit() override { log.push_back("exit"); }
    bool HasMouseExit() const override { return hasMouseExit; }
    void Click() override { log.push_back("click"); }
    void DblClick() override { log.push_back("dblclick"); }
    bool HasMouseMove() const override { return true; }
    void MouseMove(TShiftState, TPoint) override { log.push_back("move"); }
    void MouseDown(TMouseButton b, TShiftState s, TPoint) override {
        log.push_back("down" + std::to_string(static_cast<int>(b)) + "/" + std::to_string(s));
    }
    void MouseUp(TMouseButton b, TShiftState s, TPoint) override {
        log.push_back("up" + std::to_string(static_cast<int>(b)) + "/" + std::to_string(s));
    }
    void CloseMainForm() override { log.push_back("close"); }
    void HaltProgram() override { log.push_back("halt"); }
};
