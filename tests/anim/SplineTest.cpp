// The position and rotation splines and the keyframe getter's values, against
// numbers worked out by hand for small point sets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/KeyFrameAnimValGetter.h"
#include "anim/RotationalSpline.h"
#include "anim/SimpleSpline.h"

namespace {

// One hand-computed row: the segment index, the parameter u inside that segment (0 at its start
// point, 1 at its end point), and the position expected there.
struct Expected {
    size_t segment;
    double u;
    double x, y, z;
};

CCSimpleSpline MakeSpline(const std::vector<SplinePoint>& points) {
    CCSimpleSpline spline;
    for (const SplinePoint& p : points) spline.AddPoint(p);
    // A tangent depends on the neighbours of its point, so this has to run after the last point is
    // in and before any Interpolate call.
    spline.RecalcTangents();
    return spline;
}

// The trace names the segment and u, because a failed coordinate alone would not tell which row of
// the table missed.
void ExpectPoints(const CCSimpleSpline& spline, std::initializer_list<Expected> rows) {
    for (const Expected& e : rows) {
        SCOPED_TRACE(testing::Message() << "segment " << e.segment << " u " << e.u);
        const SplinePoint p = spline.Interpolate(e.segment, e.u);
        EXPECT_NEAR(e.x, p.x, 1e-5);
        EXPECT_NEAR(e.y, p.y, 1e-5);
        EXPECT_NEAR(e.z, p.z, 1e-5);
    }
}

// Tangents 0.5*(p1-p0), 0.5*(p2-p0), 0.5*(p3-p1), 0.5*(p3-p2): the ends use their one neighbour.
TEST(PositionSpline, AnOpenSetFollowsTheHermiteCurveWithOneSidedEndTangents) {
    // Segment 0 at u = 0.5 weighs the end points by 0.5 each and the tangents by 0.125 and -0.125.
    // The tangents are (0.5, 1, 0) and (1.5, 1.5, 0.5), so x = 0.5 + 0.125 * (0.5 - 1.5) = 0.375,
    // y = 1 + 0.125 * (1 - 1.5) = 0.9375 and z = 0.125 * (0 - 0.5) = -0.0625.
    const CCSimpleSpline spline = MakeSpline({{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 2}});
    ExpectPoints(spline, {
                             {0, 0, 0, 0, 0},
                             {0, 0.25, 0.15625, 0.3828125, -0.0234375},
                             {0, 0.5, 0.375, 0.9375, -0.0625},
                             {0, 0.75, 0.65625, 1.5234375, -0.0703125},
                             {0, 1, 1, 2, 0},
                             {1, 0.5, 2, 2.8125, 0.4375},
                             {2, 0, 3, 3, 1},
                             {2, 0.25, 3.34375, 2.4609375, 1.2734375},
                             {2, 0.5, 3.625, 1.5625, 1.5625},
                             {2, 0.75, 3.84375, 0.6328125, 1.8203125},
                             {2, 1, 4, 0, 2},
                             {3, 0.5, 4, 0, 2},  // the last point gives itself
                         });
}

// First and last equal: both end tangents are 0.5*(p1 - p3) = (1, -1, 0).
TEST(PositionSpline, AClosedSetTakesItsEndTangentsFromTheWrappedNeighbours) {
    // The repeated first point is what makes the set closed. Segment 0 half way has tangents (1,
    // -1, 0) and (1, 1, 0): their x parts cancel and leave x = 1, while y = 0.125 * (-1 - 1) =
    // -0.25.
    const CCSimpleSpline spline = MakeSpline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    ExpectPoints(spline, {
                             {0, 0, 0, 0, 0},
                             {0, 0.25, 0.40625, -0.1875, 0},
                             {0, 0.5, 1, -0.25, 0},
                             {0, 0.75, 1.59375, -0.1875, 0},
                             {0, 1, 2, 0, 0},
                             {1, 0.5, 2.25, 1, 0},
                             {3, 0, 0, 2, 0},
                             {3, 0.25, -0.1875, 1.59375, 0},
                             {3, 0.5, -0.25, 1, 0},
                             {3, 0.75, -0.1875, 0.40625, 0},
                             {3, 1, 0, 0, 0},
                         });
    // The global parameter spreads over the four segments.
    const SplinePoint mid = spline.Interpolate(0.125);
    // 0.125 * 4 segments = 0.5, so this is segment 0 half way and must equal the row {0, 0.5}
    // above.
    EXPECT_NEAR(1, mid.x, 1e-5);
    EXPECT_NEAR(-0.25, mid.y, 1e-5);
    const SplinePoint end = spline.Interpolate(1.0);
    // 1.0 lands on the fifth point, which has no segment after it and gives itself, the origin.
    EXPECT_NEAR(0, end.x, 1e-6);
}

TEST(PositionSpline, TheKeyframeGetterMapsTimesOntoSegments) {
    // The last argument selects spline mode; the tests of linear mode pass false there. The middle
    // one is the loop flag that IsLoop reports.
    KeyFrameAnimValGetter getter(ADT_VECTOR4, false, true);
    const double points[4][4] = {{0, 0, 0, 10}, {1, 2, 0, 20}, {3, 3, 1, 30}, {4, 0, 2, 40}};
    for (int i = 3; i >= 0; --i) {  // added out of order: time decides
        AnimValue k;
        k.time = i * 2.0;
        k.c0 = points[i][0];
        k.c1 = points[i][1];
        k.c2 = points[i][2];
        k.c3 = points[i][3];
        getter.AddKeyFrame(k);
    }
    // The keys sit at 0, 2, 4 and 6, so time 3 is (3 - 2) / 2 = 0.5 into segment 1. The first
    // three components must match the row {1, 0.5} of the open set.
    const AnimValue v = getter.GetValue(3.0);  // segment 1 half way
    EXPECT_NEAR(2, v.c0, 1e-5);
    EXPECT_NEAR(2.8125, v.c1, 1e-5);
    EXPECT_NEAR(0.4375, v.c2, 1e-5);
    // Keys 1 and 2 hold 20 and 30 here, and half way between them is 25.
    EXPECT_DOUBLE_EQ(25, v.c3);  // the fourth component blends linearly
    // An interpolated value belongs to no single key, so its index and time stay 0. A value held
    // from an end key carries that key's own.
    EXPECT_EQ(0, v.index);
    EXPECT_EQ(0, v.time);
    const AnimValue early = getter.GetValue(1.0);
    EXPECT_NEAR(0.375, early.c0, 1e-5);
    EXPECT_DOUBLE_EQ(6, getter.GetPeriod());
}

double Length(const AnimValue& q) { return std::sqrt(q.c0 * q.c0 + q.c1 * q.c1 + q.c2 * q.c2 + q.c3 * q.c3); }

// For quaternion keys c0 to c3 are x, y, z and w, so Key(t, 0, 0, 0, 1) is the identity rotation.
AnimValue Key(double time, double c0, double c1 = 0, double c2 = 0, double c3 = 0) {
    AnimValue k;
    k.time = time;
    k.c0 = c0;
    k.c1 = c1;
    k.c2 = c2;
    k.c3 = c3;
    return k;
}

// The blend is taken half way between zeros and (10, 20, 30, 40). A type with fewer components
// leaves the rest at 0 although the keys hold values there, and a type value outside the named
// ones is blended in all four.
TEST(KeyFrameValues, LinearModeBlendsTheComponentsOfItsTypeAndZeroesTheRest) {
    struct Case {
        AnimDataType type;
        double c[4];
    } cases[] = {
        {ADT_NUMERIC, {5, 0, 0, 0}},  {ADT_VECTOR2, {5, 10, 0, 0}},  {ADT_VECTOR3, {5, 10, 15, 0}},
        {ADT_VECTOR4, {5, 10, 15, 20}}, {ADT_COLOUR, {5, 10, 15, 20}}, {AnimDataType(42), {5, 10, 15, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KeyFrameAnimValGetter getter(c.type, false, false);
        getter.AddKeyFrame(Key(0, 0, 0, 0, 0));
        getter.AddKeyFrame(Key(2, 10, 20, 30, 40));
        const AnimValue v = getter.GetValue(1);
        EXPECT_DOUBLE_EQ(c.c[0], v.c0);
        EXPECT_DOUBLE_EQ(c.c[1], v.c1);
        EXPECT_DOUBLE_EQ(c.c[2], v.c2);
        EXPECT_DOUBLE_EQ(c.c[3], v.c3);
    }
}

TEST(KeyFrameValues, OutsideTheKeysTheEndKeysHoldAndCloseKeysCountAsOneInstant) {
    // Without keys the getter answers with zeros for both the value and the period.
    KeyFrameAnimValGetter empty(ADT_VECTOR4, false, false);
    EXPECT_EQ(0, empty.GetValue(1).c0);
    EXPECT_EQ(0, empty.GetPeriod());

    KeyFrameAnimValGetter getter(ADT_NUMERIC, true, false);
    getter.AddKeyFrame(Key(1, 10));
    getter.AddKeyFrame(Key(2, 20));
    // A plain blend between 20 and 99 would give 51.6 at 2.0002. Because the two keys count as one
    // instant, the earlier one holds and the checks below expect 20.
    getter.AddKeyFrame(Key(2.0005, 99));  // less than a millisecond after the key before
    getter.AddKeyFrame(Key(3, 30));
    getter.AddKeyFrame(Key(3, 35));  // same time: sorts after the first
    EXPECT_TRUE(getter.IsLoop());
    // The period is the time of the last key, not the span from the first: the keys run from 1 to
    // 3 and the result is 3.
    EXPECT_DOUBLE_EQ(3, getter.GetPeriod());
    const AnimValue before = getter.GetValue(0.5);
    EXPECT_EQ(10, before.c0);
    EXPECT_EQ(0, before.index);
    EXPECT_EQ(1, before.time);
    // The loop flag does not wrap the time here: 7 lies past the period of 3 and still gives the
    // last key in sorted order, index 4.
    const AnimValue after = getter.GetValue(7);
    EXPECT_EQ(35, after.c0);
    EXPECT_EQ(4, after.index);
    EXPECT_EQ(3, after.time);
    EXPECT_EQ(20, getter.GetValue(2.0002).c0);
    EXPECT_EQ(20, getter.GetValue(2.0004).c0);
    EXPECT_DOUBLE_EQ(15, getter.GetValue(1.5).c0);
    EXPECT_EQ(30, getter.GetValue(3).c0);  // the first of the keys at 3
    // NaN compares false with any time, so the search must still end on a real key; the first one
    // is expected.
    EXPECT_EQ(10, getter.GetValue(std::nan("")).c0);
    // The new key sorts to the front. Time 0.5 now lies between 0 at time 0 and 10 at time 1,
    // which gives 5, and the last key moves from index 4 to 5.
    getter.AddKeyFrame(Key(0, 0));  // a change re-numbers the keys
    EXPECT_EQ(5, getter.GetValue(0.5).c0);
    EXPECT_EQ(5, getter.GetValue(9).index);
}

TEST(KeyFrameValues, LinearQuaternionsStayUnitAndOppositeKeysNeverGiveNaN) {
    KeyFrameAnimValGetter getter(ADT_QUATERNION, false, false);
    const double s = std::sqrt(0.5);
    getter.AddKeyFrame(Key(0, 0, 0, 0, 1));
    getter.AddKeyFrame(Key(1, 0, 0, s, s));
    getter.AddKeyFrame(Key(2, 0, 0, -s, -s));  // the same rotation, opposite sign
    // Blending the components alone shortens the quaternion: half way between the identity and the
    // quarter turn about z its length would be about 0.924, so the result has to be normalised.
    for (double t : {0.1, 0.25, 0.5, 0.9}) {
        const AnimValue q = getter.GetValue(t);
        EXPECT_NEAR(1, Length(q), 1e-6) << t;
    }
    // Half way between q and -q a plain blend sums to zero, and normalising that divides by zero.
    // The expected result is the quarter turn that both keys stand for.
    const AnimValue half = getter.GetValue(1.5);
    EXPECT_FALSE(std::isnan(half.c0) || std::isnan(half.c2) || std::isnan(half.c3));
    EXPECT_NEAR(0, half.c0, 1e-6);
    EXPECT_NEAR(s, half.c2, 1e-6);
    EXPECT_NEAR(s, half.c3, 1e-6);
}

TEST(RotationSpline, SquadPassesThroughItsKeysOnUnitRotations) {
    KeyFrameAnimValGetter getter(ADT_QUATERNION, false, true);
    const double angles[] = {0, 1.0, 2.5, 2.0};
    // A turn by angle a about y is (0, sin(a/2), 0, cos(a/2)). The last angle goes back from 2.5
    // to 2.0, so the turn changes direction inside the curve.
    for (int i = 0; i < 4; ++i) getter.AddKeyFrame(Key(i, 0, std::sin(angles[i] / 2), 0, std::cos(angles[i] / 2)));
    for (int i = 0; i < 4; ++i) {
        const AnimValue q = getter.GetValue(i);
        EXPECT_NEAR(std::sin(angles[i] / 2), q.c1, 1e-9) << i;
    }
    double previous = 0;
    for (double t = 0.05; t < 1; t += 0.05) {
        const AnimValue q = getter.GetValue(t);
        EXPECT_NEAR(1, Length(q), 1e-6) << t;
        // Between the first two keys the rotation about y turns steadily forward.
        const double angle = 2 * std::atan2(q.c1, q.c3);
        // atan2 of the sine and cosine halves, doubled, recovers the turn. Comparing with the
        // previous sample catches a curve that stalls or swings back, and the bound of 1.0 catches
        // one that overshoots the second key.
        EXPECT_GT(angle, previous) << t;
        EXPECT_LT(angle, 1.0 + 1e-9) << t;
        previous = angle;
    }
    // Opposite keys (no shortest path is forced): no NaN anywhere.
    KeyFrameAnimValGetter opposite(ADT_QUATERNION, false, true);
    // These two quaternions have a dot product of -1. The sine of the angle between them, by which
    // spherical interpolation divides, is then practically zero.
    opposite.AddKeyFrame(Key(0, 0, 0, 0, 1));
    opposite.AddKeyFrame(Key(1, 0, 0, 0, -1));
    for (double t : {0.25, 0.5, 0.75}) EXPECT_FALSE(std::isnan(opposite.GetValue(t).c3)) << t;
}

}  // namespace
