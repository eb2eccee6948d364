#pragma once
// What the update flow tells the loading screen. The screen itself only shows:
// the flow owns the texts, colours and progress it passes.
#include <string>

#include "eng/DrawTypes.h"

namespace eng {
class Layer;
}

class ILoadingLayer {
public:
    virtual ~ILoadingLayer() = default;
    // The tip line (the first call also makes it visible).
    virtual void setString(const std::string& text) = 0;
    // Colour and weight (700 bold) of the tip line.
    virtual void seitipsColor(const eng::Color3B& colour) = 0;
    virtual void setFontWeight(int weight) = 0;
    // Progress position in [0, 1].
    virtual void SetSlider(double position) = 0;
    // Refreshes the speed, size and percentage counters while downloading.
    virtual void updateloadResult(double position, int tipsMode) = 0;
    virtual void ShowEnterGameButtion() = 0;
    // Flag 0 shows the background-download confirmation; other flags do nothing.
    virtual void ShowAlertBackGroupWindow(int flag) = 0;
    // Removes the splash logo.
    virtual void removeLogo() = 0;
    // The layer to add to a scene.
    virtual eng::Layer* AsLayer() = 0;
};

// A new loading screen, autoreleased (the caller retains what it keeps).
ILoadingLayer* CreateLoadingLayer();
