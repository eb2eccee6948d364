// Engine objects in scripts: handles by object id, emptied when the object dies.
#include <new>

#include "eng/Node.h"
#include "script/ScriptObjects.h"
#include "ScriptTestSupport.h"

namespace {

using ScriptObject = ScriptTest;

// A node that always lives in the same storage, so a new one takes the
// address of the one before (the allocator would do so at its own pace).
class ReusedNode : public eng::Node {
public:
    // The size check guards the fixed buffer, as a larger Node would write past it. Since there is
    // one buffer, a node has to be destroyed before the next one is created.
    static void* operator new(size_t size) {
        EXPECT_LE(size, sizeof(storage_));
        return storage_;
    }
    // The destructor still runs on the last release; there is simply no heap memory to give back.
    static void operator delete(void*) {}

private:
    alignas(std::max_align_t) static inline unsigned char storage_[1024];
};

// A created node belongs to the autorelease pool, so draining the pool destroys it while the
// script still holds its handle. Methods on such a handle return no values at all, which is why
// the count from select('#') is 0 rather than two nils.
TEST_F(ScriptObject, DrainedNodeIsInvalidAndItsMethodsReturnNothing) {
    Run("node = Node.create() node:setPosition(3, 4)");
    EXPECT_EQ("true", Eval("IsCCObjValid(node)"));
    EXPECT_EQ("3", Eval("select(1, node:getPosition())"));
    eng::AutoreleasePool::current().drain();
    EXPECT_EQ("false", Eval("IsCCObjValid(node)"));
    EXPECT_EQ("0", Eval("select('#', node:getPosition())"));
    Run("node:setPosition(1, 1) node:addChild(Node.create()) node:removeFromParent() node:retain() node:release()");
    EXPECT_EQ("false", Eval("IsCCObjValid(nil)"));
    EXPECT_EQ("false", Eval("IsCCObjValid({})"));
}

// The pool holds one reference and retain adds a second. Draining leaves one, and the script's
// release then destroys the node at once, without another drain.
TEST_F(ScriptObject, RetainKeepsAScriptNodeAlive) {
    Run("kept = Node.create() kept:retain()");
    eng::AutoreleasePool::current().drain();
    EXPECT_EQ("true", Eval("IsCCObjValid(kept)"));
    Run("kept:release()");
    EXPECT_EQ("false", Eval("IsCCObjValid(kept)"));
}

// A lookup by address alone would hand the second node the first one's handle, and old script
// references would suddenly act on a different object. Both ways of pushing have to notice that
// the object behind the address has changed.
TEST_F(ScriptObject, ReusedAddressGetsAFreshHandle) {
    struct Push {
        const char* how;
        void (*push)(lua_State*, eng::Node*);
    } pushes[] = {
        {"by object id", [](lua_State* L, eng::Node* n) { PushScriptObject(L, n); }},
        {"tolua cache", [](lua_State* L, eng::Node* n) { tolua_pushusertype(L, n, "Node"); }},
    };
    for (const Push& p : pushes) {
        SCOPED_TRACE(p.how);
        eng::Node* first = new ReusedNode();
        p.push(L, first);
        lua_setglobal(L, "old");
        first->release();

        eng::Node* second = new ReusedNode();
        // Everything below depends on this: with two different addresses the test would pass
        // without checking the reuse.
        ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
        second->setPosition(7, 8);
        p.push(L, second);
        lua_setglobal(L, "new");
        EXPECT_EQ("false", Eval("IsCCObjValid(old)"));
        EXPECT_EQ("true", Eval("IsCCObjValid(new)"));
        EXPECT_EQ("false", Eval("rawequal(old, new)"));
        EXPECT_EQ("0", Eval("select('#', old:getPosition())"));
        EXPECT_EQ("7", Eval("select(1, new:getPosition())"));
        second->release();
        // Dropping and collecting the handles keeps this round's leftovers from meeting the next
        // round, which uses the same storage.
        Run("old = nil new = nil collectgarbage()");
    }
}

// The object is a Layer behind a Node pointer. Pushing it first as a plain Ref and then as its own
// type has to give the same handle, because scripts compare objects and use them as table keys by
// identity.
TEST_F(ScriptObject, OneHandlePerObject) {
    eng::Node* node = eng::Layer::create();
    PushScriptObjectAs(L, node, "Ref");
    PushScriptObject(L, node);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // Pushed as its own type, the handle gains the Node methods.
    lua_setglobal(L, "layer");
    lua_pop(L, 1);
    EXPECT_EQ("true", Eval("layer.setVisible ~= nil"));
    // The comma expression pushes the global first and then passes index -1, so the value is still
    // on the stack afterwards and has to be popped.
    EXPECT_EQ(node, ToScriptObject(L, (lua_getglobal(L, "layer"), -1)));
    lua_pop(L, 1);
}

// Collecting a handle gives up the script's one reference and must not delete the object, since
// native code may still hold it. The count goes from 1 at creation to 3 after two retains, to 2
// after the drain and to 1 after the collection.
TEST_F(ScriptObject, CollectorReleasesNeverDeletes) {
    // A Ref-derived class that scripts create with new_local.
    tolua_usertype(L, "GcNode");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "GcNode", "GcNode", "Node", ScriptRefCollector);
    tolua_endmodule(L);

