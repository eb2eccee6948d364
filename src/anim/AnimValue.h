#pragma once
// The values the keyframe core moves: one keyframe or one evaluated value of up
// to four components, and the kinds of value it knows.
#include <cstdint>

enum AnimDataType : int32_t {
    ADT_NUMERIC = 0,
    ADT_VECTOR2 = 1,
    ADT_VECTOR3 = 2,
    ADT_VECTOR4 = 3,
    ADT_QUATERNION = 4,
    ADT_COLOUR = 5,
};

enum AnimInterpolationMode : int32_t {
    AIM_LINEAR = 0,
    AIM_SPLINE = 1,
};

// Components a type interpolates; any unknown type counts as four.
inline int AnimComponentCount(int type) {
    switch (type) {
    case ADT_NUMERIC: return 1;
    case ADT_VECTOR2: return 2;
    case ADT_VECTOR3: return 3;
    default: return 4;
    }
}

struct AnimValue {
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    int32_t index = 0;  // position among the keyframes in time order, once prepared
    double time = 0;    // keyframe time in seconds

    // Component i (0-3); 0 for any other i.
    double Get(int i) const {
        switch (i) {
        case 0: return c0;
        case 1: return c1;
        case 2: return c2;
        case 3: return c3;
        default: return 0;
        }
    }
    // Sets component i (0-3); other i are ignored.
    void Set(int i, double value) {
        switch (i) {
        case 0: c0 = value; break;
        case 1: c1 = value; break;
        case 2: c2 = value; break;
        case 3: c3 = value; break;
        default: break;
        }
    }
};

// The four components of a keyframe as scripts build them.
struct FrameParam {
    double val_0 = 0, val_1 = 0, val_2 = 0, val_3 = 0;
};

inline AnimValue MakeAnimValue(double time, const FrameParam& p) {
    AnimValue v;
    v.time = time;
    v.c0 = p.val_0;
    v.c1 = p.val_1;
    v.c2 = p.val_2;
    v.c3 = p.val_3;
    return v;
}
