// Rigid placements for the robotics exports: a rotation and a translation in the usual
// column-vector convention (a point p of the frame is R p + t in its parent), made from the
// document's row-vector matrices, and the forms the formats write (roll pitch yaw, quaternion).
#pragma once

#include <array>
#include <string>

class TELMUR_Matrix_4x4;

namespace telmur_export {

using Vec3 = std::array<double, 3>;

struct Frame {
    // Row i, column j of the rotation.
    std::array<std::array<double, 3>, 3> r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Vec3 t{0, 0, 0};

    bool isIdentity() const;
    bool hasTranslation() const { return t[0] != 0 || t[1] != 0 || t[2] != 0; }
    // True when every element is a finite number.
    bool isFinite() const;
};

// a * b: the frame b given in a, seen from a's parent.
Frame compose(const Frame& a, const Frame& b);
// The inverse of a rigid frame.
Frame inverse(const Frame& f);
// The rotation applied to a vector.
Vec3 rotate(const Frame& f, const Vec3& v);
// The point of the frame at v, seen from its parent.
Vec3 apply(const Frame& f, const Vec3& v);

// Roll, pitch and yaw about the fixed x, y and z axes (R = Rz(yaw) Ry(pitch) Rx(roll)), as URDF
// and SDF read them. Computed so that every angle comes from well-conditioned elements, also
// near pitch +-pi/2.
Vec3 rollPitchYaw(const Frame& f);
// The rotation of roll, pitch and yaw about the fixed x, y and z axes, at the translation.
Frame fromRollPitchYaw(const Vec3& translation, const Vec3& rpy);
// The unit quaternion w, x, y, z of the rotation (w >= 0).
std::array<double, 4> quaternion(const Frame& f);

// What became of a document matrix on its way to a rigid frame.
enum class Conversion {
    Rigid,      // taken as it is
    NotFinite,  // an element is not a finite number: the identity instead
    Scaled,     // scaling or shear dropped: the nearest rotation kept
    Mirrored,   // a reflection: the identity rotation instead, the translation kept
    Projective, // a perspective part dropped
};

// The frame of a document matrix (row-vector convention, translation in elements 12 to 14).
// A matrix that is not rigid is made rigid as the answer says.
Frame frameOf(const TELMUR_Matrix_4x4& matrix, Conversion& conversion);

} // namespace telmur_export
