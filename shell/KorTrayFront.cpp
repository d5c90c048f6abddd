/*
 * Keeps the main window in step with the icon's visibility and the Hide switch, and turns the
 * core's mouse callbacks into the events. Each event is called only when a handler is assigned.
 */
#include "shell/KorTrayFront.h"

void TKorTrayFront::SetVisible(bool visible) {
    if (visible == Core_.Visible())
        return;
    Core_.SetVisible(visible);
    if (!HasMainForm())
        return;
    // With Hide off the window is shown whichever way the icon changed. With Hide on, only making
    // the icon visible hides the window, and only if it is minimised.
    if (!Hide_)
        ShowMainForm();
    else if (visible && MainFormMinimized())
        HideMainForm();
}

void TKorTrayFront::SetHide(bool hide) {
    if (hide == Hide_)
        return;
    Hide_ = hide;
    if (!HasMainForm())
        return;
    if (hide && Core_.Visible() && MainFormMinimized())
        HideMainForm();
    else if (!hide)
        ShowMainForm();
}

void TKorTrayFront::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter();
}

void TKorTrayFront::MouseExit() {
    if (OnMouseExit)
        OnMouseExit();
}

void TKorTrayFront::Click() {
    if (OnClick)
        OnClick();
}

void TKorTrayFront::DblClick() {
    if (OnDblClick)
        OnDblClick();
}

void TKorTrayFront::MouseMove(TShiftState shift, TPoint at) {
    if (OnMouseMove)
        OnMouseMove(shift, at);
}

void TKorTrayFront::MouseDown(TMouseButton button, TShiftState shift, TPoint at) {
    if (OnMouseDown)
        OnMouseDown(button, shift, at);
}

void TKorTrayFront::MouseUp(TMouseButton button, TShiftState shift, TPoint at) {
    if (OnMouseUp)
        OnMouseUp(button, shift, at);
}
