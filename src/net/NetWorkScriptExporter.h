#pragma once
// The script message module "Protocal": scripts read the received message and
// build and send messages field by field.
struct lua_State;

class NetWorkScriptExporter {
public:
    // Registers the global table "Protocal" in L; a second call for the same state does nothing.
    static void Init(lua_State* L);
    // The game-server id a script recorded with SetGSID (nothing here reads it).
    static double GetGSID();
};

// The same registration as NetWorkScriptExporter::Init, named like the other
// binding modules' openers. Not in the start-up list: the network manager opens it.
void OpenProtocalBinding(lua_State* L);
