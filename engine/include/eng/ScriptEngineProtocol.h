#pragma once
// The engine's side of the script-engine interface: engine callbacks reach the
// registered script engine through these slots.
namespace eng {

class Ref;
class Node;
class Layer;

enum class ScriptType { None = 0, Lua = 1 };

class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
    virtual ScriptType getScriptType() { return ScriptType::None; }
    // Called from every Ref's destructor: the script side must forget the object.
    virtual void removeScriptObjectByCCObject(Ref* object) = 0;
    virtual void removeScriptHandler(int handler) = 0;
    virtual int executeString(const char* code) = 0;
    virtual int executeScriptFile(const char* path) = 0;
    virtual int executeGlobalFunction(const char* name) = 0;
    virtual int executeNodeEvent(Node* node, int action) { return 0; }
    virtual int executeMenuItemEvent(int handler, Ref* item) { return 0; }
    virtual int executeNotificationEvent(int handler, const char* name) { return 0; }
    virtual int executeCallFuncActionEvent(int handler, Node* target) { return 0; }
    virtual int executeSchedule(int handler, float dt) { return 0; }
    // A control's event handler with the event bit, the control and the touch
    // location (x, y) in the coordinates the control is drawn in.
    virtual int executeControlEvent(int handler, int event, Node* control, float x, float y) { return 0; }
    // An edit box's handler as f(event, box); label names the event in error messages.
    virtual int executeEditBoxEvent(int handler, int event, Node* box, const char* label) { return 0; }
    virtual int executeLayerTouchesEvent(Layer* layer, int eventType) { return 0; }
    virtual int executeLayerTouchEvent(Layer* layer, int eventType, float x, float y) { return 0; }
    virtual int executeLayerKeypadEvent(Layer* layer, int eventType) { return 0; }
    virtual int executeAccelerometerEvent(Layer* layer, float x, float y, float z) { return 0; }
};

class ScriptEngineManager {
public:
    static ScriptEngineProtocol* getScriptEngine();
    // Not owned; null removes it.
    static void setScriptEngine(ScriptEngineProtocol* engine);
};

}  // namespace eng
