#pragma once
// The bridge to the publisher's platform SDK behind the shell's "PlatformHelper".
// Only what start-up and reconnect need lives here so far.
class PlatFormAdapter {
public:
    // Created on first use.
    static PlatFormAdapter* sharedInstance();
    // Destroys the shared adapter; the next sharedInstance() makes a new one.
    static void Free();

    // Plays the shell's start animation.
    void playAnimation();
    // Logs out of the SDK (an empty text is passed).
    void Logout();

private:
    PlatFormAdapter() = default;
};
