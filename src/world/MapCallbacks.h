#pragma once
// What a map instance tells its users: area-of-interest events, the end of a
// map-file load and the ensure phase. Receivers belong to the map once handed
// over; it calls Free() exactly once when it lets them go.

class ITerrianObjectAOICallBack {
public:
    virtual void ObjectEnterAOI(int a, int b) = 0;
    virtual void ObjectLeaveAOI(int a, int b) = 0;
    virtual void MainRoleEnterZone(int a, int b) = 0;
    virtual void MainRoleLeaveZone(int a, int b) = 0;
    virtual void Free() = 0;

protected:
    ~ITerrianObjectAOICallBack() = default;
};

class ITerrianLoadCallBack {
public:
    virtual void LoadTerrianFinish() = 0;
    virtual void LoadTerrianProgress(int done, int total, float ratio) {}
    virtual void Free() = 0;

protected:
    ~ITerrianLoadCallBack() = default;
};

// The ensure phase after a load: progress while files download, then one report.
class IMapEnsureListner {
public:
    // rate: bytes per millisecond; sizes in MiB.
    virtual void EnsureProgress(double rate, double mibDone, double mibTotal, int filesDone, int filesTotal) = 0;
    // ok: every ensured file was obtained.
    virtual void EnsureFinished(bool ok) = 0;
    virtual void Free() = 0;

protected:
    ~IMapEnsureListner() = default;
};
