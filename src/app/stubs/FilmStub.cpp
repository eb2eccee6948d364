// Stands in for the intro film: it ends at its first frame.
#include "app/Film.h"
#include "diag/Log.h"

namespace {

class FilmStub final : public IFilm {
public:
    explicit FilmStub(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}

    void Update() override {
        if (ended_) return;
        ended_ = true;
        CCLog(4, "FilmStub::Update FilmPlayEnd");
        if (onEnd_) onEnd_();
    }

private:
    std::function<void()> onEnd_;
    bool ended_ = false;
};

}  // namespace

IFilm* IFilm::Create(std::function<void()> onEnd) {
    CCLog(4, "FilmStub::Create");
    auto* film = new FilmStub(std::move(onEnd));
    film->autorelease();
    return film;
}
