// Drawing a system's techniques through the system node: the path of effects
// put into node trees (AddToCustomCCNode, force-draw) and of render groups
// 88-122. Each technique is drawn under the view of what it is drawn in with
// depth test and depth writes off.
#include <GLES2/gl2.h>

#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"
#include "eng/GLView.h"
#include "eng/LookAtCamera.h"
#include "eng/MatrixStack.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleRenderer.h"
#include "particle/ParticleTechnique.h"
#include "particle/renderers/BillboardRenderer.h"
#include "render/GLBackend.h"
#include "render/RenderContext.h"

namespace {

// A stopped technique whose emitters live forever has nothing left to show.
bool StoppedForever(const CCParticleTechnique* t) {
    if (!t->IsStopEmitted()) return false;
    for (int i = 0; i < t->GetNumEmitters(); ++i)
        if (const CCParticleEmitter* e = t->GetEmitter(i); e && e->IsLiveForever()) return true;
    return false;
}

// The view of a plain scene: its origin at the bottom-left of the design area.
eng::Mat4 PlainSceneView() {
    const eng::GLView* view = eng::GLView::shared();
    return view ? eng::MatrixStack::bottomLeftView(view->getDesignResolutionSize()) : eng::Mat4{};
}

// The view a system is drawn with: its render group's own camera, the scene's
// camera, or without a scene the plain scene's view.
eng::Mat4 SystemView(CCGameScene* scene, int group) {
    if (!scene) return PlainSceneView();
    const CCRenderGroup* g = scene->getRenderGroup(group);
    eng::LookAtCamera* camera =
        g && g->isUseCustomCamera() && g->getCustomCamera() ? g->getCustomCamera() : scene->getCamera();
    return camera ? camera->viewMatrix() : PlainSceneView();
}

}  // namespace

void CCMyParticleSystem::draw(const eng::Mat4&) {
    const bool throughNode =
        forceDraw_ || (renderGroup_ >= kNodeDrawnGroupLow && renderGroup_ <= kNodeDrawnGroupHigh);
    if (!throughNode || template_) return;
    for (int offset = -2; offset <= 2; ++offset)
        for (CCParticleTechnique* t : techniques_)
            if (t->GetDiffGroupId() == offset) DrawTechnique(t);
}

void CCMyParticleSystem::DrawTechnique(CCParticleTechnique* t) {
    CCParticleRenderer* renderer = t->GetRender();
    if (!renderer || !t->IsTechEnabled() || !t->isVisible() || StoppedForever(t)) return;
    const eng::Mat4 view = SystemView(scene_, renderGroup_);
    if (auto* billboards = dynamic_cast<CCBillboardParticleRenderer*>(renderer)) billboards->SetCameraMatrix(view);
    eng::MatrixStack::push(eng::MatrixMode::ModelView);
    const bool ownTransform = t->IsLocalSpace() && renderer->GetType() != "RibbonTrail";
    eng::MatrixStack::load(eng::MatrixMode::ModelView, ownTransform ? view * t->GetWorldTransform() : view);
    if (GLBackend* gl = RenderContext::Instance()->backend()) {
        gl->disable(GL_DEPTH_TEST);
        gl->depthMask(false);
    }
    renderer->Draw(t->ActiveParticles());
    eng::MatrixStack::pop(eng::MatrixMode::ModelView);
}
