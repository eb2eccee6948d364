#pragma once
// GLSL ES 1.00 sources of the programs the shader registry makes, by type.

struct ShaderSource {
    const char* vertex;
    const char* fragment;
};

// The sources of a type 0-30; null sources for any other type.
ShaderSource ShaderSourceForType(int type);
