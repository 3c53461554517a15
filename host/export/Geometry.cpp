// Rigid frames: composition, inversion, the angle forms of the formats, and the way from a
// document matrix to a rigid frame.
#include "Geometry.h"

#include <telmur/wrappers/Transforms.h>

#include <cmath>

namespace telmur_export {

bool Frame::isIdentity() const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (r[i][j] != (i == j ? 1.0 : 0.0))
                return false;
    return !hasTranslation();
}

bool Frame::isFinite() const {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(t[i]))
            return false;
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(r[i][j]))
                return false;
    }
    return true;
}

Frame compose(const Frame& a, const Frame& b) {
    Frame f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            f.r[i][j] = a.r[i][0] * b.r[0][j] + a.r[i][1] * b.r[1][j] + a.r[i][2] * b.r[2][j];
        f.t[i] = a.r[i][0] * b.t[0] + a.r[i][1] * b.t[1] + a.r[i][2] * b.t[2] + a.t[i];
    }
    return f;
}

Frame inverse(const Frame& f) {
    Frame g;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g.r[i][j] = f.r[j][i];
    for (int i = 0; i < 3; ++i)
        g.t[i] = -(g.r[i][0] * f.t[0] + g.r[i][1] * f.t[1] + g.r[i][2] * f.t[2]);
    return g;
}

Vec3 rotate(const Frame& f, const Vec3& v) {
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = f.r[i][0] * v[0] + f.r[i][1] * v[1] + f.r[i][2] * v[2];
    return out;
}

Vec3 apply(const Frame& f, const Vec3& v) {
    Vec3 out = rotate(f, v);
    for (int i = 0; i < 3; ++i)
        out[i] += f.t[i];
    return out;
}

Frame fromRollPitchYaw(const Vec3& translation, const Vec3& rpy) {
    const double cr = std::cos(rpy[0]), sr = std::sin(rpy[0]);
    const double cp = std::cos(rpy[1]), sp = std::sin(rpy[1]);
    const double cy = std::cos(rpy[2]), sy = std::sin(rpy[2]);
    Frame f;
    f.r = {{{cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr},
            {sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr},
            {-sp, cp * sr, cp * cr}}};
    f.t = translation;
    return f;
}

Vec3 rollPitchYaw(const Frame& f) {
    const auto& r = f.r;
    // The yaw turns the first column into the x-z plane; what is left is Ry(pitch) Rx(roll),
    // whose angles are read from elements of order one, also where the yaw itself is
    // ill-defined (pitch near +-pi/2), so that the three angles give back the rotation.
    const double yaw = std::atan2(r[1][0], r[0][0]);
    const double c = std::cos(yaw), s = std::sin(yaw);
    const double m00 = c * r[0][0] + s * r[1][0];
    const double m11 = -s * r[0][1] + c * r[1][1];
    const double m12 = -s * r[0][2] + c * r[1][2];
    const double pitch = std::atan2(-r[2][0], m00);
    const double roll = std::atan2(-m12, m11);
    return {roll, pitch, yaw};
}

std::array<double, 4> quaternion(const Frame& f) {
    const auto& r = f.r;
    double w, x, y, z;
    const double trace = r[0][0] + r[1][1] + r[2][2];
    // Shepperd: divide by the largest of the four candidates.
    if (trace >= r[0][0] && trace >= r[1][1] && trace >= r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        w = s / 4;
        x = (r[2][1] - r[1][2]) / s;
        y = (r[0][2] - r[2][0]) / s;
        z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] >= r[1][1] && r[0][0] >= r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]);
        w = (r[2][1] - r[1][2]) / s;
        x = s / 4;
        y = (r[0][1] + r[1][0]) / s;
        z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] >= r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]);
        w = (r[0][2] - r[2][0]) / s;
        x = (r[0][1] + r[1][0]) / s;
        y = s / 4;
        z = (r[1][2] + r[2][1]) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]);
        w = (r[1][0] - r[0][1]) / s;
        x = (r[0][2] + r[2][0]) / s;
        y = (r[1][2] + r[2][1]) / s;
        z = s / 4;
    }
    if (w < 0) {
        w = -w;
        x = -x;
        y = -y;
        z = -z;
    }
    return {w, x, y, z};
}

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

double determinant(const Matrix3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Largest deviation of m^T m from the identity.
double orthogonalityError(const Matrix3& m) {
    double worst = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double dot = m[0][i] * m[0][j] + m[1][i] * m[1][j] + m[2][i] * m[2][j];
            worst = std::fmax(worst, std::fabs(dot - (i == j ? 1.0 : 0.0)));
        }
    return worst;
}

// The nearest orthogonal matrix (the polar factor), by the iteration m = (m + m^-T) / 2, which
// converges quadratically for a matrix that is not singular.
Matrix3 nearestOrthogonal(Matrix3 m) {
    for (int step = 0; step < 100 && orthogonalityError(m) > 1e-15; ++step) {
        const double det = determinant(m);
        Matrix3 inverseTransposed;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Cofactor of (i, j) over the determinant: element (j, i) of the inverse.
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                inverseTransposed[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
            }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = (m[i][j] + inverseTransposed[i][j]) / 2;
    }
    return m;
}

} // namespace

Frame frameOf(const TELMUR_Matrix_4x4& matrix, Conversion& conversion) {
    conversion = Conversion::Rigid;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(matrix[i])) {
            conversion = Conversion::NotFinite;
            return Frame{};
        }
    // Row-vector convention: the transpose of the column-vector matrix.
    Frame f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            f.r[i][j] = matrix.at(j, i);
        f.t[i] = matrix.at(3, i);
    }
    if (matrix.at(0, 3) != 0 || matrix.at(1, 3) != 0 || matrix.at(2, 3) != 0)
        conversion = Conversion::Projective;
    if (orthogonalityError(f.r) > 1e-9) {
        const double det = determinant(f.r);
        if (!(std::fabs(det) > 1e-300)) {
            conversion = Conversion::NotFinite;
            return Frame{};
        }
        f.r = nearestOrthogonal(f.r);
        if (orthogonalityError(f.r) > 1e-9) {
            conversion = Conversion::NotFinite;
            return Frame{};
        }
        conversion = Conversion::Scaled;
    }
    if (determinant(f.r) < 0) {
        f.r = Frame{}.r;
        conversion = Conversion::Mirrored;
    }
    return f;
}

} // namespace telmur_export
