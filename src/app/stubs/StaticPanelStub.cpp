// No game scene kind exists yet, so no scene can carry the statistics panel.
#include "app/StaticPanel.h"
#include "diag/Log.h"

bool CCStaticPanel::IsGameScene(eng::Scene*) {
    return false;
}

CCStaticPanel* CCStaticPanel::Create(eng::Scene*) {
    CCLog(4, "StaticPanelStub::Create");
    return nullptr;
}
