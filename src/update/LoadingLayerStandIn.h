#pragma once
// The loading screen until its widgets exist: an empty layer that logs every
// call at level 4 as "LoadingLayer <method>(<args>)" and keeps the same text
// for tests.
#include <string>
#include <vector>

#include "eng/Node.h"
#include "update/LoadingLayer.h"

class LoadingLayerStandIn : public eng::Layer, public ILoadingLayer {
public:
    static LoadingLayerStandIn* create();

    void setString(const std::string& text) override;
    void seitipsColor(const eng::Color3B& colour) override;
    void setFontWeight(int weight) override;
    void SetSlider(double position) override;
    void updateloadResult(double position, int tipsMode) override;
    void ShowEnterGameButtion() override;
    void ShowAlertBackGroupWindow(int flag) override;
    void removeLogo() override;
    eng::Layer* AsLayer() override { return this; }

    // Every call so far as "<method>(<args>)", in order.
    const std::vector<std::string>& Calls() const { return calls_; }
    // The positions SetSlider was given, in order.
    const std::vector<double>& SliderPositions() const { return sliders_; }
    const std::string& TipText() const { return tip_; }
    const eng::Color3B& TipColour() const { return colour_; }
    bool IsEnterGameButtonShown() const { return enterShown_; }
    bool IsLogoRemoved() const { return logoRemoved_; }

    // What the buttons would do: enter-game (with Wi-Fi straight in, else the
    // background-download window once) and the window's confirm.
    void PressEnterGame(bool wifi);
    void PressConfirm();

private:
    void Note(const std::string& call);

    std::vector<std::string> calls_;
    std::vector<double> sliders_;
    std::string tip_;
    eng::Color3B colour_{255, 255, 255};
    bool enterShown_ = false;
    bool windowShown_ = false;
    bool logoRemoved_ = false;
};
