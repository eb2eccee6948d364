#pragma once
// The states of the version check and update, in the order the flow passes them.
namespace LoadingState {

constexpr int kIdle = 0;
constexpr int kReleasing = 10;         // packaged files released, one step per frame
constexpr int kReleased = 11;
constexpr int kConfigRequested = 20;
constexpr int kConfigFailed = 22;
constexpr int kForceUpdate = 23;       // a new application version is mandatory
constexpr int kVersionRequested = 30;
constexpr int kVersionStored = 31;
constexpr int kVersionFailed = 32;
constexpr int kPackListsDone = 40;
constexpr int kPackListsFailed = 41;
constexpr int kAppVersionOk = 50;
constexpr int kAppVersionTooOld = 51;
constexpr int kDiffNameReceived = 61;
constexpr int kDiffNameFailed = 62;
constexpr int kDiffListFailed = 71;
constexpr int kDownloadingRequired = 80;
constexpr int kRequiredFailed = 81;
constexpr int kUpToDateDelay = 90;
constexpr int kMustLoadinSuccess = 100;  // "LS_MUST_LOADIN_SUCCESS"
constexpr int kOptionalFailed = 102;
constexpr int kLoadingSuccess = 110;     // "LS_LOADING_SUCCESS"

}  // namespace LoadingState
