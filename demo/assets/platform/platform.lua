-- Channel settings; replaced from the package at every launch.
PlatformTable = {
    common = {
        no_film = 1,
        config_url = "",
        ditch_name = "demo",
        plat_url_device_static = "",
        android_sdk_version = "",
        ios_sdk_version = "",
        login_mode = 0,
        show_splash_time = 0,
        huanpi = 0,
        token_flag = 1,
        ticket_url_root = "",
    },
    extrademand = {
        open_font_type = 0,
        open_font_size = 0,
        open_font_weight = 0,
    },
}
