#include "script/bindings/Bindings.h"

#include "script/LuaHeaders.h"

int OpenScriptBindings(lua_State* L) {
    tolua_open(L);
    OpenEngineBinding(L);
    OpenResServiceBinding(L);
    OpenEngineScriptHelpBinding(L);
    OpenSpriteBinding(L);
    OpenPackedSpriteBinding(L);
    OpenParticleBinding(L);
    OpenTextBinding(L);
    OpenGameSceneBinding(L);
    OpenEffectBinding(L);
    OpenMapInstanceBinding(L);
    OpenWaterBinding(L);
    OpenSystemBinding(L);
    OpenTimerBinding(L);
    // The GUI, network and HTTP modules open here, in this order; then utility and animation.
    OpenGuiBinding(L);
    OpenControlBinding(L);
    OpenRichLabelBinding(L);
    OpenNetBinding(L);
    OpenXmlBinding(L);
    OpenPerformanceBinding(L);
    OpenAnimationBinding(L);
    OpenMathBinding(L);
    // The cookie module opens here.
    OpenFixupBinding(L);
    // The platform module opens here.
    OpenExtensionsBinding(L);
    // The memory snapshot library opens here.
    OpenBitBinding(L);
    return 0;
}
