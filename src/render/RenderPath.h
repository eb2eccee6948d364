#pragma once
// Connects the engine's drawing to the system: the engine's textured nodes
// queue into the render queue, its program cache makes programs through the
// shader registry, and the view's design mapping reaches the render context.
// Done when the library loads; calling it again changes nothing.
void InstallRenderPath();
