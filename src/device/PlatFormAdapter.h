#pragma once
// The bridge to the publisher's platform SDK behind the shell's "PlatformHelper".
// Only what start-up, reconnect and the update flow need lives here so far.
#include <string>
#include <vector>

class PlatFormAdapter {
public:
    // One update offer: the tip, the two button titles and where the new
    // application is. A forced one cannot be declined.
    struct UpdateDialog {
        bool forced = false;
        std::string tips;
        std::string confirm;
        std::string cancel;
        std::string url;
    };

    // Created on first use.
    static PlatFormAdapter* sharedInstance();
    // Destroys the shared adapter; the next sharedInstance() makes a new one.
    static void Free();

    // Plays the shell's start animation.
    void playAnimation();
    // Logs out of the SDK (an empty text is passed).
    void Logout();
    // Hands over to the shell's extra service ("open_yunce" of the remote configuration).
    void OpenYunce();
    // The distribution channel id and the SDK's application id; empty on failure.
    std::string getChannelId();
    std::string getPlatformAppId();

    // Offers a new application. Never blocks: the dialog is recorded (log line
    // "PlatFormAdapter update dialog ..." and the "dialog" record) and the caller goes on.
    void ShowUpdateDialog(const UpdateDialog& dialog);
    // The dialogs shown so far, oldest first.
    const std::vector<UpdateDialog>& UpdateDialogs() const { return dialogs_; }

private:
    PlatFormAdapter() = default;

    std::vector<UpdateDialog> dialogs_;
};
