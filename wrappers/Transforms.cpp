// Transforms and matrices: reading a placement's numbers, reducing them to the most compact
// representation, answering it as a matrix and writing it as JSON.
#include <telmur/wrappers/Optional.h>
#include <telmur/wrappers/Transforms.h>

#include "base/StaticStrings.h"
#include "base/TypeNames.h"

#include <cmath>

namespace {

// Result code of every problem found in a transform's numbers.
constexpr int kTransformProblem = 19;

constexpr const char* kTranslationCount = "A translation must consist of three values.";
constexpr const char* kMatrix3x3Count = "A 3x3 matrix (9 values) must follow.";
constexpr const char* kMatrix4x4Count = "A 4x4 matrix (16 values) must follow.";
constexpr const char* kSingular = "The matrix determinant must be nonzero.";
constexpr const char* kNoHomogeneousFactor =
    "The homogeneous factor of the matrix must be nonzero.";

// Values closer than this to the identity's (a scaling of 1, a determinant of 0) count as equal.
constexpr double kTolerance = 1e-6;
// A translation whose squared length is below this is no translation.
constexpr double kMinSquaredLength = 1e-12;
// A homogeneous factor within this of zero cannot be normalised.
constexpr double kMinHomogeneousFactor = 1e-12;

// True when value lies strictly between target - kTolerance and target + kTolerance.
bool near(double value, double target) noexcept {
    // Both bounds are exclusive. For example, 1.0000005 is near 1.0 because d is about 5e-7, while
    // 1.00001 is not. With a NaN both comparisons are false, so a NaN is near nothing.
    const double d = value - target;
    return d > -kTolerance && d < kTolerance;
}

// Merges the SDK's result of a failed read into result.
void reportRead(telmur_api::Result* result, const telmur_api::Result& read) {
    // result may be null; the failure then goes unreported and the transform simply stays the
    // identity.
    if (result)
        result->Merge(read);
}

// The determinant of the 3x3 matrix of rows r0, r1, r2 and columns c0, c1, c2 of m, expanded
// along its first row; exactly-zero entries of that row are skipped.
double minor3(const TELMUR_Matrix_4x4& m, int r0, int r1, int r2, const int (&c)[3]) noexcept {
    double det = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double entry = m.at(r0, c[j]);
        if (entry == 0.0)
            continue;
        // a and b are the two columns other than c[j], in ascending order: j = 0 gives c[1] and
        // c[2], j = 1 gives c[0] and c[2], j = 2 gives c[0] and c[1]. The order matters, since
        // swapping them would flip the sign of sub.
        const int a = c[j == 0 ? 1 : 0];
        const int b = c[j == 2 ? 1 : 2];
        const double sub = m.at(r1, a) * m.at(r2, b) - m.at(r1, b) * m.at(r2, a);
        det += (j % 2 == 0 ? entry : -entry) * sub;
    }
    return det;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TELMUR_Matrix_4x4
// ---------------------------------------------------------------------------------------------

double TELMUR_Matrix_4x4::determinant() const noexcept {
    // Entry c lists the columns left once column c is struck out, which minor3 combines with rows
    // 1 to 3.
    static constexpr int kOtherColumns[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    double det = 0.0;
    for (int c = 0; c < 4; ++c) {
        const double entry = m_elements[c];
        if (entry == 0.0)
            continue;
        const double sub = minor3(*this, 1, 2, 3, kOtherColumns[c]);
        // Signs alternate along the row as +, -, +, -. For the identity only c = 0 contributes,
        // with 1 * 1, so the determinant is 1.
        det += (c % 2 == 0 ? entry : -entry) * sub;
    }
    return det;
}

bool TELMUR_Matrix_4x4::isIdentity() const noexcept {
    // i % 5 == 0 picks the diagonal elements 0, 5, 10 and 15. The comparison is exact, without
    // kTolerance, so a matrix that is only almost the identity is kept as a matrix.
    for (int i = 0; i < 16; ++i)
        if (!(m_elements[i] == (i % 5 == 0 ? 1.0 : 0.0)))
            return false;
    return true;
}

void TELMUR_Matrix_4x4::multiplyBy(double factor) noexcept {
    for (double& element : m_elements)
        element *= factor;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Transform
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Transform* TELMURWrapper_Transform::create(telmur60::Transform& element,
                                                         telmur_api::Result* result) {
    return new TELMURWrapper_Transform(element, result);
}

bool TELMURWrapper_Transform::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassTransform) != 0;
}

// Starts as the identity without data, and only the store functions change that. A failed read, a
// wrong count or a singular matrix therefore still yields a usable wrapper that answers the
// identity. At most one store runs per construction.
TELMURWrapper_Transform::TELMURWrapper_Transform(telmur60::Transform& element,
                                                 telmur_api::Result* result)
    : TELMURWrapper_IdObject(element), m_type(Identity), m_data(nullptr) {
    const telmur60::eTransformationType type = element.GetType();
    // A scaling is read as a single number through its own GetContent overload; the other types
    // are read as an array whose length decides how they are handled.
    if (type == telmur60::eTransformationTypeScale) {
        double factor = 1.0;
        const telmur_api::Result read = element.GetContent(factor);
        if (!read.Ok())
            reportRead(result, read);
        else if (!near(factor, 1.0))
            storeScaling(factor);
        return;
    }

    telmur_api::Array<double> values;
    const telmur_api::Result read = element.GetContent(values);
    if (!read.Ok()) {
        reportRead(result, read);
        return;
    }
    const int count = values.NumberOfElements();

    if (type == telmur60::eTransformationTypeTranslate) {
        if (count == 3) {
            const double x = values[0], y = values[1], z = values[2];
            // The limit applies to the squared length, so it amounts to a length of 1e-6: (1e-7,
            // 0, 0) gives 1e-14 and stays the identity, while (0.001, 0, 0) gives 1e-6 and is
            // stored.
            if (!(y * y + x * x + z * z < kMinSquaredLength))
                storeTranslation(x, y, z);
        } else if (count == 16) {
            // The full matrix is checked and normalised first; store() then keeps just its
            // elements 12 to 14.
            readMatrix4x4(Translation, values, result);
        } else {
            reportProblem(result, kTransformProblem, kTranslationCount);
        }
    } else if (type == telmur60::eTransformationTypeRotate ||
               type == telmur60::eTransformationTypeGeneral3) {
        if (count == 9) {
            TELMUR_Matrix_4x4 m;
            // The nine values come row by row, so values[5] lands in row 1, column 2. The
            // remaining elements stay as the default constructor left them and take part in the
            // determinant and the identity test.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.at(r, c) = values[3 * r + c];
            const double det = m.determinant();
            if (near(det, 0.0))
                reportProblem(result, kTransformProblem, kSingular);
            else if (!m.isIdentity())
                storeMatrix(m);
        } else if (count == 16) {
            readMatrix4x4(TrafoMatrix, values, result);
        } else {
            reportProblem(result, kTransformProblem, kMatrix3x3Count);
        }
    } else if (count == 16) {
        readMatrix4x4(TrafoMatrix, values, result);
    } else {
        reportProblem(result, kTransformProblem, kMatrix4x4Count);
    }
}

TELMURWrapper_Transform::~TELMURWrapper_Transform() {
    // m_type tells whether a block is held, because the store functions set it only after a
    // successful allocation. The content is released without a destructor call, so it has to be
    // plain data.
    if (m_type != Identity)
        BaseDLL::FastFree(m_data);
}

// Expects exactly 16 values, which the callers check beforehand. kind selects the form in which
// the normalised matrix is kept.
void TELMURWrapper_Transform::readMatrix4x4(TransformationType kind,
                                            const telmur_api::Array<double>& values,
                                            telmur_api::Result* result) {
    TELMUR_Matrix_4x4 m;
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
    if (near(m.determinant(), 0.0))
        return reportProblem(result, kTransformProblem, kSingular);
    if (m.isIdentity())
        return;
    const double factor = m[15];
    // Dividing by the last element brings it to 1. With a factor of 2 and (4, 6, 8) in elements 12
    // to 14, the translation becomes (2, 3, 4). This must happen before store(), which passes on
    // only those three elements for a translation.
    if (!near(factor, 1.0)) {
        // A factor of zero would turn every element into an infinity or a NaN.
        if (std::fabs(factor) <= kMinHomogeneousFactor)
            return reportProblem(result, kTransformProblem, kNoHomogeneousFactor);
        m.multiplyBy(1.0 / factor);
    }
    store(kind, m);
}

void TELMURWrapper_Transform::store(TransformationType kind, const TELMUR_Matrix_4x4& m) {
    // Elements 12 to 14 hold the translation, the same places getAsTrafoMatrix() fills when it
    // goes the other way.
    switch (kind) {
    case UniformScaling:
        return storeScaling(m[0]);
    case Translation:
        return storeTranslation(m[12], m[13], m[14]);
    case TrafoMatrix:
        return storeMatrix(m);
    case Identity:
        return;
    }
}

// Each store keeps the identity when the block cannot be allocated, so that data and type
// always agree.
void TELMURWrapper_Transform::storeScaling(double factor) {
    // Overwrites m_data without freeing an earlier block, as the other two stores do, so it may
    // run only while the type is still Identity.
    m_data = TELMUR_HostBlock::make<double>(factor);
    if (m_data)
        m_type = UniformScaling;
}

void TELMURWrapper_Transform::storeTranslation(double x, double y, double z) {
    m_data = TELMUR_HostBlock::make<DCoordinate3d>(DCoordinate3d{x, y, z});
    if (m_data)
        m_type = Translation;
}

void TELMURWrapper_Transform::storeMatrix(const TELMUR_Matrix_4x4& m) {
    m_data = TELMUR_HostBlock::make<TELMUR_Matrix_4x4>(m);
    if (m_data)
        m_type = TrafoMatrix;
}

telmur60::Transform& TELMURWrapper_Transform::getTELMURTransform() {
    // The downcast holds because the constructor accepts nothing but a telmur60::Transform and
    // hands that element to the base class.
    return static_cast<telmur60::Transform&>(getTELMURIdObject());
}

const telmur60::Transform& TELMURWrapper_Transform::getTELMURTransform() const {
    return static_cast<const telmur60::Transform&>(getTELMURIdObject());
}

double TELMURWrapper_Transform::getUniformScalingAbs() const noexcept {
    // The block's content type depends on m_type, so the type must be checked before the cast.
    // Other kinds answer the neutral value, here 1.0; the two getters below follow the same
    // pattern.
    return m_type == UniformScaling ? *static_cast<const double*>(m_data) : 1.0;
}

const DCoordinate3d& TELMURWrapper_Transform::getTranslationAbs() const noexcept {
    return m_type == Translation ? *static_cast<const DCoordinate3d*>(m_data) : s_zeroCoordinate;
}

const TELMUR_Matrix_4x4& TELMURWrapper_Transform::getTrafoMatrixAbs() const noexcept {
    return m_type == TrafoMatrix ? *static_cast<const TELMUR_Matrix_4x4*>(m_data)
                                 : s_identityMatrix;
}

// Returns by value because a scaling or translation has no stored matrix and one is built for each
// call.
TELMUR_Matrix_4x4 TELMURWrapper_Transform::getAsTrafoMatrix() const noexcept {
    switch (m_type) {
    case UniformScaling: {
        TELMUR_Matrix_4x4 m;
        // A scaling of 2 puts 2 into the diagonal elements 0, 5 and 10; element 15, the
        // homogeneous factor, is left alone.
        m[0] = m[5] = m[10] = getUniformScalingAbs();
        return m;
    }
    case TrafoMatrix:
        return getTrafoMatrixAbs();
    case Translation: {
        TELMUR_Matrix_4x4 m;
        const DCoordinate3d& t = getTranslationAbs();
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
        return m;
    }
    case Identity:
        break;
    }
    return s_identityMatrix;
}

const ACL_String& TELMURWrapper_Transform::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Transform;
}

