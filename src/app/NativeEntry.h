#pragma once
// The library's entry points for the app shell. All run on the GL thread.
extern "C" {
// Renderer initialisation: a no-op if the frame driver already has a GL view.
// Otherwise sets the shared GL view's frame size, creates the application and launches it.
void nativeInit(int width, int height);
// One frame: the application's frame update, then the engine's main loop.
void nativeRender();
void nativeOnPause();
void nativeOnResume();
void nativeKeyDown(int keyCode);
void nativeMemoryWarning();
// Touches in window pixels as the shell sends them: origin at the top-left, y down.
void nativeTouchesBegin(int count, const int* ids, const float* xs, const float* ys);
void nativeTouchesMove(int count, const int* ids, const float* xs, const float* ys);
void nativeTouchesEnd(int count, const int* ids, const float* xs, const float* ys);
void nativeTouchesCancel(int count, const int* ids, const float* xs, const float* ys);
// Typed text for the edit box being edited ("\n" is the return key); nothing
// happens when no box is being edited.
void nativeInsertText(const char* utf8);
// Host-side exit request: the same path as the script's ExitGame().
void nativeExitGame();
// True once the frame driver has ended.
int nativeIsEnded();
// Developer switches of the shell, set before nativeInit:
// print() in scripts writes "print: <text>" to the log (level 4) and stdout (off by default).
void nativeSetScriptPrint(int on);
// Scripts may be stopped from another thread (the JIT compiler is then off).
void nativeEnableScriptStop(void);
// Any thread: the running script raises "<file>:<line>: <message>" at its next
// instruction. 0 when there is no script state.
int nativeStopScript(const char* message);
// GL thread: withdraws a stop request that has not fired (the frame returned first).
void nativeCancelScriptStop(void);
// "<file>:<line>" where the last stop was raised, or "" (the text stays valid
// until the calling thread's next call).
const char* nativeScriptStopLocation(void);
// True once the script global Start has been called.
int nativeIsScriptStarted(void);
// Any thread: writes every log line queued so far to client.log now.
void nativeFlushLog(void);
// Engine teardown: releases the application, the frame driver's services and
// the log module (every logged line reaches client.log).
void nativeShutdown();
}
