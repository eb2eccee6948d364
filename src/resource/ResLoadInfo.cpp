/*
 * Blanks a request record without freeing the buffer data points to.
 */
#include "resource/ResLoadInfo.h"

#include <cstring>

void ResetResLoadInfo(ResLoadInfo& info) { std::memset(&info, 0, sizeof info); }
