/*
 * Holds the one registered draw sink and flushes it on request; without a sink, flushing does
 * nothing.
 */
#include "eng/RenderSink.h"

namespace eng {
namespace {

RenderSink* g_sink = nullptr;

}  // namespace

RenderSink* RenderSink::current() {
    return g_sink;
}

void RenderSink::set(RenderSink* sink) {
    g_sink = sink;
}

void FlushPendingDraws() {
    if (g_sink) g_sink->flush();
}

}  // namespace eng
