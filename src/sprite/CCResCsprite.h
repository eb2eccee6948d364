#pragma once
// The resource object of a packed sprite file (".csprite") or a plain picture
// file: its pictures decode on the texture-decoding thread, become textures on
// the GL thread, and are cut into sprite frames and named frame animations.
// It is loaded either whole or animation by animation (only the pictures the
// requested animations use; animations nobody uses are dropped after a delay).
// GL thread only.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resource/obj/ResObj.h"
#include "sprite/CspriteFile.h"
#include "sprite/TexDecoder.h"

namespace eng {
class FrameAnimation;
class Texture2D;
}  // namespace eng

class CSpriteTexDecodeListner;

class CCResCsprite : public ResObj {
public:
    enum FileKind : int32_t { kOtherFile = 0, kPackedSprite = 1, kPlainPicture = 2 };
    // Animation-wise stages.
    enum Stage : int32_t { kNotStarted = 0, kIndexed = 1, kDecoding = 2, kAllBuilt = 3 };

    CCResCsprite(const std::string& name, ResObjManager* manager);
    ~CCResCsprite() override;

    // By the exact lower-case extension of name.
    static FileKind KindOfName(const std::string& name);
    FileKind GetFileKind() const { return kind_; }

    // Whole file: presented. Animation by animation: not failed.
    bool IsOk() const;
    // Held whole (every animation built, nothing removed by animation).
    bool IsWhole() const { return whole_; }
    bool IsAnimationWise() const { return animation_wise_ && !whole_; }
    // Loaded animation by animation from now on (until a whole-file request).
    void SetAnimationWise();

    // Null unless OK and built; aliases find their target.
    eng::FrameAnimation* GetAnimationByName(const std::string& name) const;
    // The first animation in name order (byte order); null when none.
    eng::FrameAnimation* GetFirstAnimation() const;
    // The texture of the lowest decoded picture; null when none.
    eng::Texture2D* GetFirstTexture2D() const;
    void GetSortPoint(int16_t* x, int16_t* y) const {
        *x = sort_x_;
        *y = sort_y_;
    }
    double GetFrameScale() const { return scale_; }
    size_t TextureCount() const;
    int32_t GetPresentStage() const { return stage_; }

    bool IsAnimatinPresented(const std::string& name) const;
    // Requested animation by animation.
    bool IsAnimatinPresenting(const std::string& name) const;
    void AddAnimatinPresentRequest(const std::string& name);
    void SubReatin(const std::string& name) override;
    void SubRelease(const std::string& name) override;
    // Schedules the removal of name once only this object holds it.
    void RemoveBackAnimatinByName(const std::string& name);
    // Removes every scheduled animation whose time has come, and the textures
    // no built animation or other holder uses any more.
    void DelayDeleteAnimatinClean(uint64_t now_ms);

    // Marks the file for whole use: pictures not decoded yet are decoded and
    // every animation is built; pending animation removals are dropped.
    void RequestWhole();
    // Animation-wise entry of the manager; false when the request cannot be
    // answered at once (the listener then waits here).
    bool RequestAnimation(uint64_t id, const std::string& name, Listner* listener);
    // Frees the listener waiting for an animation under id; false when none.
    bool RemoveAnimationListener(uint64_t id);
    // A request with the texture flag: textures repeat from now on (powers of two only).
    void UseRepeat();

    // A decode job ended (from CSpriteTexDecodeListner).
    void _DecodeCompleted(uint32_t job, std::vector<TextureDecoderResult>& results, bool all_ok);
    // A decode job was dropped undelivered (the decoder stopped).
    void _DecodeDropped(uint32_t job);

protected:
    void PresentImplAsync() override;
    void DepresentImpl() override;
    void AbortPresentImpl() override;

private:
    struct AnimListener {
        std::string name;
        Listner* listener;
    };

    // Refuses the file (bounds, magic, version): one level-1 line, then fails.
    void Refuse(const std::string& check);
    // Fails the object and tells every waiting listener (both kinds).
    void FailAndTell();
    // Drops textures, animations and jobs in flight.
    void DropAll();
    void AbortJobs();
    bool ParseFile();
    void SubmitJob(const std::vector<uint32_t>& images);
    void MakeTextures(std::vector<TextureDecoderResult>& results);
    void BuildAll();
    void BuildPicture();
    // Builds record (and its mirror when asked) from decoded textures.
    void BuildRecord(size_t record, bool mirrored);
    void RegisterAnimation(const std::string& name, eng::FrameAnimation* anim);
    void ApplyAliasesAndHits();
    // Animation-wise: index the records, then decode what the requests need.
    void PresentAnimations();
    void IndexRecords();
    // The record name an animation name stands for ("" when unknown).
    std::string Resolve(const std::string& name) const;
    bool ImagesReady(const std::string& record) const;
    // Builds every requested animation whose pictures are in; true when all settled.
    bool BuildRequested();
    bool IsSettled(const std::string& name) const;
    void TellSettledListeners();
    void TellAllListeners();
    size_t NamesOf(const eng::FrameAnimation* anim) const;

    FileKind kind_;
    std::set<uint32_t> jobs_;  // decode jobs in flight
    std::map<uint32_t, CSpriteTexDecodeListner*> job_listeners_;
    double scale_ = 1.0;
    std::vector<eng::Texture2D*> textures_;  // by picture index, null until decoded
    std::map<std::string, eng::FrameAnimation*> animations_;
    int16_t sort_x_ = 0, sort_y_ = 0;
    bool whole_ = false;
    bool animation_wise_ = false;
    bool repeat_ = false;

    csprite::File file_;
    bool parsed_ = false;
    int32_t stage_ = kNotStarted;
    std::map<std::string, size_t> index_;  // animation or mirror name -> record
    std::set<std::string> mirror_names_;
    std::multimap<std::string, uint32_t> images_of_;  // record name -> picture index
    std::set<uint32_t> decoding_;                    // pictures in a job
    std::set<std::string> requested_;
    std::map<std::string, uint64_t> release_due_;
    std::map<uint64_t, AnimListener> anim_listeners_;
};
