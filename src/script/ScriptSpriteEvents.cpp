// Script events of the packed-sprite animation action.
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "sprite/CCResSpriteAnimate.h"

int ScriptHost::executeCCResCspriteAnimateEndEvent(CCResSpriteAnimate* action, const char* name) {
    if (!action || action->getAnimEndFuncId() == 0 || !Usable("executeCCResCspriteAnimateEndEvent")) return 0;
    lua_pushstring(state_, name ? name : "");
    return executeFunctionByHandler(action->getAnimEndFuncId(), 1);
}
