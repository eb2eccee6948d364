#include "script/bindings/Bindings.h"

#include "script/LuaHeaders.h"

int OpenScriptBindings(lua_State* L) {
    tolua_open(L);
    OpenEngineBinding(L);
    OpenSystemBinding(L);
    // The GUI, network, HTTP, utility and animation modules open here, in this order.
    OpenMathBinding(L);
    // The cookie module opens here.
    OpenFixupBinding(L);
    // The platform module opens here.
    OpenExtensionsBinding(L);
    // The memory snapshot library opens here.
    OpenBitBinding(L);
    return 0;
}
