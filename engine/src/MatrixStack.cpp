/*
 * Keeps two stacks of matrices for the whole process, model-view and projection, each starting
 * with a single entry. Loading and multiplying change the top entry; push duplicates it, so the
 * matching pop brings back the earlier state. currentMVP combines both tops, projection on the
 * left.
 */
#include "eng/MatrixStack.h"

#include "eng/FrameDriver.h"

namespace eng {
namespace {

std::vector<Mat4>& Stack(MatrixMode mode) {
    static std::vector<Mat4> modelView{Mat4{}};
    static std::vector<Mat4> projection{Mat4{}};
    return mode == MatrixMode::ModelView ? modelView : projection;
}

}  // namespace

Mat4 MatrixStack::centredOrtho(Size size) {
    // Content at z = 0 seen by a camera up to twice the eye distance away lies
    // that deep in view space; plain scenes keep their +-1024 around z = 0.
    const float farZ = 2 * FrameDriver::kEyeDistance + 1024;
    return Mat4::ortho(-size.width / 2, size.width / 2, -size.height / 2, size.height / 2, -1024, farZ);
}

Mat4 MatrixStack::bottomLeftView(Size size) {
    return Mat4::translation(-size.width / 2, -size.height / 2);
}

void MatrixStack::push(MatrixMode mode) {
    std::vector<Mat4>& stack = Stack(mode);
    stack.push_back(stack.back());
}

void MatrixStack::pop(MatrixMode mode) {
    std::vector<Mat4>& stack = Stack(mode);
    // The last entry stays, so back() is valid even after an unmatched pop.
    if (stack.size() > 1) stack.pop_back();
}

void MatrixStack::load(MatrixMode mode, const Mat4& matrix) {
    Stack(mode).back() = matrix;
}

void MatrixStack::multiply(MatrixMode mode, const Mat4& matrix) {
    Mat4& top = Stack(mode).back();
    // The new matrix goes on the right, so it acts on points before the older ones do.
    top = top * matrix;
}

// The reference can dangle after a push, which may move the entries.
const Mat4& MatrixStack::top(MatrixMode mode) {
    return Stack(mode).back();
}

Mat4 MatrixStack::currentMVP() {
    return top(MatrixMode::Projection) * top(MatrixMode::ModelView);
}

size_t MatrixStack::depth(MatrixMode mode) {
    return Stack(mode).size();
}

void MatrixStack::reset() {
    for (MatrixMode mode : {MatrixMode::ModelView, MatrixMode::Projection}) {
        std::vector<Mat4>& stack = Stack(mode);
        stack.assign(1, Mat4{});
    }
}

}  // namespace eng
