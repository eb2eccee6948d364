#pragma once
// Picture resources that arrive when the test says so: a batch item loader
// factory over fake resource objects, each carrying one texture, and the
// terrain's texture reader over them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Texture2D.h"
#include "resource/obj/BatchLoader.h"
#include "resource/obj/IBatchItemLoader.h"
#include "resource/obj/ResObj.h"
#include "world/CCTerrain.h"

namespace terraintest {

class FakePicture : public ResObj {
public:
    explicit FakePicture(const std::string& name) : ResObj(name, nullptr) {}
    ~FakePicture() override {
        if (texture) texture->release();
    }
    void Arrive(eng::Texture2D* t) {
        if (t) t->retain();
        texture = t;
        SetLoadState(t ? RES_STATE_PRESENTED : RES_STATE_FAILED);
    }
    eng::Texture2D* texture = nullptr;
};

// Every load asked for, answered by Complete.
class FakePictures {
public:
    struct Load {
        std::string name;
        FakePicture* object = nullptr;  // retained while the loader lives
        ResObj::Listner* listener = nullptr;  // null once answered or cancelled
        bool cancelled = false;
    };
    class Loader : public IBatchItemLoader {
    public:
        Loader(FakePictures* owner, size_t index) : owner_(owner), index_(index) {}
        ~Loader() override {
            Load& load = owner_->loads[index_];
            if (load.listener) {
                load.cancelled = true;
                ResObj::Listner* listener = load.listener;
                load.listener = nullptr;
                listener->Free();
            }
            load.object->release();
        }
        ResObj* GetObject() const override { return owner_->loads[index_].object; }

    private:
        FakePictures* owner_;
        size_t index_;
    };

    FakePictures() {
        BatchLoader::SetItemLoaderFactory([this](const std::string& name, uint16_t, ResObj::Listner* listener) {
            loads.push_back(Load{name, new FakePicture(name), listener});
            return new Loader(this, loads.size() - 1);
        });
        SetTerrainTextureGetter([](ResObj* object) { return static_cast<FakePicture*>(object)->texture; });
    }
    ~FakePictures() {
        BatchLoader::SetItemLoaderFactory(nullptr);
        SetTerrainTextureGetter(nullptr);
    }
    // Answers every waiting load of name with texture (null: failed); how many were answered.
    int Complete(const std::string& name, eng::Texture2D* texture) {
        int answered = 0;
        for (size_t i = 0; i < loads.size(); ++i) {
            if (loads[i].name != name || !loads[i].listener) continue;
            ResObj::Listner* listener = loads[i].listener;
            loads[i].listener = nullptr;
            loads[i].object->Arrive(texture);
            listener->OnPreparedCompleted(loads[i].object);
            listener->Free();
            ++answered;
        }
        return answered;
    }
    int CountOf(const std::string& name) const {
        int n = 0;
        for (const Load& l : loads) n += l.name == name;
        return n;
    }
    std::vector<Load> loads;
};

}  // namespace terraintest