void TELMURWrapper_Transform::writeToJson(JsonObj& obj) const {
    TELMURWrapper_IdObject::writeToJson(obj);
    // The type number is written for every kind, since the shape of the following entry depends on
    // it: a number for a scaling, four arrays of four for a matrix, an array of three for a
    // translation. The identity gets no such entry.
    writeIntegerToJson(obj, TELMUR_Strings::s_TransformType, std::int64_t(m_type));
    switch (m_type) {
    case UniformScaling:
        writeRealToJson(obj, TELMUR_Strings::s_Transform, getUniformScalingAbs());
        break;
    case TrafoMatrix: {
        JsonArray* rows = writeEmptyArrayToJson(obj, TELMUR_Strings::s_Transform);
        if (!rows)
            break;
        const TELMUR_Matrix_4x4& m = getTrafoMatrixAbs();
        for (int r = 0; r < 4; ++r) {
            JsonArray* row = writeEmptyArrayToJson(*rows);
            // A row that could not be created is left out and the remaining rows are still tried.
            if (!row)
                continue;
            for (int c = 0; c < 4; ++c)
                writeRealToJson(*row, m.at(r, c));
        }
        break;
    }
    case Translation: {
        JsonArray* xyz = writeEmptyArrayToJson(obj, TELMUR_Strings::s_Transform);
        if (!xyz)
            break;
        const DCoordinate3d& t = getTranslationAbs();
        writeRealToJson(*xyz, t.x);
        writeRealToJson(*xyz, t.y);
        writeRealToJson(*xyz, t.z);
        break;
    }
    case Identity:
        break;
    }
}
