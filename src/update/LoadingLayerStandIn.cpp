/*
 * Turns the calls that change the screen into text for Note, which logs it and appends it to the
 * call list; some calls also keep their value for the getters. The Press methods play the player's
 * part and lead back to the shared loading manager. The window flag links them: a press without
 * Wi-Fi opens the window, and a confirm counts only while it is open.
 */
#include "update/LoadingLayerStandIn.h"

#include <cstdio>

#include "diag/Log.h"
#include "update/LoadingManager.h"

ILoadingLayer* CreateLoadingLayer() {
    return LoadingLayerStandIn::create();
}

LoadingLayerStandIn* LoadingLayerStandIn::create() {
    auto* layer = new LoadingLayerStandIn();
    layer->autorelease();
    return layer;
}

void LoadingLayerStandIn::Note(const std::string& call) {
    CCLog(4, "LoadingLayer %s", call.c_str());
    calls_.push_back(call);
}

void LoadingLayerStandIn::setString(const std::string& text) {
    tip_ = text;
    Note("setString(" + text + ")");
}

void LoadingLayerStandIn::seitipsColor(const eng::Color3B& colour) {
    colour_ = colour;
    char args[48];
    std::snprintf(args, sizeof args, "%d, %d, %d", colour.r, colour.g, colour.b);
    Note(std::string("seitipsColor(") + args + ")");
}

void LoadingLayerStandIn::setFontWeight(int weight) {
    Note("setFontWeight(" + std::to_string(weight) + ")");
}

void LoadingLayerStandIn::SetSlider(double position) {
    sliders_.push_back(position);
    char args[32];
    std::snprintf(args, sizeof args, "%.4f", position);
    Note(std::string("SetSlider(") + args + ")");
}

void LoadingLayerStandIn::updateloadResult(double position, int tipsMode) {
    char args[48];
    std::snprintf(args, sizeof args, "%.4f, %d", position, tipsMode);
    Note(std::string("updateloadResult(") + args + ")");
}

void LoadingLayerStandIn::ShowEnterGameButtion() {
    enterShown_ = true;
    Note("ShowEnterGameButtion()");
}

void LoadingLayerStandIn::ShowAlertBackGroupWindow(int flag) {
    // Another flag is still recorded as a call but leaves the window state alone.
    if (flag == 0) windowShown_ = true;
    Note("ShowAlertBackGroupWindow(" + std::to_string(flag) + ")");
}

void LoadingLayerStandIn::removeLogo() {
    logoRemoved_ = true;
    Note("removeLogo()");
}

void LoadingLayerStandIn::PressEnterGame(bool wifi) {
    if (wifi) {
        CCLoadingManager::sharedLoadingManager()->mustLoadingSuccessEnterGame();
        return;
    }
    if (!windowShown_) ShowAlertBackGroupWindow(0);
}

void LoadingLayerStandIn::PressConfirm() {
    if (!windowShown_) return;
    // Closed before the manager is called, so a second confirm does nothing until the window is
    // shown again.
    windowShown_ = false;
    CCLoadingManager::sharedLoadingManager()->mustLoadingSuccessEnterGame();
}
