// What every front-end of the tray icon shares: the plain-code core (TKorTrayCore) with the
// properties it keeps, the rules by which the main window follows the icon, and the events, each
// fired only when assigned. A front-end derives from this class, gives the core its notification
// area, window and menu (the remaining TTrayHost calls and the main-window calls below) and feeds
// it the system's mouse messages.
#pragma once

#include "shell/KorTrayLogic.h"

#include <functional>
#include <string>
#include <vector>

class TKorTrayFront : private TTrayHost {
public:
    TTrayTriggers& Triggers() { return Core_.Triggers; }
    bool Visible() const { return Core_.Visible(); }
    // Hide: while the icon is visible, a minimised main window is hidden (the icon stands for it).
    // Making the icon visible hides a window already minimised; switching Hide off shows it.
    void SetVisible(bool visible);
    bool Hide() const { return Hide_; }
    void SetHide(bool hide);
    void SetShowHint(bool show) { Core_.SetShowHint(show); }
    void SetHint(const std::string& hint) { Core_.SetHint(hint); }
    void SetBubbleText(std::vector<std::string> lines) { Core_.SetBubbleText(std::move(lines)); }
    void SetBubbleTitle(const std::string& title) { Core_.SetBubbleTitle(title); }
    void SetBubbleIcon(VKorTrayIcon_BubbleIcon icon) { Core_.SetBubbleIcon(icon); }
    void SetBubbleTimeout(std::int32_t timeout) { Core_.SetBubbleTimeout(timeout); }
    void ShowBubble() { Core_.ShowBubble(); }
    bool HaltOnEndSession() const { return Core_.HaltOnEndSession; }
    void SetHaltOnEndSession(bool halt) { Core_.HaltOnEndSession = halt; }

    // Events; each fires only when assigned.
    std::function<void()> OnMinimize, OnRestore, OnClick, OnDblClick, OnMouseEnter, OnMouseExit;
    std::function<void(TMouseButton, TShiftState, TPoint)> OnMouseDown, OnMouseUp;
    std::function<void(TShiftState, TPoint)> OnMouseMove;
    // Ends the program; when empty, the front-end ends its event loop.
    std::function<void()> OnHalt;

    const TKorTrayCore& Core() const { return Core_; }
    TKorTrayCore& Core() { return Core_; }

protected:
    // now: the tick count at creation.
    explicit TKorTrayFront(std::uint32_t now) : Core_(*this, now) {}
    ~TKorTrayFront() override = default;

    TKorTrayCore Core_;

    // The main window the icon stands for; HasMainForm is false when there is none.
    virtual bool HasMainForm() const = 0;
    virtual bool MainFormMinimized() const = 0;
    virtual void ShowMainForm() = 0;
    virtual void HideMainForm() = 0;

private:
    void MouseEnter() override;
    void MouseExit() override;
    bool HasMouseExit() const override { return static_cast<bool>(OnMouseExit); }
    void Click() override;
    void DblClick() override;
    bool HasMouseMove() const override { return static_cast<bool>(OnMouseMove); }
    void MouseMove(TShiftState shift, TPoint at) override;
    void MouseDown(TMouseButton button, TShiftState shift, TPoint at) override;
    void MouseUp(TMouseButton button, TShiftState shift, TPoint at) override;

    bool Hide_ = true;
};
