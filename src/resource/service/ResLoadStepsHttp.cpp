/*
 * Carries out one download step and tells the caller whether it may be tried again.
 * ExcuteHttpResRequest clears what an earlier attempt left, RunStep picks a path by request type,
 * and the outcome travels back beside info.result. Pack requests compare versions first and reach
 * the network only when the pack's own copy cannot serve. Plain requests go straight to the
 * network, and save requests do so once their target path is accepted. A buffer leaves here only
 * with kSuccess.
 */
#include <cstring>
#include <string>

#include "diag/Log.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResLoadSteps.h"
#include "resource/service/ResLoadStepsDetail.h"
#include "resource/service/ResLoadStepsSave.h"

namespace ResLoadSteps {
namespace {

ResStepOutcome Done(ResLoadInfo& info, int32_t result) {
    FailWith(info, result);
    return ResStepOutcome::kDone;
}

// result is taken by value, so a caller can pass info.result and keep the code that a failed
// download left there.
ResStepOutcome Failed(ResLoadInfo& info, int32_t result) {
    FailWith(info, result);
    return ResStepOutcome::kFailed;
}

// Fetches the listed version, refuses a broken version list and stores the bytes.
ResStepOutcome DownloadIntoPack(ResStepHost& host, IHttpRequester& requester, BaseFilePack& pack,
                                ResLoadInfo& info) {
    if (!SendHttpResRequest(host, requester, info)) {
        CCLog(4, "SendHttpResRequest [%s] fail", info.path_info.path);
        return Failed(info, info.result);
    }
    // An error page in place of a version list would replace a sound one.
    if (std::strstr(info.path_info.path, ".wvf") && !IsVersionListBytes(info.data, info.len))
        return Failed(info, RES_LOAD_FAILED);
    StepTimer timer;
    // The bytes are stored as received, before inflating, because copies read back from the pack
    // go through InflateIfNeeded too; already inflated text would fail there as a damaged stream.
    if (!pack.WriteFile(info.path_info, info.data, int(info.len), info.path_info.version, std::string()))
        return Failed(info, RES_LOAD_STORE_FAILED);
    CCLog(kTimingLogLevel, "[IO] WriteFile %s %u", info.path_info.path, timer.ElapsedMs());
    // A failed inflate has already freed the buffer and set the result, so Failed() is not needed
    // here.
    if (!InflateIfNeeded(info)) return ResStepOutcome::kFailed;
    return ResStepOutcome::kSuccess;
}

// The kind-2 decision: the pack's copy when it matches the list, else the listed version.
ResStepOutcome RunPackRequest(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info) {
    BaseFilePack* pack = host.FindExpectFilePack(info.path_info);
    if (!pack) return Failed(info, RES_LOAD_FAILED);
    bool hasLocal = false, hasRemote = false, tryRemote = false;
    int localVersion = 0, remoteVersion = 0;
    std::string md5;
    pack->QueryVersionInfo(info.path_info, hasLocal, localVersion, md5, hasRemote, remoteVersion, tryRemote);
    // Must be set before DownloadIntoPack runs: the download sends it as "v1" and WriteFile
    // receives it as the version of the new bytes.
    info.path_info.version = remoteVersion;
    // With local 7 and listed 7 the pack's copy is read; with local 6 and listed 7 version 7 is
    // downloaded; with nothing local and listed 0 the request ends as not found.
    if (hasLocal && hasRemote && localVersion == remoteVersion) {
        ResLoadInfo read = pack->ReadFile(info.path_info);
        if (read.result == RES_LOAD_SUCCESS) {
            // info takes over the buffer of read, so read must not be released on this path. info
            // holds no buffer of its own yet, as the step began by freeing it.
            info.data = read.data;
            info.len = read.len;
            info.result = RES_LOAD_SUCCESS;
            return InflateIfNeeded(info) ? ResStepOutcome::kSuccess : ResStepOutcome::kFailed;
        }
        ReleaseData(read);
        CCLog(4, "ExcuteHttpResRequest Read Fail [%s]", info.path_info.path);
        // The row outlived its bytes: fetch them again while the list names a version.
        if (remoteVersion == 0) return Done(info, RES_LOAD_NOT_FOUND);
    }
    // Version 0 must not get as far as the download, where ResourceVersionValue would replace it
    // with the current time.
    if (remoteVersion != 0) return DownloadIntoPack(host, requester, *pack, info);
    CCLog(4, "ExcuteHttpResRequest version error [%s]", info.path_info.path);
    return Done(info, RES_LOAD_NOT_FOUND);
}

// The bytes are handed over as they came: nothing is stored, and an "xml" or "layout" name does
// not cause inflating.
ResStepOutcome RunPlainRequest(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info) {
    if (!SendHttpResRequest(host, requester, info)) return Failed(info, RES_LOAD_STORE_FAILED);
    return ResStepOutcome::kSuccess;
}

ResStepOutcome RunSaveRequest(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info) {
    std::string file;
    // The path is settled before the download, so a refused one costs no traffic; it would be
    // refused again, hence no retry.
    if (!LocateSaveFile(host.GameRootPath(), info.path_info.path, file)) return Done(info, RES_LOAD_STORE_FAILED);
    StepTimer download;
    if (!SendHttpResRequest(host, requester, info)) return Failed(info, info.result);
    CCLog(kTimingLogLevel, "[IO] SendHttpResRequest %s %u", info.path_info.path, download.ElapsedMs());
    StepTimer save;
    // A failed write ends the request and drops the downloaded bytes. After a good one they stay
    // in info for the listener as well.
    if (!SaveDownload(file, info)) return Done(info, RES_LOAD_STORE_FAILED);
    CCLog(kTimingLogLevel, "[IO] SaveDataToFile %s %u", info.path_info.path, save.ElapsedMs());
    return ResStepOutcome::kSuccess;
}

ResStepOutcome RunStep(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info) {
    switch (info.request_type) {
        case RES_REQUEST_LOCAL:
        case RES_REQUEST_PACK_OR_HTTP:
            return RunPackRequest(host, requester, info);
        case RES_REQUEST_HTTP:
            return RunPlainRequest(host, requester, info);
        case RES_REQUEST_HTTP_SAVE:
            return RunSaveRequest(host, requester, info);
        default:
            return Done(info, RES_LOAD_FAILED);
    }
}

}  // namespace

ResStepOutcome ExcuteHttpResRequest(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info) {
    // A retried entry may still hold the buffer of its previous attempt.
    FailWith(info, RES_LOAD_FAILED);
    const ResStepOutcome outcome = RunStep(host, requester, info);
    if (outcome != ResStepOutcome::kSuccess) {
        // Keeps the result while making sure that no failed path hands a buffer on.
        ReleaseData(info);
        CCLog(4, "res_load_info->request_type[%d] path[%s]   ExcuteHttpResRequest Fail", info.request_type,
              info.path_info.path);
    }
    return outcome;
}

}  // namespace ResLoadSteps
