-- Engine settings, read by the application at every configuration dispatch.
-- This copy ships in the package and is exported once; edit the one in the
-- resource root to change a device's settings.
ConfigTable = {
    fps = 45,
    lua_cmd = 0,            -- developer commands (SendLuaCmd) off
    error_printer = 0,      -- no message box for errors
    http_log = 0,           -- no error uploads
    display_stats = 0,
    batch_node = 1,
    pixel_pick_mode = 1,
    EnablePixelPickMatchKey = { "ui_", "npc_" },
    ScriptModule = {
        gc_stepmul = 200,
        gc_stepdata = 200,
        gc_frame_time = 5000,
        gc_collect_time = 30,
    },
    ResourceModule = {
        work_mode = 1,
    },
    LoadingModule = {
        check_wifi = "Network unavailable, please check the connection.",
    },
}
