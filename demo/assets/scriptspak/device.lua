-- Resource memory budget (MiB) by system version; ANDROID is the fallback.
DeviceInfo = {
    ANDROID = { ResMem = 60 },
    host = { ResMem = 80 },
}