    eng::Node* node = eng::Node::create();
    node->retain();  // the script's reference
    node->retain();  // someone native holds it too
    eng::AutoreleasePool::current().drain();
    ASSERT_EQ(2u, node->retainCount());
    PushScriptObjectAs(L, node, "GcNode");
    tolua_register_gc(L, lua_gettop(L));
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Lua frees a userdata with a finalizer in a cycle after the one that finalizes it. The second
    // run goes through that as well and shows that the reference is released just once.
    lua_gc(L, LUA_GCCOLLECT, 0);
    // This has to be an ASSERT and come first: reading the retain count of a destroyed node would
    // be undefined.
    ASSERT_TRUE(eng::Ref::isLive(node->objectId()));
    EXPECT_EQ(1u, node->retainCount());
    node->release();
}

// The size counts when both numbers are given and not negative; otherwise the layer takes the
// design area of 960 by 640. Zero is a valid size and does not fall back. Calls with a dot and
// with a colon both work.
TEST_F(ScriptObject, ColorLayersTakeASizeOrFillTheDesignArea) {
    struct Case {
        const char* script;
        float width, height;
    };
    const Case cases[] = {
        {"ColorLayer.create(255, 0, 0, 255, 100, 50)", 100, 50},
        {"ColorLayer:create(255, 0, 0, 255, 100, 50)", 100, 50},
        {"ColorLayer.create(255, 0, 0, 255)", 960, 640},
        {"ColorLayer.create(255, 0, 0, 255, 100)", 960, 640},      // a width alone is no size
        {"ColorLayer.create(255, 0, 0, 255, -4, 50)", 960, 640},   // nor a negative one
        {"ColorLayer.create(1, 2, 3, 4, 0, 0)", 0, 0},
    };
    for (const Case& c : cases) {
        Run(std::string("made = ") + c.script);
        lua_getglobal(L, "made");
        // The pointer stays usable after the pop because the autorelease pool, which is not
        // drained here, keeps the layer alive.
        auto* layer = ToScriptObjectAs<eng::ColorLayer>(L, -1);
        lua_pop(L, 1);
        ASSERT_NE(nullptr, layer) << c.script;
        EXPECT_FLOAT_EQ(c.width, layer->getContentSize().width) << c.script;
        EXPECT_FLOAT_EQ(c.height, layer->getContentSize().height) << c.script;
    }
    // The negative and the non-numeric size are ignored without a script error, so the chunk runs
    // to its end and 30 by 20 remains.
    Run("made:setContentSize(30, 20) made:setContentSize(-1, 5) made:setContentSize('x', 5)");
    lua_getglobal(L, "made");
    auto* layer = ToScriptObjectAs<eng::ColorLayer>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(nullptr, layer);
    EXPECT_FLOAT_EQ(30, layer->getContentSize().width) << "bad sizes leave the last good one";
    EXPECT_FLOAT_EQ(20, layer->getContentSize().height);
}

// The numbers after the child in addChild are the z-order and the tag, here 2 and 7. Colour parts
// outside 0 to 255 are clamped, so 300 becomes 255 and -5 becomes 0, and a missing alpha becomes
// 255.
TEST_F(ScriptObject, SceneGraphFromScripts) {
    Run("scene = Scene.create() layer = ColorLayer.create(255, 300, -5) child = Node:create()"
        " scene:addChild(layer, 2, 7) layer:addChild(child) child:setVisible(false)"
        " FrameDriver.shared():replaceScene(scene) w, h = FrameDriver:shared():winSize()");
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    EXPECT_EQ(1u, driver->sceneCount());
    lua_getglobal(L, "layer");
    auto* layer = ToScriptObjectAs<eng::ColorLayer>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(nullptr, layer);
    EXPECT_EQ(255, layer->getColor().r);
    EXPECT_EQ(255, layer->getColor().g) << "clamped";
    EXPECT_EQ(0, layer->getColor().b) << "clamped";
    EXPECT_EQ(255, layer->getColor().a) << "default alpha";
    EXPECT_EQ(7, layer->getTag());
    EXPECT_EQ(2, layer->getZOrder());
    ASSERT_EQ(1u, layer->getChildren().size());
    EXPECT_FALSE(layer->getChildren()[0]->isVisible());
    EXPECT_EQ("960 640", Eval("w .. ' ' .. h"));
    // Inheritance: a ColorLayer is a Layer, a Node and a Ref to tolua.
    lua_getglobal(L, "layer");
    tolua_Error error;
    // The type check follows the registered base classes upward, so it accepts Layer and Ref but
    // not Scene, which is no ancestor of ColorLayer.
    EXPECT_TRUE(tolua_isusertype(L, lua_gettop(L), "Layer", 0, &error));
    EXPECT_TRUE(tolua_isusertype(L, lua_gettop(L), "Ref", 0, &error));
    EXPECT_FALSE(tolua_isusertype(L, lua_gettop(L), "Scene", 0, &error));
    lua_pop(L, 1);

    // The scene outlives the pool because the driver holds it; the orphan does not.
    Run("orphan = Node.create()");
    eng::AutoreleasePool::current().drain();
    // The child survives through a chain of owners: the driver holds the scene, the scene holds
    // the layer and the layer holds the child.
    EXPECT_EQ("true", Eval("IsCCObjValid(scene) and IsCCObjValid(child)"));
    EXPECT_EQ("false", Eval("IsCCObjValid(orphan)"));
    Run("FrameDriver.shared():pushScene(Scene.create()) FrameDriver.shared():popScene()");
    EXPECT_EQ(1u, driver->sceneCount());
    // Neither nil nor the handle of a destroyed node changes the scene stack, and the running
    // scene stays in place.
    Run("FrameDriver.shared():replaceScene(nil) FrameDriver.shared():pushScene(orphan)");
    EXPECT_EQ(1u, driver->sceneCount());
}

}  // namespace
