#pragma once
// The particle systems' calls into scripts: the play-end handler.

// Calls the handler with no arguments as "ParticalPlayEndListener".
void CallParticlePlayEndHandler(int handler);
// Forgets the handler (nothing once the script host is closed).
void ReleaseParticleHandler(int handler);
