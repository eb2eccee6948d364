// Packs that lost their files with their database, for the update flow.
#include "resource/pack/VersionFilePack.h"
#include "resource/service/ResService.h"
#include "resource/service/ResServiceImpl.h"

// Both methods walk the service's packs under pack_lock and act on the VersionFilePack entries,
// skipping other kinds. The first copies out the names of packs awaiting a refill; the second
// calls RefillDone on each versioned pack, listed or not.
std::vector<std::string> ResService::PacksAwaitingRefill() {
    std::vector<std::string> names;
    MutexLock lock(impl_->pack_lock);
    for (auto& [name, pack] : impl_->packs) {
        auto* versioned = dynamic_cast<VersionFilePack*>(pack.get());
        if (versioned && versioned->AwaitsRefill()) names.push_back(name);
    }
    return names;
}

void ResService::RefillsDone() {
    MutexLock lock(impl_->pack_lock);
    for (auto& [name, pack] : impl_->packs)
        if (auto* versioned = dynamic_cast<VersionFilePack*>(pack.get())) versioned->RefillDone();
}
