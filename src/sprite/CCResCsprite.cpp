/*
 * Loads a sprite resource, either a packed sprite file or one plain picture, and turns its
 * pictures into textures and named frame animations. PresentImplAsync picks the path: SubmitJob
 * hands the pictures to the shared decoder, _DecodeCompleted fills textures_ by image index, and
 * BuildAll or BuildRequested follows, after which waiting listeners are told. The sprite loads
 * either as a whole (whole_) or animation by animation. decoding_, jobs_ and job_listeners_ track
 * work still running and have to be dropped before textures_ and animations_ are, so AbortJobs
 * comes before DropAll.
 */
#include "sprite/CCResCsprite.h"

#include <algorithm>

#include "diag/Log.h"
#include "eng/FrameAnimation.h"
#include "eng/Texture2D.h"
#include "sprite/CSpriteTexDecodeListner.h"
#include "sprite/FrameBuilding.h"

namespace {

constexpr uint32_t kGlRepeat = 0x2901;

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

CCResCsprite::CCResCsprite(const std::string& name, ResObjManager* manager)
    : ResObj(name, manager), kind_(KindOfName(name)) {
    SetOwnerCount(1);
    SetPresentAsync(true);
}

// Listeners still waiting are freed without being told. They are swapped out first, so a Free that
// reaches back into the map finds it empty.
CCResCsprite::~CCResCsprite() {
    AbortJobs();
    DropAll();
    std::map<uint64_t, AnimListener> waiting;
    waiting.swap(anim_listeners_);
    for (auto& [id, entry] : waiting) entry.listener->Free();
}

CCResCsprite::FileKind CCResCsprite::KindOfName(const std::string& name) {
    const size_t dot = name.rfind('.');
    // A dot followed later by "/" belongs to a directory: "ui.v2/icon" has no extension. The
    // comparison is case-sensitive, so "icon.PNG" is kOtherFile, which PresentImplAsync fails.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return kOtherFile;
    const std::string ext = name.substr(dot + 1);
    if (ext == "csprite") return kPackedSprite;
    static const char* const kPictures[] = {"png", "jpg", "jpeg", "tiff", "bmp", "tga"};
    for (const char* picture : kPictures)
        if (ext == picture) return kPlainPicture;
    return kOtherFile;
}

bool CCResCsprite::IsOk() const {
    if (IsAnimationWise()) return GetLoadState() != RES_STATE_FAILED;
    return ResObj::IsOk();
}

eng::FrameAnimation* CCResCsprite::GetAnimationByName(const std::string& name) const {
    if (!IsOk()) return nullptr;
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second;
}

eng::FrameAnimation* CCResCsprite::GetFirstAnimation() const {
    if (!IsOk() || animations_.empty()) return nullptr;
    return animations_.begin()->second;
}

eng::Texture2D* CCResCsprite::GetFirstTexture2D() const {
    for (eng::Texture2D* texture : textures_)
        if (texture) return texture;
    return nullptr;
}

size_t CCResCsprite::TextureCount() const {
    return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(), [](auto* t) { return t; }));
}

bool CCResCsprite::IsAnimatinPresented(const std::string& name) const {
    return animations_.count(name) != 0;
}

bool CCResCsprite::IsAnimatinPresenting(const std::string& name) const {
    return requested_.count(name) != 0;
}

void CCResCsprite::AddAnimatinPresentRequest(const std::string& name) {
    CCLog(5, "AddAnimatinPresentRequest %s  %s", GetName().c_str(), name.c_str());
    requested_.insert(name);
}

// One-way switch. Textures already made are changed here, later ones in MakeTextures. OpenGL ES 2
// samples a repeating texture correctly only when both sides are powers of two, so 256x128 is
// switched and 100x64 stays as it is.
void CCResCsprite::UseRepeat() {
    if (repeat_) return;
    repeat_ = true;
    for (eng::Texture2D* texture : textures_) {
        if (!texture || !eng::Texture2D::isPowerOfTwo(texture->getPixelsWide()) ||
            !eng::Texture2D::isPowerOfTwo(texture->getPixelsHigh()))
            continue;
        texture->setAddress(eng::TexAddress{kGlRepeat, kGlRepeat});
    }
}

// ---- whole-file present ----

