#pragma once
// Makers of the frame driver's per-frame services, each a Ref whose update runs
// every frame at the system priority. Stand-ins until the real services exist.
namespace eng {
class Ref;
}

// The resource service, constructed with argument 1 and started.
eng::Ref* CreateResService();
// The texture decoder, started.
eng::Ref* CreateTextureDecoder();
eng::Ref* CreateSpriteResManager();
eng::Ref* CreateSkeletonManager();
eng::Ref* CreateMeshManager();
eng::Ref* CreateParticleDataManager();
