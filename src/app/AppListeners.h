#pragma once
// The two listeners the application hands out: small heap objects holding a
// back pointer, deleted by their Free().
#include "app/LoadingFlow.h"
#include "app/LoginModule.h"

class ClientApp;

class VersionUpdateFinshLinster : public ILoadFinishListner {
public:
    explicit VersionUpdateFinshLinster(ClientApp* app) : app_(app) {}
    void batchLoadFinish(bool ok) override;
    void Free() override { delete this; }

private:
    ClientApp* app_;
};

class LoginFinshLinster : public ILoginListner {
public:
    explicit LoginFinshLinster(ClientApp* app) : app_(app) {}
    void LoginFinish() override;
    void Free() override { delete this; }

private:
    ClientApp* app_;
};
