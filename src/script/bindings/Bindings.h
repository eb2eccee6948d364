#pragma once
// The script modules and the order the host opens them in. Each module lives
// in its own file here; a new module adds its Open function below and one line
// in Bindings.cpp at its place in the order.
struct lua_State;

// Opens every module in order; a lua_CFunction run under lua_cpcall, so a
// module that raises while opening is reported instead of aborting.
int OpenScriptBindings(lua_State* L);

// Engine classes: Ref, Node, Scene, Layer, ColorLayer, FrameDriver (base types first).
void OpenEngineBinding(lua_State* L);
// The engine module's actions: NodeAction, TimedAction, the plain actions and the
// global table Actions (opened by OpenEngineBinding, after Node).
void OpenEngineActions(lua_State* L);
// ResService: the resource service's configuration and queries (engine module).
void OpenResServiceBinding(lua_State* L);
// CCEngineScriptHelp: asynchronous loads and HTTP requests through the resource service (engine module).
void OpenEngineScriptHelpBinding(lua_State* L);
// Sprites: Texture2D, Sprite, SpriteBatchNode (Node subclasses, so after the engine classes).
void OpenSpriteBinding(lua_State* L);
// Packed sprites: CCSpriteUI, CCSpriteBatchNodeUI, CCResSpriteAnimate, CCSpritesBlender (after the sprites).
void OpenPackedSpriteBinding(lua_State* L);
// Touch controls: the control base, panels and sprite buttons.
void OpenControlBinding(lua_State* L);
// The game scene: CCGameScene, CCRenderGroup, LookAtCamera, CCRenderToTextureHelper,
// and their additions to Node, Sprite and FrameDriver (after the sprite classes).
void OpenGameSceneBinding(lua_State* L);
// Effect actions: CCActionStroke, CCActionShadow, CCActionHighlight, CCActionTrail,
// CCAttackEffectAction, CCActionBlackWhite, and node queries (after the sprites).
void OpenEffectBinding(lua_State* L);
// Particles: CCMyParticleSystem (a Node) and CCParticleDataManager (engine module).
void OpenParticleBinding(lua_State* L);
// Text nodes: TextLabel, CCLabelArtFont, CCArtFontBatchNode, CCSpriteSpecialFont (after the sprites).
void OpenTextBinding(lua_State* L);
// The world map: CCMapInstance (after the game scene).
void OpenMapInstanceBinding(lua_State* L);
// Water: CCWaterEffectManager.
void OpenWaterBinding(lua_State* L);
// System: application requests, IsCCObjValid, UTF-8 helpers, CCTime.
void OpenSystemBinding(lua_State* L);
// TimerQuest (part of the system module).
void OpenTimerBinding(lua_State* L);
// GUI: CCLanguageManager, CCLabelFTC.
void OpenGuiBinding(lua_State* L);
// Rich labels, part of the GUI module (after the control base it derives from).
void OpenRichLabelBinding(lua_State* L);
// Network: CCNetManager (its "Protocal" module opens with the first sharedNetManager).
void OpenNetBinding(lua_State* L);
// Utility: XmlRoot, XmlNode, BaseSysUtil.
void OpenXmlBinding(lua_State* L);
// Utility: PerformanceModule; with the system module's quality-level globals and SC_* constants.
void OpenPerformanceBinding(lua_State* L);
// Animation: AnimValue, FrameParam, KeyFrameSet, AnimCoreSAgent, GameAnimationModule, ADT_*, AIM_*.
void OpenAnimationBinding(lua_State* L);
// Math: kmVec2, kmVec3, kmQuaternion, Radian, Degree and the km* functions.
void OpenMathBinding(lua_State* L);
// The function and table handler registry.
void OpenFixupBinding(lua_State* L);
// package.preload entries: "cjson".
void OpenExtensionsBinding(lua_State* L);
// bit: LuaJIT's bit functions plus toint, as global bit and package.loaded.bit.
void OpenBitBinding(lua_State* L);