void CCResCsprite::PresentImplAsync() {
    if (GetRawStream().empty() || kind_ == kOtherFile) {
        FailAndTell();
        return;
    }
    if (IsAnimationWise() && kind_ == kPackedSprite) {
        PresentAnimations();
        return;
    }
    whole_ = true;
    if (kind_ == kPlainPicture) {
        textures_.assign(1, nullptr);
        SubmitJob({0});
        return;
    }
    if (!ParseFile()) return;
    // Pictures with a texture or a running decode are not asked for again: with image 0 decoded
    // and 1 in progress out of four, the job holds 2 and 3.
    std::vector<uint32_t> missing;
    for (uint32_t i = 0; i < file_.images.size(); ++i)
        if (!textures_[i] && !decoding_.count(i)) missing.push_back(i);
    if (missing.empty() && decoding_.empty()) {
        BuildAll();
        FinishAsyncPresent(true);
        TellAllListeners();
        return;
    }
    if (!missing.empty()) SubmitJob(missing);
}

bool CCResCsprite::ParseFile() {
    // Parsing twice would reset textures_ and lose the slots already filled.
    if (parsed_) return true;
    const std::vector<uint8_t>& raw = GetRawStream();
    std::string check;
    if (!csprite::Read(raw.data(), raw.size(), &file_, &check)) {
        Refuse(check);
        return false;
    }
    parsed_ = true;
    scale_ = file_.ScaleFactor();
    textures_.assign(file_.images.size(), nullptr);
    return true;
}

void CCResCsprite::Refuse(const std::string& check) {
    CCLog(1, "csprite %s refused: %s", GetName().c_str(), check.c_str());
    FailAndTell();
}

void CCResCsprite::SubmitJob(const std::vector<uint32_t>& images) {
    TexDecoder* decoder = TexDecoder::sharedTexDecoder();
    const std::vector<uint8_t>& raw = GetRawStream();
    decoder->BeginMultiDecode();
    for (uint32_t i : images) {
        decoding_.insert(i);
        if (kind_ == kPlainPicture) {
            decoder->AppendMultiDecode(GetName(), 0, raw.data(), static_cast<uint32_t>(raw.size()), nullptr, 0);
            continue;
        }
        const csprite::ImageRecord& image = file_.images[i];
        decoder->AppendMultiDecode(GetName() + "_embed_tex_" + std::to_string(i), i, raw.data() + image.colourAt,
                                   image.colourSize, image.hasAlpha ? raw.data() + image.alphaAt : nullptr,
                                   image.hasAlpha ? image.alphaSize : 0);
    }
    auto* listener = new CSpriteTexDecodeListner(this);
    // The job number exists only once the batch is closed, so the listener learns it afterwards.
    // Just the low eight bits of the priority go along: 0x102 is passed as 2.
    const uint32_t job = decoder->EndMultiDecode(listener, GetPriority() & 0xFF);
    listener->SetJob(job);
    jobs_.insert(job);
    job_listeners_[job] = listener;
}

void CCResCsprite::_DecodeCompleted(uint32_t job, std::vector<TextureDecoderResult>& results, bool all_ok) {
    // The finished job leaves the tables first, so a failure below aborts just the others that
    // still run.
    jobs_.erase(job);
    job_listeners_.erase(job);
    for (const TextureDecoderResult& result : results) decoding_.erase(result.index);
    if (!all_ok) {
        CCLog(1, "Csprite decode is not all suc! name is [%s]", GetName().c_str());
        FailAndTell();
        return;
    }
    MakeTextures(results);
    if (whole_) {
        if (!decoding_.empty()) return;  // an earlier animation-wise job still brings pictures
        BuildAll();
        if (GetLoadState() == RES_STATE_PRESENTING) FinishAsyncPresent(true);
        TellAllListeners();
        return;
    }
    stage_ = BuildRequested() ? kAllBuilt : kDecoding;
    TellSettledListeners();
}

void CCResCsprite::_DecodeDropped(uint32_t job) {
    // A job that AbortJobs has already taken out is ignored, so dropping it on purpose does not
    // count as a failure.
    if (!jobs_.erase(job)) return;
    job_listeners_.erase(job);
    CCLog(1, "Csprite decode is not all suc! name is [%s]", GetName().c_str());
    FailAndTell();
}

