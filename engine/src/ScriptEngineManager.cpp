// The registered script engine.
#include <atomic>

#include "eng/ScriptEngineProtocol.h"

namespace eng {
namespace {
std::atomic<ScriptEngineProtocol*> g_engine{nullptr};
}

// The acquire pairs with the release in setScriptEngine: a thread that sees the pointer also sees
// the setup done before registering.
ScriptEngineProtocol* ScriptEngineManager::getScriptEngine() {
    return g_engine.load(std::memory_order_acquire);
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    g_engine.store(engine, std::memory_order_release);
}

}  // namespace eng
