// The cause of a failed version update, as the application reports it to the shell.
#include <string>

#include "update/LoadingManager.h"
#include "update/LoadingState.h"

namespace {

// Returns string literals, which live as long as the program, so the caller frees nothing.
const char* StateMeaning(int state) {
    switch (state) {
        case LoadingState::kConfigFailed: return "configuration request failed";
        case LoadingState::kForceUpdate: return "a new application version is mandatory";
        case LoadingState::kVersionFailed: return "remote version list failed";
        case LoadingState::kPackListsFailed: return "some pack version lists failed";
        case LoadingState::kAppVersionTooOld: return "installed application version below the minimum";
        case LoadingState::kDiffNameFailed: return "difference-list name request failed";
        case LoadingState::kDiffListFailed: return "difference list failed";
        case LoadingState::kRequiredFailed: return "some required files failed";
        case LoadingState::kOptionalFailed: return "some optional files failed";
        // Also catches states that are no failure, so the text stays complete whenever it is asked
        // for.
        default: return "not finished";
    }
}

}  // namespace

std::string CCLoadingManager::FailureText() const {
    // The number stands beside the wording because different states can share the default text.
    std::string text = "the version update failed in state " + std::to_string(state_) + " (" +
                       StateMeaning(state_) + ")";
    // Zero counts as no result and adds nothing; with -5 the text ends in ", result -5".
    if (failed_result_ != 0) text += ", result " + std::to_string(failed_result_);
    return text;
}