void CCResCsprite::MakeTextures(std::vector<TextureDecoderResult>& results) {
    for (TextureDecoderResult& result : results) {
        if (result.index >= textures_.size() || textures_[result.index]) continue;
        eng::Texture2D* texture =
            eng::Texture2D::createWithData(result.rgba.data(), static_cast<int>(result.width),
                                           static_cast<int>(result.height), GetName() + std::to_string(result.index));
        if (!texture) continue;
        // This hold belongs to the slot and is given back in DropAll.
        texture->retain();
        if (repeat_ && eng::Texture2D::isPowerOfTwo(texture->getPixelsWide()) &&
            eng::Texture2D::isPowerOfTwo(texture->getPixelsHigh()))
            texture->setAddress(eng::TexAddress{kGlRepeat, kGlRepeat});
        textures_[result.index] = texture;
    }
}

void CCResCsprite::BuildAll() {
    if (kind_ == kPlainPicture) {
        BuildPicture();
        return;
    }
    for (size_t r = 0; r < file_.animations.size(); ++r) {
        const csprite::AnimationRecord& record = file_.animations[r];
        // Skips what an animation-wise load has built before, so pointers already handed out stay
        // good.
        if (!animations_.count(record.name)) BuildRecord(r, false);
        if (record.mirror && !animations_.count(record.mirrorName)) BuildRecord(r, true);
    }
    ApplyAliasesAndHits();
    release_due_.clear();
    requested_.clear();
}

void CCResCsprite::BuildPicture() {
    if (textures_.empty() || !textures_[0] || animations_.count("main")) return;
    RegisterAnimation("main", MakePictureAnimation(textures_[0]));
}

void CCResCsprite::BuildRecord(size_t r, bool mirrored) {
    const csprite::AnimationRecord& record = file_.animations[r];
    eng::FrameAnimation* anim = MakeAnimation(record, textures_, mirrored, scale_);
    if (!anim) return;
    // One pair serves the whole sprite, so the record built last sets it.
    sort_x_ = record.sortX;
    sort_y_ = record.sortY;
    RegisterAnimation(mirrored ? record.mirrorName : record.name, anim);
    if (whole_) return;
    // Built animation by animation: known under every alias too.
    for (const csprite::AliasRecord& alias : file_.aliases)
        if (alias.target == record.name && !mirrored && !animations_.count(alias.alias))
            RegisterAnimation(alias.alias, anim);
}

// Each name has its own hold on the animation: "run" with the alias "dash" means two, and DropAll
// releases once per name. Registering the same pair again returns early, as a second hold would
// never be released.
void CCResCsprite::RegisterAnimation(const std::string& name, eng::FrameAnimation* anim) {
    auto it = animations_.find(name);
    if (it != animations_.end()) {
        if (it->second == anim) return;
        it->second->release();
        animations_.erase(it);
    }
    anim->retain();
    animations_[name] = anim;
}

void CCResCsprite::ApplyAliasesAndHits() {
    // An alias can target an earlier alias, as each is registered at once: with b for a, then c
    // for b, both work; in the reverse order c finds no target.
    for (const csprite::AliasRecord& alias : file_.aliases) {
        auto target = animations_.find(alias.target);
        if (target != animations_.end() && !animations_.count(alias.alias))
            RegisterAnimation(alias.alias, target->second);
    }
    if (!file_.hasHits) return;
    // Runs after the aliases, so a group can name one. Groups for animations with more than one
    // frame are skipped.
    for (const csprite::HitGroup& group : file_.hits) {
        auto it = animations_.find(group.name);
        if (it != animations_.end() && FrameCount(it->second) == 1) ApplyHitGroup(it->second, group);
    }
}

// ---- failure, de-presenting ----

void CCResCsprite::FailAndTell() {
    // The state changes only after everything is dropped, and waiting listeners are told last, so
    // they find no half-loaded animations. Outside a present, for instance when a later
    // animation-wise job fails, the loaded listeners are called directly.
    AbortJobs();
    DropAll();
    DropRawStream();
    if (GetLoadState() == RES_STATE_PRESENTING) {
        FinishAsyncPresent(false);
    } else {
        SetLoadState(RES_STATE_FAILED);
        CallLoadedListners();
    }
    TellAllListeners();
}

void CCResCsprite::AbortJobs() {
    for (auto& [job, listener] : job_listeners_) {
        listener->Forget();
        if (TexDecoder* decoder = TexDecoder::Existing()) decoder->AbortDecode(job);
    }
    job_listeners_.clear();
    jobs_.clear();
    decoding_.clear();
}

void CCResCsprite::DropAll() {
    for (auto& [name, anim] : animations_) anim->release();
    animations_.clear();
    for (eng::Texture2D*& texture : textures_) {
        if (texture) texture->release();
        texture = nullptr;
    }
    release_due_.clear();
    requested_.clear();
    index_.clear();
    mirror_names_.clear();
    images_of_.clear();
    stage_ = kNotStarted;
    // With parsed_ false the next present reads the file again and sizes textures_ anew; clearing
    // whole_ lets it choose its mode afresh.
    parsed_ = false;
    file_ = csprite::File();
    whole_ = false;
}

// Jobs go first: a decode finishing after DropAll would otherwise put textures into an unloaded
// sprite. Waiting listeners stay registered.
void CCResCsprite::DepresentImpl() {
    AbortJobs();
    DropAll();
}

void CCResCsprite::AbortPresentImpl() {
    AbortJobs();
    DropAll();
}

void CCResCsprite::SetAnimationWise() {
    if (animation_wise_) return;
    animation_wise_ = true;
    if (GetResState() == RES_RESIDENCY_NORMAL) SetResState(RES_RESIDENCY_ANIMATION_WISE);
}

void CCResCsprite::RequestWhole() {
    if (whole_ || GetLoadState() == RES_STATE_FAILED) return;
    // From here on _DecodeCompleted takes the whole-file path, also for jobs submitted earlier.
    whole_ = true;
    release_due_.clear();
    // Loaded animation by animation so far: finish the rest now.
    if (GetLoadState() == RES_STATE_PRESENTING) PresentImplAsync();
}

// ---- listeners ----

size_t CCResCsprite::NamesOf(const eng::FrameAnimation* anim) const {
    size_t names = 0;
    for (auto& [name, a] : animations_)
        if (a == anim) ++names;
    return names;
}

void CCResCsprite::TellAllListeners() {
    // Told in id order; a listener may add or cancel others.
    while (!anim_listeners_.empty()) {
        auto it = anim_listeners_.begin();
        Listner* listener = it->second.listener;
        anim_listeners_.erase(it);
        // The entry is gone before the call, so the listener may change the map without upsetting
        // this loop. The hold keeps the sprite alive during the call if the listener gives up the
        // last other one.
        retain();
        listener->OnPreparedCompleted(this);
        listener->Free();
        release(false);
    }
}

void CCResCsprite::TellSettledListeners() {
    for (;;) {
        // Searches from the start each time, because the call may have added or removed entries.
        auto it = std::find_if(anim_listeners_.begin(), anim_listeners_.end(),
                               [this](auto& entry) { return IsSettled(entry.second.name); });
        if (it == anim_listeners_.end()) return;
        Listner* listener = it->second.listener;
        anim_listeners_.erase(it);
        retain();
        listener->OnPreparedCompleted(this);
        listener->Free();
        release(false);
    }
}

// False also when the listener has been told already, as telling removes it. A cancelled listener
// is freed without a call.
bool CCResCsprite::RemoveAnimationListener(uint64_t id) {
    auto it = anim_listeners_.find(id);
    if (it == anim_listeners_.end()) return false;
    Listner* listener = it->second.listener;
    anim_listeners_.erase(it);
    listener->Free();
    return true;
}

// ---- holds on animations ----

void CCResCsprite::SubReatin(const std::string& name) {
    if (name.empty()) return;
    auto it = animations_.find(name);
    if (it != animations_.end()) it->second->retain();
}

void CCResCsprite::SubRelease(const std::string& name) {
    if (name.empty()) return;
    auto it = animations_.find(name);
    if (it == animations_.end()) return;
    // Gives back a hold taken with SubReatin; the map still has its own, so the entry stays valid
    // for the call below.
    it->second->release();
    RemoveBackAnimatinByName(name);
}
